#!/usr/bin/python3
"""Draws a picture of a tides_coastdata run: the mesh, every position coloured by the
interpolated amplitude of one constituent (left) and by its phase on a cyclic colour map
(right), with the positions that drew the outside-the-mesh warning marked apart. Run it in
the case directory after the tool; it writes tides.png there.

It reads the tool's own files only: coastdata.grd (the mesh), tides.in (the positions),
tides.out (the tables, by their fixed columns) and tides.dia (the warnings). The four must
belong to one complete run; outputs older than the inputs they disagree with are refused.
Free-form inputs are read by the tool's rules (blanks, tabs or commas between values, a read
going on to further lines as needed, the rest of its last line ignored, D exponents, repeat
counts), with a vectorised path for the usual one-read-per-line files so that a case of
800000 elements and 400000 positions stays quick. Needs Python 3 with numpy and matplotlib
(Debian: python3-numpy, python3-matplotlib).

usage: plot_run.py [DIR] [-c NAME|NUMBER] [-q elevation|east|north] [-o FILE]
"""

import argparse
import math
import mmap
import os
import re
import sys
import warnings

import numpy as np

QUANTITIES = {  # name: (column of the amplitude in a tides.out row, label, unit)
    'elevation': (0, 'elevation', 'm'),
    'east': (2, 'east velocity', 'm/s'),
    'north': (4, 'north velocity', 'm/s'),
}

# A data line of tides.out: 1X, F11.6, 2X, F11.6, 2X, then three times E12.5, 2X, F8.3, 3X.
ROW_BYTES = 100  # 99 columns and the newline
COORD_FIELDS = [(1, 12), (14, 25)]
VALUE_FIELDS = [(27, 39), (41, 49), (52, 64), (66, 74), (77, 89), (91, 99)]

SEPARATORS = bytes.maketrans(b',\t\r', b'   ')
EXPONENTS = bytes.maketrans(b'Dd', b'Ee')


class RunError(Exception):
    """A file is missing, malformed, or does not belong to the same run as the others."""


# ---------------------------------------------------------------- free-form inputs

class FreeForm:
    """Reads a list of records (lines, separators already blanked) the way the tool does: one
    read takes `count` values from the next record on, passing to further records as needed
    and over blank ones; the rest of the record that held its last value is dropped."""

    def __init__(self, name, records, first=0):
        self.name, self.records, self.next = name, records, first

    def read(self, count, what):
        values, repeats = [], []
        while len(values) < count:
            if self.next >= len(self.records):
                raise RunError('%s: ended before %s' % (self.name, what))
            for token in self.records[self.next].split():
                star = token.find(b'*')
                if 0 < star < len(token) - 1 and token[:star].isdigit() and int(token[:star]) > 0:
                    repeats.extend([token[star + 1:]] * int(token[:star]))
                else:
                    repeats.append(token)
                if len(repeats) >= count - len(values):
                    break
            self.next += 1
            values.extend(repeats[:count - len(values)])
            repeats = []
        return values


def token_counts(text, records):
    """Tokens on each of the `records` lines of `text`, counted without a loop per line."""
    chars = np.frombuffer(text + b'\n', dtype=np.uint8)
    blank = (chars == 32) | (chars == 10)
    starts = ~blank
    starts[1:] &= blank[:-1]
    ends = np.searchsorted(np.flatnonzero(starts), np.flatnonzero(chars == 10))
    return np.diff(ends, prepend=0)[:records]


def parse_reals(text, count):
    """All the numbers of `text` when it holds exactly `count` of them and nothing else."""
    with warnings.catch_warnings():
        warnings.simplefilter('error')
        try:
            values = np.fromstring(text, dtype=np.float64, sep=' ')
        except (DeprecationWarning, ValueError):
            return None
    return values if values.size == count else None


def read_table(reader, reads, width, what):
    """`reads` reads of `width` numbers each, as a (reads, width) array of floats (integers
    are exact in them). When every read sits on a line of its own, as in the files that the
    usual tools write, the lines are parsed in one go; otherwise the reads go one by one."""
    if reads == 0:
        return np.zeros((0, width))
    records = reader.records[reader.next:reader.next + reads]
    if len(records) == reads:
        text = b'\n'.join(records).translate(EXPONENTS)
        if b'*' not in text:
            counts = token_counts(text, reads)
            values = parse_reals(text, reads * width) if (counts == width).all() else None
            if values is None and (counts >= width).all():
                tokens = np.array(text.split())
                firsts = np.concatenate(([0], np.cumsum(counts)[:-1]))
                values = to_reals(tokens[firsts[:, None] + np.arange(width)], reader.name)
            if values is not None:
                reader.next += reads
                return values.reshape(reads, width)
    rows = [reader.read(width, '%s %d' % (what, k + 1)) for k in range(reads)]
    return to_reals(np.char.translate(np.array(rows, dtype='S'), EXPONENTS), reader.name)


