#!/usr/bin/python3
"""Reference implementation of tides_coastdata, used as a test oracle.

Run in a directory that holds tides.in, coastdata.grd and coastdata.tdb; it
writes tides.out, tides.dia and an empty diag.out there, prints the tool's
console lines to its own standard output and exits with the tool's status
(0 for a normal run, 1 for the node error and for any input failure, with a
one-line diagnostic on standard error).

It is written independently of the C++ tool so that the two can be compared
byte for byte.  Exactness rests on three things:
  * every real value is an IEEE binary32 number and every +, -, *, / is
    rounded to binary32 on its own (f32() below).  Computing one such
    operation in binary64 first and rounding afterwards is exact, because
    53 >= 2*24 + 2 bits;
  * cosf, sinf, acosf and sqrtf come from the C library through ctypes, the
    same functions the tool calls for std::cos etc. on float;
  * decimal input is rounded straight to the nearest binary32 from its exact
    rational value (never through a double, which could round twice), and
    output renderings start from the exact binary value, ties to even.
Only well-formed input, positions outside the mesh, the node error, counts
of zero or below and nhc = 0 need to come out right; any other bad input
just ends with status 1.
"""

import ctypes
import math
import re
import struct
import sys
from fractions import Fraction

# ---------------------------------------------------------------- binary32

_F32 = struct.Struct('<f')
_pack = _F32.pack
_unpack = _F32.unpack
INF = math.inf
NAN = math.nan


def f32(x):
    """Round a double to the nearest binary32 (ties to even)."""
    try:
        return _unpack(_pack(x))[0]
    except OverflowError:           # rounds past the largest finite binary32
        return math.copysign(INF, x)


def fdiv(a, b):
    """a / b in binary32 with IEEE results for a zero divisor."""
    if b == 0.0:
        if a == 0.0 or a != a:
            return NAN
        return math.copysign(INF, a) * math.copysign(1.0, b)
    return f32(a / b)


_libm = ctypes.CDLL('libm.so.6')
for _name in ('cosf', 'sinf', 'acosf', 'sqrtf'):
    _fn = getattr(_libm, _name)
    _fn.restype = ctypes.c_float
    _fn.argtypes = [ctypes.c_float]
cosf = _libm.cosf
sinf = _libm.sinf
acosf = _libm.acosf
sqrtf = _libm.sqrtf

PI = f32(3.1415927)
BIG = None      # 1.0E25 and 1.0E-5 as binary32, set below once the parser exists
SMALL = None


def fraction_to_f32(q):
    """Nearest binary32 to the exact rational q (ties to even), as a double."""
    if q == 0:
        return 0.0
    neg = q < 0
    if neg:
        q = -q
    n, d = q.numerator, q.denominator
    e = n.bit_length() - d.bit_length()        # 2**e <= q < 2**(e+2)
    if e >= 0:
        if n < (d << e):
            e -= 1
    elif (n << -e) < d:
        e -= 1
    if e < -126:                                # subnormal range: fixed quantum
        e = -126
    qe = e - 23                                 # value of one unit in the last place
    if qe >= 0:
        num, den = n, d << qe
    else:
        num, den = n << -qe, d
    m, r = divmod(num, den)
    if 2 * r > den or (2 * r == den and m & 1):
        m += 1
    if qe + m.bit_length() > 128:               # m * 2**qe >= 2**128
        v = INF
    else:
        v = math.ldexp(m, qe)
    return -v if neg else v


# ---------------------------------------------------------------- failures


class InputFailure(Exception):
    """Ends the run with a diagnostic on standard error and status 1."""


class Stop(Exception):
    def __init__(self, status):
        Exception.__init__(self, status)
        self.status = status


# ---------------------------------------------------------------- reading

_INT_RE = re.compile(r'[+-]?[0-9]+\Z')
_FLOAT_RE = re.compile(r'([+-]?)([0-9]*)(?:\.([0-9]*))?(?:[EeDd]([+-]?[0-9]+))?\Z')
_FIELD_RE = re.compile(r'([+-]?)([0-9]*)(\.?)([0-9]*)(?:[EeDd]([+-]?[0-9]+)|([+-][0-9]+))?\Z')
_float_cache = {}


