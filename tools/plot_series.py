#!/usr/bin/python3
"""Draws what tides_predict wrote: the predicted elevation (top) and current speed (bottom,
the length of the east and north velocity) over the time range at a few chosen positions,
with the high and low waters of its extremes file marked, and the positions that lie outside
the mesh labelled as such (their values are extrapolated). Writes a PNG.

The series is streamed: only the rows of the chosen positions are kept, so a series of
millions of rows draws in the time its file takes to read, in little memory. Columns are
found by their names in the header, so columns added after them do no harm; an empty value
(a position whose values were left out) is a gap in its line. The extremes file is the one
tides_predict wrote with --extremes FILE: -e names it; without -e the CSV files beside the
series are looked at, and the one whose header is an extremes file's is taken (of several,
the one modified nearest the series, named on the summary line).

Relies on numpy and matplotlib (Debian: python3-numpy python3-matplotlib).
"""
import argparse
import datetime
import os
import re
import sys

import numpy as np

SERIES_COLUMNS = ['position', 'time', 'elevation_m', 'east_m_s', 'north_m_s']
EXTREMES_COLUMNS = ['position', 'time', 'elevation_m', 'kind']
MOST_LINES = 8
DEFAULT_POSITIONS = 4
CHUNK_BYTES = 16 << 20
HEADER_BYTES = 1 << 16  # a header longer than this is no header of tides_predict


class PlotError(Exception):
    """A file is missing or is not what tides_predict writes."""


def parse_positions(text):
    """The positions of -p, each once, in their order; more than MOST_LINES are refused before
    a wide range is spelt out."""
    ranges = []
    for item in text.split(','):
        first, _, last = item.partition('-')
        if not first.isdigit() or (last and not last.isdigit()):
            raise PlotError('-p: expected numbers and ranges such as 1,5,10-12, found %r' % text)
        ranges.append(range(int(first), int(last or first) + 1))
    count = sum(len(r) for r in ranges)
    if count <= MOST_LINES:
        chosen = list(dict.fromkeys(n for r in ranges for n in r))
        count = len(chosen)
    if count > MOST_LINES:
        raise PlotError('%d positions make an unreadable picture; choose at most %d with -p'
                        % (count, MOST_LINES))
    return chosen


def read_header(f):
    line = f.readline(HEADER_BYTES)
    return line.rstrip(b'\r\n').decode('ascii', 'replace').split(',') if line.endswith(b'\n') else None


def open_table(path, required):
    """The file open for reading in binary, just past its header, and the header's columns;
    refuses a file whose header lacks one of the required columns."""
    try:
        f = open(path, 'rb')
    except OSError as error:
        raise PlotError('%s: %s' % (path, error.strerror))
    header = read_header(f)
    # Rows are found by the number at their start, so the position must be the first column.
    if header is None or header[0] != required[0] or not all(name in header for name in required):
        f.close()
        raise PlotError('%s: expected the header of a file of tides_predict, with the columns %s'
                        % (path, ','.join(required)))
    return f, header


def line_number(path, offset):
    """The number of the line that starts at byte `offset` of the file."""
    count = 1
    with open(path, 'rb') as f:
        while offset > 0:
            block = f.read(min(offset, CHUNK_BYTES))
            if not block:
                break
            count += block.count(b'\n')
            offset -= len(block)
    return count


def stream_rows(f, path, header, numbers):
    """The rows of the given positions, read in large blocks from the open file (just past its
    header): per position, its rows as lists of fields, in file order. A row is found by its
    start, a line break, the position's number and a comma, all the positions in one search
    of the block, so the other rows are never split into fields."""
    row = re.compile(rb'\n((%s),[^\n]*)' % b'|'.join(b'%d' % n for n in numbers))
    found = {n: [] for n in numbers}
    carry = b'\n'  # the header's line break: every row starts after one
    at = f.tell() - 1  # the file offset of carry[0]
    while True:
        block = f.read(CHUNK_BYTES)
        data = carry + block
        # The rows up to the last line break are whole; the rest waits for the next block.
        cut = data.rfind(b'\n') if block else len(data)
        for match in row.finditer(data, 0, cut):
            fields = match.group(1).rstrip(b'\r').decode('ascii', 'replace').split(',')
            if len(fields) != len(header):
                raise PlotError('%s:%d: expected %d fields, found %d' % (
                    path, line_number(path, at + match.start() + 1), len(header), len(fields)))
            found[int(match.group(2))].append(fields)
        if not block:
            return found
        carry = data[cut:]
        at += cut


