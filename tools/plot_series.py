#!/usr/bin/python3
"""Draws what tides_predict wrote: the predicted elevation (top) and current speed (bottom,
the length of the east and north velocity) over the time range at a few chosen positions,
with the high and low waters of its extremes file marked, and the positions that lie outside
the mesh labelled as such (their values are extrapolated). Writes a PNG.

usage: plot_series.py [DIR] [-s SERIES] [-e EXTREMES] [-p LIST] [-o FILE]
  DIR          the run's directory (default: the current one)
  -s SERIES    the series file (default: DIR/predict.csv)
  -e EXTREMES  the extremes file (default: DIR/extremes.csv when it exists)
  -p LIST      positions, e.g. 1,5,10-12 (default: the first four in the series)
  -o FILE      the picture (default: DIR/series.png)

Relies on numpy and matplotlib (Debian: python3-numpy python3-matplotlib).
"""
import argparse
import csv
import datetime
import os
import sys

import numpy as np

SERIES_HEADER = ['position', 'longitude', 'latitude', 'outside', 'time', 'elevation_m', 'east_m_s', 'north_m_s']
EXTREMES_HEADER = ['position', 'time', 'elevation_m', 'kind']
MOST_LINES = 8


class PlotError(Exception):
    """A file is missing or is not what tides_predict writes."""


def parse_time(text):
    return datetime.datetime.strptime(text, '%Y-%m-%dT%H:%M:%SZ')


def read_csv(path, header):
    try:
        with open(path, newline='') as f:
            rows = list(csv.reader(f))
    except OSError as error:
        raise PlotError('%s: %s' % (path, error.strerror))
    if not rows or rows[0] != header:
        raise PlotError('%s: expected the header %s; is this a file of tides_predict?' % (path, ','.join(header)))
    for n, row in enumerate(rows[1:], start=2):
        if len(row) != len(header):
            raise PlotError('%s:%d: expected %d fields, found %d' % (path, n, len(header), len(row)))
    return rows[1:]


def parse_positions(text):
    chosen = []
    for item in text.split(','):
        first, _, last = item.partition('-')
        if not first.isdigit() or (last and not last.isdigit()):
            raise PlotError('-p: expected numbers and ranges such as 1,5,10-12, found %r' % text)
        chosen.extend(range(int(first), int(last or first) + 1))
    return chosen


def read_series(path):
    """Per position: (longitude, latitude, outside, times, elevation, speed)."""
    by_position = {}
    try:
        for row in read_csv(path, SERIES_HEADER):
            entry = by_position.setdefault(int(row[0]), (row[1], row[2], row[3] == '1', [], [], []))
            entry[3].append(parse_time(row[4]))
            entry[4].append(float(row[5]))
            entry[5].append(float(np.hypot(float(row[6]), float(row[7]))))
    except ValueError as error:
        raise PlotError('%s: %s' % (path, error))
    return by_position


def read_extremes(path):
    by_position = {}
    try:
        for row in read_csv(path, EXTREMES_HEADER):
            by_position.setdefault(int(row[0]), []).append((parse_time(row[1]), float(row[2]), row[3]))
    except ValueError as error:
        raise PlotError('%s: %s' % (path, error))
    return by_position


def draw(series, extremes, chosen, output):
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt

    figure, (top, bottom) = plt.subplots(2, 1, figsize=(14, 8), sharex=True)
    for index, number in enumerate(chosen):
        lon, lat, outside, times, elevation, speed = series[number]
        colour = 'C%d' % (index % 10)
        label = 'position %d (%s, %s)%s' % (number, lon, lat, ', outside the mesh' if outside else '')
        style = '--' if outside else '-'
        top.plot(times, elevation, style, color=colour, linewidth=1.2, label=label)
        bottom.plot(times, speed, style, color=colour, linewidth=1.2)
        marks = extremes.get(number, [])
        for kind, marker in (('high', '^'), ('low', 'v')):
            points = [(t, e) for t, e, k in marks if k == kind]
            if points:
                top.plot([p[0] for p in points], [p[1] for p in points], marker, color=colour, markersize=6,
                         markeredgecolor='black', linestyle='none')
    top.set_ylabel('elevation (m)')
    bottom.set_ylabel('current speed (m/s)')
    bottom.set_xlabel('time (UTC)')
    top.set_title('Predicted tide' + ('; high waters \u25b2, low waters \u25bc' if extremes else ''))
    top.legend(loc='best', fontsize=8, framealpha=0.85)
    for axis in (top, bottom):
        axis.grid(True, alpha=0.3)
    figure.autofmt_xdate()
    figure.tight_layout()
    figure.savefig(output, dpi=110)
    plt.close(figure)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('directory', nargs='?', default='.')
    parser.add_argument('-s', '--series')
    parser.add_argument('-e', '--extremes')
    parser.add_argument('-p', '--positions')
    parser.add_argument('-o', '--output')
    args = parser.parse_args(argv)
    try:
        series = read_series(args.series or os.path.join(args.directory, 'predict.csv'))
        if not series:
            raise PlotError('the series holds no row')
        extremes_path = args.extremes or os.path.join(args.directory, 'extremes.csv')
        extremes = read_extremes(extremes_path) if (args.extremes or os.path.exists(extremes_path)) else {}
        chosen = parse_positions(args.positions) if args.positions else sorted(series)[:4]
        missing = [n for n in chosen if n not in series]
        if missing:
            raise PlotError('positions %s are not in the series, which has %s' % (
                ','.join(map(str, missing)), ','.join(map(str, sorted(series)))))
        if len(chosen) > MOST_LINES:
            raise PlotError('%d positions make an unreadable picture; choose at most %d with -p' % (len(chosen), MOST_LINES))
        output = args.output or os.path.join(args.directory, 'series.png')
        draw(series, extremes, chosen, output)
    except PlotError as error:
        print('plot_series.py: %s' % error, file=sys.stderr)
        return 1
    outside = [n for n in chosen if series[n][2]]
    print('%s: positions %s%s' % (output, ','.join(map(str, chosen)),
                                  '; outside the mesh: %s' % ','.join(map(str, outside)) if outside else ''))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