def _decimal_to_f32(sign, digits, scale):
    """sign * int(digits) * 10**scale, rounded once to binary32."""
    q = Fraction(int(digits)) * (Fraction(10) ** scale)
    v = fraction_to_f32(q)
    if sign == '-':
        v = -v          # keeps the sign of a negative zero
    return v


def parse_free_float(tok):
    v = _float_cache.get(tok)
    if v is not None:
        return v
    m = _FLOAT_RE.match(tok)
    if not m:
        return None
    sign, ip, fp, ex = m.group(1), m.group(2), m.group(3), m.group(4)
    fp = fp or ''
    if not ip and not fp:
        return None
    scale = -len(fp) + (int(ex) if ex else 0)
    v = _decimal_to_f32(sign, (ip + fp) or '0', scale)
    _float_cache[tok] = v
    return v


def parse_free_int(tok):
    if not _INT_RE.match(tok):
        return None
    v = int(tok)
    if v < -2**31 or v >= 2**31:
        return None
    return v


def parse_field(text, d):
    """A fixed-column numeric field (Fw.d and Ew.d read alike)."""
    s = text.replace(' ', '')
    if s == '':
        return 0.0
    m = _FIELD_RE.match(s)
    if not m:
        return None
    sign, ip, point, fp, ex1, ex2 = m.groups()
    if not ip and not fp:
        return None
    ex = int(ex1 or ex2 or '0')
    if point:
        scale = -len(fp)
    else:
        scale = -d          # no point: the last d digits are decimals
    return _decimal_to_f32(sign, ip + fp, scale + ex)


def _tokens(rec):
    """Values of one record; None marks a null value (nothing between commas)."""
    out = []
    s = rec.replace('\t', ' ')
    i, n = 0, len(s)
    after_value = False
    while i < n:
        c = s[i]
        if c == ' ':
            i += 1
        elif c == ',':
            if after_value:
                after_value = False
            else:
                out.append(None)
            i += 1
        else:
            j = i
            while j < n and s[j] != ' ' and s[j] != ',':
                j += 1
            out.append(s[i:j])
            after_value = True
            i = j
    return out


class RecordFile:
    """Sequential records of one input file; free-form and fixed reads share it."""

    def __init__(self, name, lines):
        self.name = name
        self.lines = lines
        self.pos = 0

    @staticmethod
    def load(name):
        try:
            with open(name, 'rb') as fh:
                data = fh.read()
        except OSError as exc:
            raise InputFailure('%s: cannot open (%s)' % (name, exc.strerror))
        text = data.decode('latin-1')
        lines = text.split('\n')
        if lines and lines[-1] == '':
            lines.pop()
        lines = [ln[:-1] if ln.endswith('\r') else ln for ln in lines]
        return lines

    def fail(self, what):
        raise InputFailure('%s:%d: %s' % (self.name, self.pos, what))

    def next_record(self, what):
        if self.pos >= len(self.lines):
            self.pos += 1
            self.fail('end of file, expected ' + what)
        rec = self.lines[self.pos]
        self.pos += 1
        return rec

    def skip_records(self, count):
        for _ in range(count):
            self.next_record('a record of a node block')

    def free(self, kinds, what):
        """One free-form read: kinds is a string of 'i' and 'f'."""
        if not kinds:
            self.next_record(what)
            return []
        vals = []
        while len(vals) < len(kinds):
            rec = self.next_record(what)
            for tok in _tokens(rec):
                k = kinds[len(vals)]
                if tok is None:
                    self.fail('expected %s, found a null value' % what)
                v = parse_free_int(tok) if k == 'i' else parse_free_float(tok)
                if v is None:
                    self.fail('expected %s, found "%s"' % (what, tok))
                vals.append(v)
                if len(vals) == len(kinds):
                    break       # the rest of this record is discarded
        return vals

    def fixed(self, layout, what):
        """One fixed-column read of one record; layout: ('F', w, d) | ('X', n) | ('A', w)."""
        rec = self.next_record(what)
        width = sum(item[1] for item in layout)
        rec = rec.ljust(width)
        col = 0
        vals = []
        for item in layout:
            kind, w = item[0], item[1]
            field = rec[col:col + w]
            col += w
            if kind == 'X':
                continue
            if kind == 'A':
                vals.append(field)
                continue
            v = parse_field(field, item[2])
            if v is None:
                self.fail('expected a number (%s), found "%s"' % (what, field))
            vals.append(v)
        return vals