def first_positions(path, count):
    """The first `count` position numbers of the series, in their order, read from its start."""
    f, _ = open_table(path, SERIES_COLUMNS)
    numbers = []
    with f:
        for line in f:
            number = line.split(b',', 1)[0]
            if not number.strip().isdigit():
                raise PlotError('%s: expected a position number at the start of a row, found %r'
                                % (path, number.decode('ascii', 'replace')))
            if int(number) not in numbers:
                numbers.append(int(number))
                if len(numbers) == count:
                    break
    return numbers


def last_position(path):
    """The position of the last row of the series, read from its end; None when there is none."""
    with open(path, 'rb') as f:
        f.seek(0, os.SEEK_END)
        size = f.tell()
        f.seek(max(0, size - 4096))
        tail = f.read().rstrip(b'\r\n').rsplit(b'\n', 1)[-1]
    number = tail.split(b',', 1)[0]
    return int(number) if number.isdigit() else None


def number_of(text, path):
    if text == '':
        return np.nan
    try:
        return float(text)
    except ValueError:
        raise PlotError('%s: expected a number, found %r' % (path, text))


def times_of(texts, path):
    """UTC instants written as 2026-01-01T00:00:00Z, as numpy datetime64 seconds."""
    try:
        return np.array([datetime.datetime.strptime(t, '%Y-%m-%dT%H:%M:%SZ') for t in texts],
                        dtype='datetime64[s]')
    except ValueError as error:
        raise PlotError('%s: %s' % (path, error))


class Series:
    """One position's rows, in time order."""

    def __init__(self, rows, header, path):
        column = {name: header.index(name) for name in header}
        rows.sort(key=lambda row: row[column['time']])
        self.times = times_of([row[column['time']] for row in rows], path)
        values = np.array([[number_of(row[column[name]], path) for name in SERIES_COLUMNS[2:]]
                           for row in rows], dtype=float).reshape(-1, 3)
        self.elevation = values[:, 0]
        self.speed = np.hypot(values[:, 1], values[:, 2])
        first = rows[0]
        self.lon = first[column['longitude']] if 'longitude' in column else None
        self.lat = first[column['latitude']] if 'latitude' in column else None
        self.outside = 'outside' in column and first[column['outside']] == '1'
        self.distance = first[column['distance_km']] if 'distance_km' in column else ''


def read_series(path, chosen):
    """The series of the chosen positions, by number; the missing ones are refused."""
    f, header = open_table(path, SERIES_COLUMNS)
    with f:
        found = stream_rows(f, path, header, chosen)
    missing = [n for n in chosen if not found[n]]
    if missing:
        last = last_position(path)
        raise PlotError('positions %s are not in the series%s' % (
            ','.join(map(str, missing)),
            ' (its rows run from position %d to position %d)' % (first_positions(path, 1)[0], last)
            if last is not None else ''))
    return {n: Series(found[n], header, path) for n in chosen}


def csv_header(path):
    try:
        with open(path, 'rb') as f:
            return read_header(f)
    except OSError:
        return None


def find_extremes(series_path):
    """The extremes files beside the series (a CSV file whose header has the extremes file's
    columns and not the series' own), the one modified nearest the series first."""
    beside = os.path.dirname(os.path.abspath(series_path))
    try:
        names = sorted(os.listdir(beside))
    except OSError:
        return []
    series_time = os.stat(series_path).st_mtime
    found = []
    for name in names:
        path = os.path.join(beside, name)
        if (not name.lower().endswith('.csv') or not os.path.isfile(path)
                or os.path.samefile(path, series_path)):
            continue
        header = csv_header(path)
        if header and all(c in header for c in EXTREMES_COLUMNS) and 'east_m_s' not in header:
            found.append((abs(os.stat(path).st_mtime - series_time), path))
    return [path for _, path in sorted(found)]


def read_extremes(path, chosen):
    """Per chosen position, its high and low waters as (instant, elevation, kind)."""
    f, header = open_table(path, EXTREMES_COLUMNS)
    with f:
        found = stream_rows(f, path, header, chosen)
    column = {name: header.index(name) for name in EXTREMES_COLUMNS}
    marks = {}
    for n, rows in found.items():
        if not rows:
            continue
        kinds = [row[column['kind']] for row in rows]
        wrong = [k for k in kinds if k not in ('high', 'low')]
        if wrong:
            raise PlotError('%s: expected the kind high or low, found %r' % (path, wrong[0]))
        marks[n] = (times_of([row[column['time']] for row in rows], path),
                    np.array([number_of(row[column['elevation_m']], path) for row in rows]), kinds)
    return marks


def label_of(number, s):
    where = ' (%s, %s)' % (s.lon, s.lat) if s.lon is not None else ''
    outside = ''
    if s.outside:
        outside = ', outside the mesh' + (' by %s km' % s.distance if s.distance else '')
    blank = ', no values' if not np.isfinite(s.elevation).any() else ''
    return 'position %d%s%s%s' % (number, where, outside, blank)


