#!/usr/bin/python3
"""Writes hand-made input cases that each aim at one rule where two implementations can
part ways: phasor corner cases (359.999 -> 360, 0/180 -> 270, -90, 450, underflowing
squares, zero and negative amplitudes), rounding ties and overflow in the renderings,
decimal text that rounds twice through a double, the less common free-form and
fixed-column number forms, more than 11 constituents, a loaded block spanning lines,
a flat element, a warning index that shows every rounding of the area, and meshes or position lists that must be refused.

usage: edge_cases.py OUTDIR      -> OUTDIR/NAME/{tides.in,coastdata.grd,coastdata.tdb}
"""

import os
import sys

# A square of four counter-clockwise triangles around a centre node; exact in binary.
NODES = [(1, '-69.5', '41.5'), (2, '-69.25', '41.5'), (3, '-69.25', '41.75'),
         (4, '-69.5', '41.75'), (5, '-69.375', '41.625')]
ELEMENTS = [(1, 1, 2, 5), (2, 2, 3, 5), (3, 3, 4, 5), (4, 4, 1, 5)]
NAMES = ['M2', 'S2', 'N2', 'K1', 'O1']


def cline(name, freq='     0.1405189025E-03', rest='  1.0000000   0.00000000'):
    return freq + rest + '  ' + name.ljust(10)


def grd(nodes=NODES, elements=ELEMENTS, title='EDGE CASE MESH'):
    lines = [title, '%d %d' % (len(elements), len(nodes))]
    lines += ['%s %s %s' % n if isinstance(n[0], str) else '%d %s %s' % n for n in nodes]
    lines += ['%d 3 %d %d %d' % e if not isinstance(e, str) else e for e in elements]
    return lines


def smooth(node, k, q):
    """Ordinary harmonics for (node, constituent, quantity)."""
    return 0.3 + 0.1 * k + 0.05 * node + 0.02 * q, (37.0 * node + 71.0 * k + 113.0 * q) % 360.0


def tdb(nhc, nnodes=5, special=None, names=None, fmt=' %s %s'):
    """special[(node, k, q)] = (amp text, phase text) overrides the smooth field."""
    special = special or {}
    names = names or [NAMES[k % 5] if k < 5 else 'C%02d' % (k + 1) for k in range(nhc)]
    lines = ['%d' % nhc] + [cline(n) for n in names] + ['%d' % nnodes]
    for node in range(1, nnodes + 1):
        for q in range(3):
            vals = []
            for k in range(nhc):
                if (node, k, q) in special:
                    a, p = special[(node, k, q)]
                else:
                    a, p = ('%.4f' % smooth(node, k, q)[0], '%.2f' % smooth(node, k, q)[1])
                vals.append(fmt % (a, p))
            lines.append(('%d' % node if q == 0 else '') + ''.join(vals))
    return lines


def positions(*pts):
    return ['%d' % len(pts)] + list(pts)


CASES = {}


def case(fn):
    CASES[fn.__name__.replace('_', '-')] = fn
    return fn


@case
def phasor_corners():
    e, u, v = 0, 1, 2
    sp = {
        # M2: on node 1 an amplitude whose E12.5 rendering is a tie (1.03125); 0/180 at
        # the midpoint of nodes 1-2; 359.999 alone; 350 and 10 at the midpoint.
        (1, 0, e): ('1.03125', '0.0'), (2, 0, e): ('1.03125', '180.0'),
        (1, 0, u): ('1.0', '359.999'), (1, 0, v): ('1.0', '350.0'), (2, 0, v): ('1.0', '10.0'),
        # S2: -90 with an amplitude that rounds up to 0.10000E+01; 450; squares that underflow.
        (1, 1, e): ('0.9999962', '-90.0'), (2, 1, e): ('0.9999962', '-90.0'),
        (1, 1, u): ('1.0', '450.0'), (2, 1, u): ('1.0', '450.0'),
        (1, 1, v): ('1.0E-20', '30.0'), (2, 1, v): ('3.0E-20', '40.0'), (5, 1, v): ('2.0E-20', '35.0'),
        # K1: a negative amplitude, a subnormal one, and exactly equal phasors.
        (1, 3, e): ('-1.0', '0.0'), (1, 3, u): ('1.0', '0.0'), (2, 3, u): ('1.0', '0.0'),
        (1, 3, v): ('3.0E-39', '10.0'),
        # O1: squares that underflow so far that R / A comes out above 1 (-> 0 and 360).
        (1, 4, e): ('1.026E-20', '0.0'), (1, 4, u): ('1.026E-20', '359.9'),
    }
    for node in range(1, 6):                      # N2: every amplitude zero
        for q in range(3):
            sp[(node, 2, q)] = ('0.0', '%.1f' % (40.0 * node + q))
    tin = positions('-69.5 41.5',                 # on node 1 (element 1, slot 1)
                    '-69.375 41.5',               # midpoint of nodes 1 and 2
                    '-69.375 41.625',             # the centre node, shared by all elements
                    '-69.3125 41.625',            # inside element 2
                    '12345.0 41.6',               # far away: F11.6 overflows
                    '-0.0 -0.0',                  # negative zeros keep their sign
                    '-69.4375 41.6875')           # inside element 3 / 4 edge region
    return tin, grd(), tdb(5, special=sp)