def to_reals(tokens, name):
    try:
        return tokens.astype(np.float64)
    except ValueError as error:
        raise RunError('%s: %s' % (name, error))


def load_records(directory, name):
    """The lines of a file, with commas, tabs and carriage returns blanked."""
    path = os.path.join(directory, name)
    try:
        with open(path, 'rb') as f:
            return f.read().translate(SEPARATORS).split(b'\n')
    except OSError as error:
        raise RunError('%s: %s' % (path, error.strerror))


def read_positions(directory):
    """tides.in: the count, then (longitude, latitude) of positions 1 .. count."""
    reader = FreeForm('tides.in', load_records(directory, 'tides.in'))
    count = int(read_table(reader, 1, 1, 'count of positions')[0, 0])
    return read_table(reader, max(count, 0), 2, 'position')


def last_of_each(keys):
    """Indices of the last occurrence of every distinct key, in key order: a number given
    twice keeps its later line, as in the tool."""
    _, first_from_end = np.unique(keys[::-1], return_index=True)
    return len(keys) - 1 - first_from_end


def read_mesh(directory):
    """coastdata.grd: node coordinates (x, y) and the triangles as rows of indices into them."""
    reader = FreeForm('coastdata.grd', load_records(directory, 'coastdata.grd'), first=1)
    ne, nlines = (int(v) for v in read_table(reader, 1, 2, 'counts line')[0])
    node_rows = read_table(reader, max(nlines, 0), 3, 'node line')
    element_rows = read_table(reader, max(ne, 0), 5, 'element line').astype(np.int64)
    node_numbers = node_rows[:, 0].astype(np.int64)

    keep = last_of_each(node_numbers)
    node_numbers, coords = node_numbers[keep], node_rows[keep, 1:]
    corners = element_rows[last_of_each(element_rows[:, 0]), 2:]
    at = np.searchsorted(node_numbers, corners)
    if corners.size and (at.max() >= len(node_numbers) or (node_numbers[at] != corners).any()):
        raise RunError('coastdata.grd: an element names a node that no node line defines')
    return coords, at


# ---------------------------------------------------------------- outputs of the run

def load_bytes(directory, name):
    path = os.path.join(directory, name)
    try:
        with open(path, 'rb') as f:
            return f.read()
    except OSError as error:
        raise RunError('%s: %s' % (path, error.strerror))


def map_bytes(directory, name):
    """A file's bytes mapped rather than read: of the tables of up to 11 constituents only the
    one drawn is ever touched."""
    path = os.path.join(directory, name)
    try:
        with open(path, 'rb') as f:
            if os.fstat(f.fileno()).st_size == 0:
                return b''
            return mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    except OSError as error:
        raise RunError('%s: %s' % (path, error.strerror))


class Tables:
    """tides.out: its constituent names, and each constituent's table on demand as a
    (count, 8) array of longitude, latitude and the six values. Every table is 15 bytes of
    heading (two blank lines, " " and the 10-character name, a blank line) and one 100-byte
    line per position, so the tables are found by arithmetic and only the one drawn is parsed.
    A field of asterisks (a value too wide for it) becomes NaN."""

    def __init__(self, directory, count):
        data = map_bytes(directory, 'tides.out')
        header_end = -1
        for _ in range(6):  # the header's six lines; the tables follow without a copy
            header_end = data.find(b'\n', header_end + 1)
            if header_end < 0:
                break
        if header_end < 0 or b'Constituent' not in data[:header_end]:
            raise RunError('tides.out: no results header; is this the output of tides_coastdata?')
        self.body, self.count = memoryview(data)[header_end + 1:], count
        self.table_bytes = 15 + ROW_BYTES * count
        if len(self.body) % self.table_bytes != 0:
            raise RunError('tides.out: its tables do not hold %d positions each (the count in '
                           'tides.in): run tides_coastdata again' % count)
        self.names = []
        for start in range(0, len(self.body), self.table_bytes):
            heading = bytes(self.body[start:start + 15])
            if heading[:3] != b'\n\n ' or heading[13:] != b'\n\n':
                raise RunError('tides.out: table %d is not laid out as expected' % (len(self.names) + 1))
            self.names.append(heading[3:13].decode('latin-1').strip())

    def table(self, k):
        start = k * self.table_bytes + 15
        rows = np.frombuffer(self.body[start:start + ROW_BYTES * self.count], dtype=np.uint8)
        rows = rows.reshape(self.count, ROW_BYTES)
        if (rows[:, -1] != 10).any():
            raise RunError('tides.out: a line of table %d is not 99 columns long' % (k + 1))
        fields = []
        for first, last in COORD_FIELDS + VALUE_FIELDS:
            field = np.ascontiguousarray(rows[:, first:last])
            overflow = (field == ord('*')).any(axis=1)
            field[overflow] = np.frombuffer(b'nan'.rjust(last - first), dtype=np.uint8)
            fields.append(to_reals(field.view('S%d' % (last - first)).ravel(), 'tides.out'))
        return np.column_stack(fields)


