"""Reads the files of one tides_coastdata run for tools/plot_run.py: the positions of
tides.in, the mesh of coastdata.grd, the constituent tables of tides.out by their fixed
columns, and from tides.dia the positions that drew the outside-the-mesh warning. The four
must belong to one complete run, and outputs that disagree with the inputs beside them are
refused. Free-form inputs are read by the tool's rules (blanks, tabs or commas between values,
a read going on to further lines as needed, the rest of its last line ignored, D exponents,
repeat counts), with a vectorised path for the usual one-read-per-line files so that a case of
800000 elements and 400000 positions is read in seconds. Relies on numpy only.
"""

import mmap
import os
import re
import warnings

import numpy as np

# A data line of tides.out: 1X, F11.6, 2X, F11.6, 2X, then three times E12.5, 2X, F8.3, 3X.
# The tool defines these layouts and the texts of tides.dia below once, in its results and
# messages rooms; tests/plot/run_files_layout_test.py holds this copy to them.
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