@case
def exact_parsing():
    # Decimal texts just beyond a binary32 midpoint: through a double they land on the
    # midpoint and round (to even) the wrong way.
    tin = positions('-69.3750038146972656250000001 41.6250019073486328125000001',
                    '-69.4999961853027343749999999 41.5000019073486328125000001',
                    '-69.37 41.66')
    nodes = [(1, '-69.5', '41.5'), (2, '-69.25', '41.5000019073486328125000001'),
             (3, '-69.25', '41.75'), (4, '-69.5', '41.75'), (5, '-69.375', '41.625')]
    sp = {(5, 0, 0): ('1.00000005960464477539062500001', '10.00000047683715820312500001')}
    return tin, grd(nodes=nodes), tdb(2, special=sp)


@case
def number_forms():
    tin = ['3, 99 and words', '',
           '-69.45,41.55', '   ',
           '-69.3', '41.7   label 2',
           '-.69375d+2 , 4.1625e+1']
    nodes = [('+1', '-69.5D0', '41.5E0'), ('2', '-6925.0E-2', '+41.5'), ('3', '-69.25', '4175d-2'),
             ('4', '-69.5', '41.75'), ('5', '-69.375', '41.625')]
    elements = ['1,3,1,2,5', '2 , 3 , 2 , 3 , 5', '3\t3\t3\t4\t5', '+4 -3 4 1 5']
    lines = grd(nodes=nodes, elements=elements, title='')
    lines[1] = '4,5'
    t = tdb(3, fmt=' %s %s', special={(1, 0, 0): ('1.0D0', '+45.'), (2, 0, 0): ('.25', '5.'),
                                      (5, 1, 1): ('2.5d-1', '-3E+1'), (3, 2, 2): ('+0.5', '-0.0')})
    t[0] = '3 , constituents'
    # fixed-column fields: implied decimals, blanks inside, a sign-only exponent, short records
    t[1] = '1405189025E-03'.rjust(21) + '  1 0127000' + '  2.1348726+2' + '  ' + 'M2'
    t[2] = '     0.1454441043E-03'
    t[3] = '     0.1378796995E-03       1.0    97.302196  N2        and a remark'
    t[4] = '5   nodes'
    return tin, lines, t


@case
def many_constituents():
    tin = positions('-69.4 41.6', '-69.3 41.55', '-69.26 41.74')
    return tin, grd(), tdb(13)


@case
def last_block_spans():
    t = tdb(2)
    # the block of node 5, the highest node, is never passed over: its first record
    # may run over two lines
    head = t[-3].split()
    t[-3:-2] = [' '.join(head[:3]), ' '.join(head[3:])]
    return positions('-69.375 41.625', '-69.45 41.55', '-69.3 41.7'), grd(), t


@case
def flat_element():
    nodes = NODES + [(6, '-69.375', '41.5')]
    elements = ELEMENTS + [(5, 1, 6, 2)]           # three nodes on one line
    return positions('-69.375 41.5', '-69.4 41.502', '-69.375 41.45'), grd(nodes, elements), tdb(2, 6)


@case
def all_clockwise():
    elements = [(j, a, c, b) for (j, a, b, c) in ELEMENTS]
    return positions('-69.45 41.55', '-69.3 41.7', '-69.375 41.625', '-69.6 41.6'), grd(elements=elements), tdb(2)


# One triangle and a position just beyond its edge 1-2: S - |L| cancels, so the index in
# the warning changes in its fourth digit when L (or a sub-area) is computed with one
# rounding instead of two, as a fused multiply-add would do.
CONTRACTION = [
    ([('-69.381280', '41.604344'), ('-69.405955', '41.615739'), ('-69.419962', '41.584317')],
     '-69.3935985 41.6100575'),
    ([('-69.390530', '41.587173'), ('-69.391468', '41.606201'), ('-69.416590', '41.606718')],
     '-69.3909919 41.5966846'),
]


def _contraction(k):
    def build():
        nodes = [(n + 1, x, y) for n, (x, y) in enumerate(CONTRACTION[k][0])]
        return positions(CONTRACTION[k][1], '-69.4 41.6'), grd(nodes, [(1, 1, 2, 3)]), tdb(1, 3)
    return build


for _k in range(len(CONTRACTION)):
    CASES['contraction-%d' % (_k + 1)] = _contraction(_k)


@case
def count_beyond_file():
    return ['9', '-69.45 41.55', '-69.3 41.7', '-69.375 41.625'], grd(), tdb(1)


@case
def no_elements():
    lines = grd(elements=[])
    return positions('-69.45 41.55'), lines, tdb(1)


@case
def undefined_node():
    return positions('-69.45 41.55'), grd(elements=ELEMENTS[:3] + [(4, 4, 1, 9)]), tdb(1)


@case
def repeated_node():
    return positions('-69.45 41.55'), grd(elements=ELEMENTS[:3] + [(4, 4, 1, 4)]), tdb(1)


@case
def undefined_element():
    lines = grd(elements=[(1, 1, 2, 5), (2, 2, 3, 5), (3, 3, 4, 5), (5, 4, 1, 5)])
    return positions('-69.45 41.55'), lines, tdb(1)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: edge_cases.py OUTDIR')
    for name, fn in CASES.items():
        d = os.path.join(sys.argv[1], name)
        os.makedirs(d, exist_ok=True)
        for fname, lines in zip(('tides.in', 'coastdata.grd', 'coastdata.tdb'), fn()):
            with open(os.path.join(d, fname), 'w', newline='') as fh:
                fh.write(''.join(ln + '\n' for ln in lines))
        print(name)


if __name__ == '__main__':
    main()