BIG = parse_free_float('1.0E25')
SMALL = parse_free_float('1.0E-5')

# ---------------------------------------------------------------- rendering


def _fit(text, w):
    return '*' * w if len(text) > w else text.rjust(w)


def _nonfinite(v, w):
    if v != v:
        return _fit('NaN', w)
    for text in (('Infinity', 'Inf') if v > 0 else ('-Infinity', '-Inf')):
        if len(text) <= w:
            return text.rjust(w)
    return '*' * w


def fmt_i(v, w):
    return _fit('%d' % v, w)


def fmt_f(v, w, d):
    if math.isinf(v) or v != v:
        return _nonfinite(v, w)
    return _fit('%.*f' % (d, v), w)


def fmt_e(v, w, d):
    if math.isinf(v) or v != v:
        return _nonfinite(v, w)
    sign = '-' if math.copysign(1.0, v) < 0 else ''
    if v == 0.0:
        body = '0.' + '0' * d + 'E+00'
    else:
        mant, ex = ('%.*e' % (d - 1, abs(v))).split('e')
        digits = mant.replace('.', '')
        e = int(ex) + 1                     # 0.1 <= m < 1
        body = '0.%sE%s%02d' % (digits, '+' if e >= 0 else '-', abs(e))
    return _fit(sign + body, w)


def console_line(items):
    """Free-form console line: a leading blank, texts as they are, integers in 12 columns."""
    out = [' ']
    for it in items:
        out.append('%12d' % it if isinstance(it, int) else it)
    return ''.join(out) + '\n'


BLANK_LINE = console_line([' '])

HEADER = (
    '\n'
    '\n'
    + ' ' * 8 + 'Constituent' + ' ' * 13 + 'Elevation' + ' ' * 16 + 'East Velocity'
    + ' ' * 12 + 'North Velocity' + '\n'
    + ' ' * 11 + 'Name/' + ' ' * 8 + (' ' * 6 + 'Amplitude     Phase') * 3 + '\n'
    + ' ' * 5 + 'Lon' + ' ' * 10 + 'Lat' + ' ' * 12 + '(m)' + ' ' * 8 + '(deg)'
    + (' ' * 9 + '(m/s)' + ' ' * 6 + '(deg)') * 2 + '\n'
    + '\n')


def position_block(x, y):
    return ('\n\n OUTPUT WILL BE GENERATED FOR THE POSITION: \n'
            + ' ' * 5 + fmt_f(x, 11, 6) + ' E LONGITUDE , ' + fmt_f(y, 11, 6)
            + ' N LATITUDE\n\n\n')


def warning_block(aemin):
    return ('\n\n\n'
            ' WARNING -  SPECIFIED LOCATION DOES NOT LIE'
            ' WITHIN ANY ELEMENT IN THE DOMAIN.\n'
            ' CHECK THE'
            ' LONGITUDE AND LATITUDE FOR THIS LOCATION'
            ' PROGRAM WILL ESTIMATE NEAREST ELEMENT\n'
            ' THE'
            ' PROXIMITY INDEX FOR THIS LOCATION EQUALS '
            + fmt_e(aemin, 15, 6) + '\n')


def element_report(nne, nn):
    return (' SPECIFIED LOCATION WAS FOUND IN ELEMENT ' + fmt_i(nne, 8) + '\n'
            + ' ' * 5 + ' WHICH IS MADE UP OF NODES '
            + ''.join(fmt_i(n, 8) for n in nn) + '\n\n\n')


def data_line(x, y, vals):
    parts = [' ', fmt_f(x, 11, 6), '  ', fmt_f(y, 11, 6), '  ']
    for q in range(3):
        parts.append(fmt_e(vals[2 * q], 12, 5))
        parts.append('  ')
        parts.append(fmt_f(vals[2 * q + 1], 8, 3))
        if q < 2:
            parts.append('   ')     # the closing blank skip is not written out
    return ''.join(parts) + '\n'