WARNING = re.compile(rb' WARNING -  SPECIFIED LOCATION DOES NOT LIE WITHIN ANY ELEMENT')
REPORT = re.compile(rb' SPECIFIED LOCATION WAS FOUND IN ELEMENT')
POSITION = b' OUTPUT WILL BE GENERATED FOR THE POSITION: '


def read_warnings(directory, count):
    """tides.dia: the numbers (from 0) of the positions that drew the outside-the-mesh
    warning. The position blocks come first; then every position has its element report,
    preceded by its warning when it has one, so a warning belongs to the position whose
    report is the next one."""
    data = load_bytes(directory, 'tides.dia')
    blocks = data.count(POSITION)
    reports = np.array([m.start() for m in REPORT.finditer(data)], dtype=np.int64)
    warned = np.array([m.start() for m in WARNING.finditer(data)], dtype=np.int64)
    if blocks != count or len(reports) != count:
        raise RunError('tides.dia: %d positions and %d element reports for the %d positions of '
                       'tides.in: the run did not end normally, or tides.in changed since'
                       % (blocks, len(reports), count))
    return np.searchsorted(reports, warned)


class Run:
    """The four files of one complete run, checked against each other."""

    def __init__(self, directory):
        self.positions = read_positions(directory)
        count = len(self.positions)
        if count == 0:
            raise RunError('tides.in: no position to draw')
        self.nodes, self.triangles = read_mesh(directory)
        self.tables = Tables(directory, count)
        self.names = self.tables.names
        if not self.names:
            raise RunError('tides.out: no constituent table (a database without constituents, '
                           'or a run that ended early)')
        self.outside = read_warnings(directory, count)
        self.checked = {}

    def values(self, k):
        """Table k, once its positions are seen to be those of tides.in: F11.6 keeps them to
        half a unit of the sixth decimal, and the tool rounds what it read to 32 bits."""
        if k in self.checked:
            return self.checked[k]
        table = self.tables.table(k)
        gap = np.abs(table[:, :2] - self.positions)
        if not (gap <= 1.0e-6 + 1.0e-7 * np.abs(self.positions)).all():
            raise RunError('tides.out: its positions are not those of tides.in: run '
                           'tides_coastdata again')
        self.checked[k] = table[:, 2:]
        return self.checked[k]

    def constituent(self, choice):
        """The index of a constituent given by its number (from 1) or its name (any case)."""
        if choice is None:
            return 0
        if choice.strip().isdigit():
            if 1 <= int(choice) <= len(self.names):
                return int(choice) - 1
        else:
            folded = [n.upper() for n in self.names]
            if choice.strip().upper() in folded:
                return folded.index(choice.strip().upper())
        raise RunError('no constituent %r in tides.out; it has %s' % (
            choice, ', '.join('%d %s' % (k + 1, n) for k, n in enumerate(self.names))))


# ---------------------------------------------------------------- the picture

FIGURE_INCHES, DPI = (16.0, 7.0), 100  # 1600 x 700 pixels