def draw(series, extremes, chosen, output):
    """Writes the picture; returns the number of high and low waters marked."""
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt

    figure, (top, bottom) = plt.subplots(2, 1, figsize=(14, 8), sharex=True)
    marked = 0
    for index, number in enumerate(chosen):
        s = series[number]
        colour = 'C%d' % (index % 10)
        style = '--' if s.outside else '-'
        top.plot(s.times, s.elevation, style, color=colour, linewidth=1.2, label=label_of(number, s))
        bottom.plot(s.times, s.speed, style, color=colour, linewidth=1.2)
        if number not in extremes:
            continue
        times, elevation, kinds = extremes[number]
        # Only the marks within the series' own range: an extremes file of a longer run would
        # otherwise stretch the time axis.
        within = (times >= s.times[0]) & (times <= s.times[-1])
        for kind, marker in (('high', '^'), ('low', 'v')):
            chosen_kind = within & (np.array(kinds) == kind)
            if chosen_kind.any():
                top.plot(times[chosen_kind], elevation[chosen_kind], marker, color=colour, markersize=6,
                         markeredgecolor='black', linestyle='none')
                marked += int(chosen_kind.sum())
    top.set_ylabel('elevation (m)')
    bottom.set_ylabel('current speed (m/s)')
    bottom.set_xlabel('time (UTC)')
    top.set_title('Predicted tide' + ('; high waters \u25b2, low waters \u25bc' if marked else ''),
                  pad=10 + 14 * ((len(chosen) + 1) // 2))
    # Above the curves, two to a row, so that no line of eight is hidden under it.
    top.legend(loc='lower center', bbox_to_anchor=(0.5, 1.0), ncol=2, fontsize=9, frameon=False)
    for axis in (top, bottom):
        axis.grid(True, alpha=0.3)
    figure.autofmt_xdate()
    figure.tight_layout()
    figure.savefig(output, dpi=110)
    plt.close(figure)
    return marked


def main(argv):
    parser = argparse.ArgumentParser(
        prog='plot_series.py', description=__doc__.split('\n\n')[0],
        epilog='Example: tides_predict --start 2026-01-01 --days 7 --step 10min --output predict.csv '
               '--extremes extremes.csv, then plot_series.py -p 1,3,10 in the same directory.')
    parser.add_argument('directory', nargs='?', default='.', metavar='DIR',
                        help="the run's directory, where the series and the picture are by default "
                             '(default: the current one)')
    parser.add_argument('-s', '--series', metavar='FILE',
                        help="the series that tides_predict wrote (its --output; default: DIR/predict.csv)")
    extremes = parser.add_mutually_exclusive_group()
    extremes.add_argument('-e', '--extremes', metavar='FILE',
                          help='the high and low waters that tides_predict wrote with --extremes FILE '
                               '(default: the CSV file beside the series with the header of an '
                               "extremes file; of several, the one modified nearest the series)")
    extremes.add_argument('--no-extremes', action='store_true', help='mark no high and low waters')
    parser.add_argument('-p', '--positions', metavar='LIST',
                        help='the positions to draw, e.g. 1,5,10-12, at most %d (default: the first %d '
                             'of the series)' % (MOST_LINES, DEFAULT_POSITIONS))
    parser.add_argument('-o', '--output', metavar='FILE', help='the picture (default: DIR/series.png)')
    args = parser.parse_args(argv)
    series_path = args.series or os.path.join(args.directory, 'predict.csv')
    output = args.output or os.path.join(args.directory, 'series.png')
    try:
        if args.positions:
            chosen = parse_positions(args.positions)
        else:
            chosen = first_positions(series_path, DEFAULT_POSITIONS)
            if not chosen:
                raise PlotError('%s: the series holds no row' % series_path)
        series = read_series(series_path, chosen)
        extremes_path = args.extremes
        if extremes_path is None and not args.no_extremes:
            found = find_extremes(series_path)
            extremes_path = found[0] if found else None
        extremes = read_extremes(extremes_path, chosen) if extremes_path else {}
        marked = draw(series, extremes, chosen, output)
    except PlotError as error:
        print('plot_series.py: %s' % error, file=sys.stderr)
        return 1
    except OSError as error:  # the picture cannot be written
        print('plot_series.py: %s: %s' % (error.filename or output, error.strerror), file=sys.stderr)
        return 1
    outside = [n for n in chosen if series[n].outside]
    line = '%s: positions %s' % (output, ','.join(map(str, chosen)))
    if outside:
        line += '; outside the mesh: %s' % ','.join(map(str, outside))
    if extremes_path:
        line += '; %d high and low waters from %s' % (marked, extremes_path)
    print(line)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