# ---------------------------------------------------------------- the run


class Run:
    def __init__(self):
        self.out = None
        self.dia = None
        self.con = sys.stdout

    # -- inputs

    def read_points(self, rf):
        nout = rf.free('i', 'an integer (position count)')[0]
        xs, ys = [], []
        for _ in range(max(nout, 0)):
            x, y = rf.free('ff', 'a real number (longitude, latitude)')
            xs.append(x)
            ys.append(y)
            self.dia.write(position_block(x, y))
        return nout, xs, ys

    def read_mesh(self, rf):
        rf.next_record('the title line')
        ne, np_ = rf.free('ii', 'an integer (element and node counts)')
        open('diag.out', 'w').close()
        self.con.write(console_line(['READING NODAL COORDINATES......']))
        self.con.write(BLANK_LINE)
        xs, ys = {}, {}
        for _ in range(max(np_, 0)):
            jki, x, y = rf.free('iff', 'a node line (number, longitude, latitude)')
            if jki < 1:
                rf.fail('node number %d below 1' % jki)
            xs[jki] = x
            ys[jki] = y
        self.con.write(console_line(['READING ELEMENT TABLE......']))
        self.con.write(BLANK_LINE)
        elems = {}
        lineno = {}
        for _ in range(max(ne, 0)):
            jki, _nhy, a, b, c = rf.free('iiiii', 'an element line (five integers)')
            if jki < 1:
                rf.fail('element number %d below 1' % jki)
            elems[jki] = (a, b, c)
            lineno[jki] = rf.pos
        for j in sorted(elems):
            a, b, c = elems[j]
            if a == b or b == c or a == c:
                raise InputFailure('coastdata.grd:%d: element %d repeats a node' % (lineno[j], j))
            for n in (a, b, c):
                if n not in xs:
                    raise InputFailure('coastdata.grd:%d: element %d names node %d, '
                                       'which no node line defines' % (lineno[j], j, n))
        for j in range(1, ne + 1):
            if j not in elems:
                raise InputFailure('coastdata.grd: element %d is not defined' % j)
        return ne, xs, ys, elems

    # -- location

    @staticmethod
    def locate(xo, yo, ne, xs, ys, elems):
        best = BIG
        choice = None
        for j in range(1, ne + 1):
            n1, n2, n3 = elems[j]
            x1, y1, x2, y2, x3, y3 = xs[n1], ys[n1], xs[n2], ys[n2], xs[n3], ys[n3]
            dx13 = f32(x1 - x3)
            dy23 = f32(y2 - y3)
            dx32 = f32(x3 - x2)
            dy31 = f32(y3 - y1)
            L = f32(f32(dx13 * dy23) - f32(dx32 * dy31))
            a1 = f32(f32(f32(xo - x3) * dy23) - f32(dx32 * f32(y3 - yo)))
            a2 = f32(f32(dx13 * f32(yo - y3)) - f32(f32(x3 - xo) * dy31))
            a3 = f32(f32(f32(x1 - xo) * f32(y2 - yo)) - f32(f32(xo - x2) * f32(yo - y1)))
            s = f32(f32(abs(a1) + abs(a2)) + abs(a3))
            absl = abs(L)
            ae = fdiv(abs(f32(s - absl)), absl)
            if ae < best:
                best = ae
                choice = (j, n1, n2, n3, L)
        return best, choice

    @staticmethod
    def weights(xo, yo, choice, xs, ys):
        _, n1, n2, n3, area = choice
        x1, y1, x2, y2, x3, y3 = xs[n1], ys[n1], xs[n2], ys[n2], xs[n3], ys[n3]
        dxo = f32(xo - x1)
        dyo = f32(yo - y1)
        sta2 = fdiv(f32(f32(dxo * f32(y3 - y1)) - f32(dyo * f32(x3 - x1))), area)
        sta3 = fdiv(f32(f32(dyo * f32(x2 - x1)) - f32(dxo * f32(y2 - y1))), area)
        sta1 = f32(f32(1.0 - sta2) - sta3)
        return sta1, sta2, sta3

    @staticmethod
    def node_order(n1, n2, n3):
        if n1 < n2 < n3:
            return (n1, n2, n3), (1, 2, 3)
        if n1 < n3 < n2:
            return (n1, n3, n2), (1, 3, 2)
        if n2 < n1 < n3:
            return (n2, n1, n3), (2, 1, 3)
        if n2 < n3 < n1:
            return (n2, n3, n1), (2, 3, 1)
        if n3 < n1 < n2:
            return (n3, n1, n2), (3, 1, 2)
        return (n3, n2, n1), (3, 2, 1)

    # -- database

    def load_harmonics(self, nn, no):
        if self.tdb_lines is None:
            self.tdb_lines = RecordFile.load('coastdata.tdb')
        rf = RecordFile('coastdata.tdb', self.tdb_lines)
        nhc = rf.free('i', 'an integer (constituent count)')[0]
        names = []
        for _ in range(max(nhc, 0)):
            vals = rf.fixed((('F', 21, 10), ('F', 11, 7), ('F', 13, 8), ('X', 2), ('A', 10)),
                            'constituent line')
            names.append(vals[3])
        rf.free('i', 'an integer (node count)')
        slots = {}
        kinds = 'f' * (2 * max(nhc, 0))
        for ii in range(3):
            ibeg = 1 if ii == 0 else nn[ii - 1] + 1
            if nn[ii] > ibeg:
                rf.skip_records(3 * (nn[ii] - ibeg))
            rec1 = rf.free('i' + kinds, 'a node block line 1 (node number, amplitudes, phases)')
            rec2 = rf.free(kinds, 'a node block line 2 (amplitudes, phases)')
            rec3 = rf.free(kinds, 'a node block line 3 (amplitudes, phases)')
            node = rec1[0]
            if node != nn[ii]:
                self.con.write(console_line(['ERROR FINDING NODE ', nn[ii], ' PROGRAM HAS FOUND',
                                             ' NODE ', node, ' IN ITS PLACE']))
                self.con.write(console_line([' PROGRAM WILL NOW BE TERMINATED']))
                raise Stop(1)
            rows = []
            for rec in (rec1[1:], rec2, rec3):
                amps = rec[0::2]
                phas = [fdiv(f32(PI * p), 180.0) for p in rec[1::2]]
                rows.append((amps, phas))
            slots[no[ii]] = rows
        return nhc, names, slots

    # -- interpolation

    @staticmethod
    def phase(a, r, i):
        if a != 0.0:            # a NaN amplitude takes this branch too
            q = fdiv(r, a)
            if q > 1.0:
                q = 1.0
            elif q < -1.0:
                q = -1.0
            p = fdiv(f32(acosf(q) * 180.0), PI)
            if i < 0.0:
                p = f32(360.0 - p)
            return p
        return 0.0

    def interpolate(self, nhc, slots, sta):
        s1, s2, s3 = sta
        res = []
        for j in range(max(nhc, 0)):
            vals = []
            for q in range(3):
                parts = []
                for s in (1, 2, 3):
                    amps, phas = slots[s][q]
                    amp, ph = amps[j], phas[j]
                    parts.append((f32(amp * cosf(ph)), f32(amp * sinf(ph))))
                tr = f32(f32(f32(parts[0][0] * s1) + f32(parts[1][0] * s2)) + f32(parts[2][0] * s3))
                ti = f32(f32(f32(parts[0][1] * s1) + f32(parts[1][1] * s2)) + f32(parts[2][1] * s3))
                amp = sqrtf(f32(f32(tr * tr) + f32(ti * ti)))
                vals.append(amp)
                vals.append(self.phase(amp, tr, ti))
            res.append(vals)
        return res

    # -- driver

    def main(self):
        self.out = open('tides.out', 'w', newline='\n')
        self.dia = open('tides.dia', 'w', newline='\n')
        tin = RecordFile('tides.in', RecordFile.load('tides.in'))
        grd = RecordFile('coastdata.grd', RecordFile.load('coastdata.grd'))
        self.tdb_lines = None
        self.out.write(HEADER)
        nout, xout, yout = self.read_points(tin)
        ne, xs, ys, elems = self.read_mesh(grd)
        self.con.write(console_line(['COMPUTING LOCATION AND INTERPOLATING......']))
        self.con.write(BLANK_LINE)
        nhc, names = 0, []
        results = []
        aemins = []
        for i in range(max(nout, 0)):
            xo, yo = xout[i], yout[i]
            aemin, choice = self.locate(xo, yo, ne, xs, ys, elems)
            aemins.append(aemin)
            if aemin > SMALL:
                blk = warning_block(aemin)
                self.con.write(blk)
                self.dia.write(blk)
            if choice is None:
                raise InputFailure('position %d: no element of the mesh can serve it' % (i + 1))
            sta = self.weights(xo, yo, choice, xs, ys)
            nn, no = self.node_order(choice[1], choice[2], choice[3])
            rep = element_report(choice[0], nn)
            self.con.write(rep)
            self.dia.write(rep)
            nhc, names, slots = self.load_harmonics(nn, no)
            results.append(self.interpolate(nhc, slots, sta))
        for k in range(max(nhc, 0)):
            self.out.write('\n\n ' + names[k] + '\n\n')
            for i in range(nout):
                self.out.write(data_line(xout[i], yout[i], results[i][k]))
        self.con.write(BLANK_LINE)
        self.con.write('**** RESULTS HAVE BEEN STORED IN FILE: TIDES.OUT ****\n')
        self.summary = run_summary(xout, yout, aemins, xs, ys)
        return 0

    def close(self):
        for fh in (self.out, self.dia):
            if fh is not None:
                fh.close()
        self.con.flush()