def mesh_lines(nodes, triangles):
    """Every edge once, as one polyline broken by NaN: a single artist for the whole mesh."""
    if len(triangles) == 0:
        return np.zeros((0, 2)), 0
    a = triangles.ravel()
    b = triangles[:, [1, 2, 0]].ravel()
    low, high = np.minimum(a, b), np.maximum(a, b)
    keys = np.unique(low * len(nodes) + high)  # an edge shared by two elements is drawn once
    path = np.full((len(keys), 3, 2), np.nan)
    path[:, 0], path[:, 1] = nodes[keys // len(nodes)], nodes[keys % len(nodes)]
    return path.reshape(-1, 2), len(keys)


MESH_COLOUR, WARNED_COLOUR = '#9fb3c2', '#d62728'
MANY = 20000  # above this many markers, one artist per colour level instead of a scatter


def draw_markers(ax, xy, value, cmap, norm, marker, size, edge_colour, edge_width, zorder):
    """Markers coloured by value. A scatter strokes and fills every marker on its own, which
    takes seconds for hundreds of thousands; past MANY the values are put into the colour
    map's levels and each level is drawn as one line of markers, which looks the same at
    that density."""
    if len(xy) <= MANY:
        ax.scatter(xy[:, 0], xy[:, 1], c=np.ma.masked_invalid(value), cmap=cmap, norm=norm, s=size,
                   marker=marker, edgecolors=edge_colour, linewidths=edge_width,
                   plotnonfinite=True, zorder=zorder)
        return
    levels = cmap.N
    finite = np.isfinite(value)
    level = np.full(len(value), levels, dtype=np.int64)  # the last group: no value
    level[finite] = np.clip((norm(value[finite]).filled(0.0) * levels).astype(np.int64), 0, levels - 1)
    order = np.argsort(level, kind='stable')
    bounds = np.searchsorted(level[order], np.arange(levels + 2))
    for lv in range(levels + 1):
        chosen = order[bounds[lv]:bounds[lv + 1]]
        if chosen.size:
            colour = cmap.get_bad() if lv == levels else cmap((lv + 0.5) / levels)
            ax.plot(xy[chosen, 0], xy[chosen, 1], linestyle='', marker=marker,
                    markersize=math.sqrt(size), markerfacecolor=colour,
                    markeredgecolor=edge_colour if edge_width else colour,
                    markeredgewidth=edge_width, zorder=zorder)


def view_limits(run):
    """The mesh and every position, a margin around them, and the shape of a map: a degree
    of longitude drawn cos(latitude) times as wide as a degree of latitude."""
    everything = np.concatenate([run.nodes, run.positions])
    lo, hi = np.nanmin(everything, axis=0), np.nanmax(everything, axis=0)
    pad = 0.03 * max(hi[0] - lo[0], hi[1] - lo[1], 1e-6)
    geographic = -80.0 < lo[1] and hi[1] < 80.0
    aspect = 1.0 / math.cos(math.radians(0.5 * (lo[1] + hi[1]))) if geographic else 1.0
    return (lo[0] - pad, hi[0] + pad), (lo[1] - pad, hi[1] + pad), aspect


def draw(run, k, quantity, output):
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    from matplotlib.cm import ScalarMappable
    from matplotlib.colors import Normalize
    from matplotlib.lines import Line2D

    column, label, unit = QUANTITIES[quantity]
    values = run.values(k)
    xy = run.positions
    n = len(xy)
    outside = np.zeros(n, dtype=bool)
    outside[run.outside] = True
    line_xy, edge_count = mesh_lines(run.nodes, run.triangles)
    xlim, ylim, aspect = view_limits(run)

    size = float(np.clip(9000.0 / n, 2.0, 90.0))  # marker area in points squared
    edge = 0.6 if n <= 3000 else 0.0
    mesh_width = float(np.clip(60.0 / math.sqrt(max(edge_count, 1)), 0.15, 0.8))
    amplitude = values[:, column]
    finite = amplitude[np.isfinite(amplitude)]
    amplitude_range = (finite.min(), finite.max()) if finite.size else (0.0, 1.0)

    plt.rcParams.update({'font.size': 11, 'axes.titlesize': 13})
    fig, axes = plt.subplots(1, 2, figsize=FIGURE_INCHES, dpi=DPI)
    fig.subplots_adjust(left=0.05, right=0.98, top=0.85, bottom=0.06, wspace=0.14)
    panels = [
        (axes[0], amplitude, 'viridis', amplitude_range, 'amplitude (%s)' % unit),
        (axes[1], values[:, column + 1], 'twilight', (0.0, 360.0), 'phase (degrees)'),
    ]
    for ax, value, cmap_name, (vmin, vmax), what in panels:
        cmap = matplotlib.colormaps[cmap_name].copy()
        cmap.set_bad('0.55')
        norm = Normalize(vmin, vmax)
        ax.plot(line_xy[:, 0], line_xy[:, 1], color=MESH_COLOUR, linewidth=mesh_width, zorder=1)
        draw_markers(ax, xy[~outside], value[~outside], cmap, norm, 'o', size, 'black', edge, 3)
        draw_markers(ax, xy[outside], value[outside], cmap, norm, 'D', 2.2 * size, WARNED_COLOUR,
                     max(1.6, 2.5 * edge), 4)
        if n <= 60:
            for i, (x, y) in enumerate(xy):
                ax.annotate(str(i + 1), (x, y), xytext=(6, 5), textcoords='offset points',
                            fontsize=8, color='0.25', zorder=5)
        ax.set_xlim(*xlim)
        ax.set_ylim(*ylim)
        ax.set_aspect(aspect, adjustable='datalim')
        ax.set_xlabel('longitude (degrees)')
        ax.set_ylabel('latitude (degrees)')
        ax.set_title('%s %s %s' % (run.names[k], label, what))
        ax.grid(True, color='0.88', linewidth=0.6)
        ax.set_axisbelow(True)
        bar = fig.colorbar(ScalarMappable(norm, cmap), ax=ax, orientation='horizontal',
                           fraction=0.045, pad=0.11, aspect=45)
        if vmax == 360.0:
            bar.set_ticks(np.arange(0, 361, 45))

    fig.suptitle('tides_coastdata: constituent %s (%d of %d), %d positions, %d outside the mesh'
                 % (run.names[k], k + 1, len(run.names), n, outside.sum()), fontsize=15)
    keys = [
        Line2D([], [], color=MESH_COLOUR, linewidth=1.2,
               label='mesh (%d elements)' % len(run.triangles)),
        Line2D([], [], linestyle='', marker='o', markersize=8, markerfacecolor='0.8',
               markeredgecolor='black', label='position in the mesh'),
        Line2D([], [], linestyle='', marker='D', markersize=8, markerfacecolor='0.8',
               markeredgecolor=WARNED_COLOUR, markeredgewidth=1.8,
               label='outside the mesh (warned, extrapolated)'),
    ]
    fig.legend(handles=keys, loc='upper center', bbox_to_anchor=(0.5, 0.94), ncol=3,
               frameon=False, fontsize=11)
    fig.savefig(output, dpi=DPI)
    plt.close(fig)


def summary(run, k, quantity, output):
    column, label, unit = QUANTITIES[quantity]
    amplitude = run.values(k)[:, column]
    finite = amplitude[np.isfinite(amplitude)]
    numbers = ' '.join(str(i + 1) for i in run.outside[:12]) + (' ...' if len(run.outside) > 12 else '')
    text = '%s: %s %s at %d positions' % (output, run.names[k], label, len(run.positions))
    if finite.size:
        text += ', amplitude %.5g to %.5g %s' % (finite.min(), finite.max(), unit)
    text += '; outside the mesh: %s' % (numbers or 'none')
    return text


def main(argv=None):
    parser = argparse.ArgumentParser(
        description='Draw a tides_coastdata run: the mesh and the positions coloured by the '
                    'amplitude and the phase of one constituent.')
    parser.add_argument('directory', nargs='?', default='.',
                        help='directory of the run (default: the current one)')
    parser.add_argument('-c', '--constituent', metavar='NAME|NUMBER',
                        help='constituent by name (M2, k1, ...) or number from 1 (default: the first)')
    parser.add_argument('-q', '--quantity', choices=sorted(QUANTITIES), default='elevation',
                        help='which amplitude and phase to draw (default: elevation)')
    parser.add_argument('-o', '--output', metavar='FILE',
                        help='picture to write (default: tides.png in the directory)')
    args = parser.parse_args(argv)
    output = args.output or os.path.join(args.directory, 'tides.png')
    try:
        run = Run(args.directory)
        k = run.constituent(args.constituent)
        draw(run, k, args.quantity, output)
    except RunError as error:
        print('plot_run.py: %s' % error, file=sys.stderr)
        return 1
    except OSError as error:  # the picture cannot be written
        print('plot_run.py: %s: %s' % (error.filename or output, error.strerror), file=sys.stderr)
        return 1
    print(summary(run, k, args.quantity, output))
    return 0


if __name__ == '__main__':
    sys.exit(main())