def run_summary(xout, yout, aemins, xs, ys):
    """Standard error of a completed run: nothing when every position lies inside the mesh;
    otherwise the counts and the largest index, then the convention line when most positions
    lie outside and a longitude shift of 360 degrees or a swap would put most of those inside
    the box of the mesh's nodes."""
    outside = [i for i, a in enumerate(aemins) if a > SMALL]
    if not outside:
        return ''
    n = len(aemins)
    largest = None
    for i, a in enumerate(aemins):
        if not math.isnan(a) and (largest is None or a > aemins[largest]):
            largest = i
    text = 'tides_coastdata: {:,} position{} read, {:,} of them outside the mesh'.format(
        n, '' if n == 1 else 's', len(outside))
    if largest is not None:
        text += '; the largest proximity index is %s, at position %d' % (
            fmt_e(aemins[largest], 15, 6).strip(), largest + 1)
    text += '\n'
    if 2 * len(outside) <= n or not xs:
        return text
    x0, x1 = min(xs.values()), max(xs.values())
    y0, y1 = min(ys.values()), max(ys.values())
    inside = lambda x, y: x0 <= x <= x1 and y0 <= y <= y1
    ways = [('shifted by +360 degrees', lambda x, y: inside(x + 360.0, y), 'are the longitudes in another convention?'),
            ('shifted by -360 degrees', lambda x, y: inside(x - 360.0, y), 'are the longitudes in another convention?'),
            ('with longitude and latitude swapped', lambda x, y: inside(y, x),
             "are longitude and latitude in each other's place?")]
    best, best_count = None, -1
    for way in ways:
        count = sum(1 for i in outside if way[1](xout[i], yout[i]))
        if count > best_count:
            best, best_count = way, count
    if 2 * best_count > len(outside):
        text += 'tides_coastdata: {:,} of {:,} positions lie outside the mesh; {} {:,} of them would lie inside: {}\n'.format(
            len(outside), n, best[0], best_count, best[2])
    return text


def main():
    run = Run()
    try:
        status = run.main()
    except Stop as stop:
        status = stop.status
    except InputFailure as exc:
        run.con.flush()
        sys.stderr.write('tides_coastdata: %s\n' % exc)
        status = 1
    run.close()
    if status == 0:
        sys.stderr.write(getattr(run, "summary", ""))
    return status


if __name__ == '__main__':
    sys.exit(main())
