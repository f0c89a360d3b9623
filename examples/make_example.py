#!/usr/bin/python3
"""Writes an example case for tides_coastdata: tides.in, coastdata.grd, coastdata.tdb.

The default (demo) case is a bay with an estuary, a cape and an island, meshed
by splitting the cells of a perturbed 1/32-degree grid into two triangles each
and dropping the triangles that fall on land. Five constituents (M2, S2, N2,
K1, O1) vary smoothly over it, and the phases of M2, N2 and K1 wrap through
0/360 inside the mesh. The position list holds points inside elements, points
exactly on shared interior edges and nodes (those nodes are kept on the
unperturbed grid, multiples of 1/64, so the points are exact in binary), and
points on land, offshore, inside the island and a hair past the open boundary.

--size small writes a tiny case (tens of elements) whose details change with
the seed: shuffled node and element lines, extra columns, duplicate node lines,
a few clockwise elements, 1 to 4 constituents, phases outside 0..360,
positions on nodes, on edges, just outside and far outside.

Everything is deterministic for a given seed and size.  Only the standard
library is used.
"""

import argparse
import math
import os
import random
import struct
from fractions import Fraction

# Angular speeds in degrees per hour, nodal factor and equilibrium argument
# (the last two are read by the tool but play no part in any result).
CONSTITUENTS = [
    ('M2', 28.9841042, 1.0127, 213.48726500),
    ('S2', 30.0000000, 1.0000, 0.00000000),
    ('N2', 28.4397295, 1.0127, 97.30219610),
    ('K1', 15.0410686, 0.9226, 11.92504880),
    ('O1', 13.9430356, 0.8637, 198.15811920),
]


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def stored(text):
    """The value the tool stores for a coordinate written as text, exactly."""
    return Fraction(f32(float(text)))


def fmt_e(v, w, d):
    """Fortran-style Ew.d: 0.ddddE+xx."""
    if v == 0:
        body = '0.' + '0' * d + 'E+00'
    else:
        mant, ex = ('%.*e' % (d - 1, abs(v))).split('e')
        e = int(ex) + 1
        body = '0.%sE%s%02d' % (mant.replace('.', ''), '+' if e >= 0 else '-', abs(e))
    return (('-' if v < 0 else '') + body).rjust(w)


def constituent_line(name, speed, nfact, eqarg, strip=False):
    omega = speed * math.pi / 180.0 / 3600.0        # rad/s
    line = fmt_e(omega, 21, 10) + '%11.7f' % nfact + '%13.8f' % eqarg + '  ' + name.ljust(10)
    return line.rstrip() if strip else line


def text_coord(v, decimals):
    """A coordinate as text with at most `decimals` decimals, trailing zeros kept to 1."""
    s = '%.*f' % (decimals, v)
    if '.' in s:
        s = s.rstrip('0')
        if s.endswith('.'):
            s += '0'
    return s


def twice_area(p1, p2, p3):
    return (p2[0] - p1[0]) * (p3[1] - p1[1]) - (p3[0] - p1[0]) * (p2[1] - p1[1])


def sub_areas(p, tri):
    a, b, c = tri
    return twice_area(p, b, c), twice_area(a, p, c), twice_area(a, b, p)


def inside_any(p, tris):
    """True when p lies inside or on some triangle (exact, either orientation)."""
    for tri in tris:
        s = sub_areas(p, tri)
        if all(v >= 0 for v in s) or all(v <= 0 for v in s):
            return True
    return False


class Mesh:
    """A triangulated perturbed grid with land triangles dropped."""

    def __init__(self, nx, ny, lon0, lat0, h):
        self.nx, self.ny, self.lon0, self.lat0, self.h = nx, ny, lon0, lat0, h
        self.tris = []          # grid triangles as tuples of grid nodes (i, j), CCW

    def split_cells(self, rng, water, random_diagonals):
        for j in range(self.ny):
            for i in range(self.nx):
                a, b, c, d = (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)
                diag_ac = rng.random() < 0.5 if random_diagonals else (i + j) % 2 == 0
                cells = [(a, b, c), (a, c, d)] if diag_ac else [(a, b, d), (b, c, d)]
                for t in cells:
                    cx = self.lon0 + self.h * (t[0][0] + t[1][0] + t[2][0]) / 3.0
                    cy = self.lat0 + self.h * (t[0][1] + t[1][1] + t[2][1]) / 3.0
                    if water(cx, cy):
                        self.tris.append(t)

    def keep_largest_component(self):
        by_edge = {}
        for k, t in enumerate(self.tris):
            for e in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])):
                by_edge.setdefault(frozenset(e), []).append(k)
        seen = [False] * len(self.tris)
        best = []
        for start in range(len(self.tris)):
            if seen[start]:
                continue
            comp, stack = [], [start]
            seen[start] = True
            while stack:
                k = stack.pop()
                comp.append(k)
                t = self.tris[k]
                for e in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])):
                    for m in by_edge[frozenset(e)]:
                        if not seen[m]:
                            seen[m] = True
                            stack.append(m)
            if len(comp) > len(best):
                best = comp
        self.tris = [self.tris[k] for k in sorted(best)]

    def edge_use(self):
        use = {}
        for t in self.tris:
            for e in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])):
                use[frozenset(e)] = use.get(frozenset(e), 0) + 1
        return use

    def nodes(self):
        return sorted({g for t in self.tris for g in t}, key=lambda g: (g[1], g[0]))


# ---------------------------------------------------------------- demo case

def demo_water(x, y):
    u, v = x + 70.0, y - 41.0
    coast = 0.20 + 0.06 * math.sin(2 * math.pi * 1.3 * v) + 0.04 * math.sin(2 * math.pi * 3.1 * v + 1.0)
    if u < coast:
        # the estuary: a winding channel into the land, opening into a bay
        mid = 0.55 + 0.03 * math.sin(6.0 * u)
        if abs(v - mid) < 0.045 + 0.06 * u and u > 0.04:
            return True
        return False
    if v > 0.80 + 0.08 * math.sin(5.0 * u) and u < 0.55:          # a cape in the north
        return False
    if v < 0.06 + 0.05 * math.sin(7.0 * u + 0.5) and u < 0.50:    # the southern shore
        return False
    if ((u - 0.62) / 0.075) ** 2 + ((v - 0.30) / 0.055) ** 2 < 1.0:   # an island
        return False
    return True


def wrap(p):
    p = round(p % 360.0, 2)
    return 0.0 if p >= 360.0 else p


def demo_fields(x, y):
    """(amplitude, phase) of elevation, east and north velocity for each constituent."""
    u, v = x + 70.0, y - 41.0
    chan = math.exp(-((v - 0.55) / 0.07) ** 2) * math.exp(-((u - 0.15) / 0.25) ** 2)
    out = []
    constituent_fields = [  # elevation amp, phase; velocity scale, phase offsets
        (1.10 + 0.30 * u - 0.10 * v + 0.05 * math.sin(4 * math.pi * v), 335.0 + 45.0 * u + 20.0 * v, 1.00, 88.0, 52.0),
        (0.20 + 0.05 * u - 0.02 * v, 20.0 + 40.0 * u + 15.0 * v, 0.18, 93.0, 61.0),
        (0.26 + 0.06 * u, 305.0 + 40.0 * u + 20.0 * v, 0.23, 85.0, 47.0),
        (0.14 + 0.02 * v - 0.01 * u, 352.0 + 15.0 * u + 10.0 * v, 0.12, 170.0, 355.0),
        (0.11 + 0.015 * v, 175.0 + 12.0 * u + 8.0 * v, 0.09, 95.0, 160.0),
    ]
    for eamp, epha, vs, uoff, voff in constituent_fields:
        uamp = vs * (0.25 + 0.35 * (1.0 - u) + 0.9 * chan)
        vamp = vs * (0.10 + 0.12 * v + 0.3 * chan * (1.0 - v))
        out.append(((eamp, wrap(epha)),
                    (uamp, wrap(epha + uoff - 20.0 * u)),
                    (vamp, wrap(epha + voff + 30.0 * v))))
    return out


def build_demo(seed):
    rng = random.Random(seed)
    h = 1.0 / 32.0
    mesh = Mesh(32, 32, -70.0, 41.0, h)
    mesh.split_cells(rng, demo_water, random_diagonals=False)
    mesh.keep_largest_component()
    use = mesh.edge_use()

    def grid_xy(g):
        return mesh.lon0 + g[0] * h, mesh.lat0 + g[1] * h

    cells = {}
    for t in mesh.tris:
        c = (min(g[0] for g in t), min(g[1] for g in t))
        cells[c] = cells.get(c, 0) + 1

    def fully_wet(g):
        """Both triangles of each of the four cells around grid node g are in the mesh."""
        i, j = g
        return all(cells.get(c, 0) == 2 for c in ((i - 1, j - 1), (i, j - 1), (i - 1, j), (i, j)))

    def m2_phase(g):
        x, y = grid_xy(g)
        return 335.0 + 45.0 * (x + 70.0) + 20.0 * (y - 41.0)

    interior = [g for g in mesh.nodes() if fully_wet(g)]
    interior_set = set(interior)
    # Exact (unperturbed) nodes: the ends of three shared edges and two shared nodes.
    edges = [frozenset(e) for e, n in use.items() if n == 2 and all(g in interior_set for g in e)]
    edges.sort(key=lambda e: sorted(e))
    horiz = [e for e in edges if len({g[1] for g in e}) == 1]
    vert = [e for e in edges if len({g[0] for g in e}) == 1]
    diag = [e for e in edges if len({g[0] for g in e}) == 2 and len({g[1] for g in e}) == 2]
    # the horizontal edge is taken where the M2 phase wraps through 360 between its ends
    wrapping = [e for e in horiz if min(m2_phase(g) for g in e) < 360.0 < max(m2_phase(g) for g in e)]
    chosen_edges = [rng.choice(wrapping or horiz), rng.choice(vert), rng.choice(diag)]
    taken = {g for e in chosen_edges for g in e}
    far = [g for g in interior if all(abs(g[0] - t[0]) + abs(g[1] - t[1]) > 3 for t in taken)]
    chosen_nodes = []
    for g in rng.sample(far, len(far)):
        if all(abs(g[0] - t[0]) + abs(g[1] - t[1]) > 6 for t in chosen_nodes):
            chosen_nodes.append(g)
        if len(chosen_nodes) == 2:
            break
    exact = taken | set(chosen_nodes)

    # Node coordinates as written, 6 decimals; exact nodes stay on the grid.
    order = mesh.nodes()
    number = {g: k + 1 for k, g in enumerate(order)}
    text = {}
    for g in order:
        x, y = grid_xy(g)
        if g not in exact:
            x += rng.uniform(-0.2, 0.2) * h
            y += rng.uniform(-0.2, 0.2) * h
        text[g] = ('%.6f' % x, '%.6f' % y)
    pts = {g: (stored(text[g][0]), stored(text[g][1])) for g in order}

    tris = []
    for t in mesh.tris:
        r = rng.randrange(3)                 # any starting slot, still counter-clockwise
        t = t[r:] + t[:r]
        tris.append(t)
        assert twice_area(*(pts[g] for g in t)) > Fraction(15, 100) * Fraction(h) ** 2
    geo = [tuple(pts[g] for g in t) for t in tris]

    positions = []

    def inside_point(t, snap=False):
        """A point well inside t; with snap, on odd multiples of 1/128 (a tie in F11.6)."""
        p1, p2, p3 = (pts[g] for g in t)
        big = twice_area(p1, p2, p3)
        while True:
            w = [rng.uniform(0.15, 1.0) for _ in range(3)]
            s = sum(w)
            x = sum(float(p[0]) * wk for p, wk in zip((p1, p2, p3), w)) / s
            y = sum(float(p[1]) * wk for p, wk in zip((p1, p2, p3), w)) / s
            if snap:
                x, y = ((math.floor(c * 64.0) * 2 + 1) / 128.0 for c in (x, y))
                tx, ty = text_coord(x, 7), text_coord(y, 7)
            else:
                tx, ty = text_coord(x, 5), text_coord(y, 5)
            q = (stored(tx), stored(ty))
            if all(a > big / 20 for a in sub_areas(q, (p1, p2, p3))):
                return tx, ty

    def m2_span(t):
        ph = [demo_fields(float(pts[g][0]), float(pts[g][1]))[0][0][1] for g in t]
        return max(ph) - min(ph)

    straddle = [t for t in tris if m2_span(t) > 180.0]
    # seven interior points, and one in an element whose M2 phases wrap
    for k, t in enumerate(rng.sample(tris, 7)):
        positions.append(inside_point(t, snap=(k == 4)))
    positions.insert(3, inside_point(rng.choice(straddle)))

    def midpoint(e):
        a, b = sorted(e)
        return tuple(text_coord((float(pts[a][k]) + float(pts[b][k])) / 2.0, 7) for k in (0, 1))

    for e in chosen_edges:
        positions.append(midpoint(e))
    for g in chosen_nodes:
        positions.append(text[g])

    outside = [('-68.97350', '41.42170'),     # offshore, east of the open boundary
               ('-69.95210', '41.30840'),     # on land, west of the coast
               ('-69.38000', '41.30000')]     # inside the island
    # a hair outside the open boundary: the index is small, and S - |L| cancels
    east = sorted(sorted(e) for e, n in use.items() if n == 1 and all(g[0] == mesh.nx for g in e))
    a, b = rng.choice(east[len(east) // 4: 3 * len(east) // 4])
    mx = (float(pts[a][0]) + float(pts[b][0])) / 2.0 + 1.5e-5
    my = (float(pts[a][1]) + float(pts[b][1])) / 2.0
    outside.append((text_coord(mx, 7), text_coord(my, 7)))
    for p in outside:
        assert not inside_any((stored(p[0]), stored(p[1])), geo), p
    # mix the outside positions in among the others
    positions.insert(2, outside[0])
    positions.insert(9, outside[1])
    positions.insert(12, outside[3])
    positions.append(outside[2])
    for p in positions:
        assert -70.5 < float(p[0]) < -68.5 and 40.5 < float(p[1]) < 42.5

    def depth(g):
        x, y = float(pts[g][0]), float(pts[g][1])
        u, v = x + 70.0, y - 41.0
        return 3.0 + 70.0 * u ** 1.3 + 12.0 * math.exp(-((v - 0.55) / 0.05) ** 2)

    grd = ['BAY AND ESTUARY DEMO MESH, 1/32 DEGREE GRID', '%d %d' % (len(tris), len(order))]
    for g in order:
        grd.append('%d %s %s %.1f' % (number[g], text[g][0], text[g][1], depth(g)))
    for k, t in enumerate(tris):
        grd.append('%d 3 %d %d %d' % ((k + 1,) + tuple(number[g] for g in t)))

    tdb = ['%d' % len(CONSTITUENTS)]
    for c in CONSTITUENTS:
        tdb.append(constituent_line(*c))
    tdb.append('%d' % len(order))
    for g in order:
        fields = demo_fields(float(pts[g][0]), float(pts[g][1]))
        for q in range(3):
            head = '%6d' % number[g] if q == 0 else ' ' * 6
            tdb.append(head + ''.join(' %7.4f %6.2f' % fields[k][q] for k in range(len(fields))))

    tin = ['%d' % len(positions)] + ['%s %s' % p for p in positions]
    notes = {
        'nodes': len(order), 'elements': len(tris), 'positions': len(positions),
        'edges': [midpoint(e) for e in chosen_edges], 'on_nodes': [text[g] for g in chosen_nodes],
        'outside': outside,
    }
    return tin, grd, tdb, notes


# ---------------------------------------------------------------- small cases

def build_small(seed, nhc=None):
    rng = random.Random(seed)
    h = 1.0 / 16.0
    nx, ny = rng.randint(3, 6), rng.randint(3, 5)
    lon0 = -69.5 - rng.randint(0, 6) * h
    lat0 = 41.25 + rng.randint(0, 6) * h
    mesh = Mesh(nx, ny, lon0, lat0, h)
    mesh.split_cells(rng, lambda x, y: True, random_diagonals=True)
    for _ in range(rng.randint(0, 2)):            # bite a triangle or two off the rim
        use = mesh.edge_use()
        rim = [t for t in mesh.tris
               if any(use[frozenset(e)] == 1 for e in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])))]
        mesh.tris.remove(rng.choice(rim))
        mesh.keep_largest_component()
    twists = []

    def twist(name, p=0.5):
        on = rng.random() < p
        if on:
            twists.append(name)
        return on

    order = mesh.nodes()
    unit = Fraction(1, 256)                        # coordinates stay exact in binary
    pts = {}
    for g in order:
        x = Fraction(lon0) + Fraction(h) * g[0] + unit * rng.randint(-3, 3)
        y = Fraction(lat0) + Fraction(h) * g[1] + unit * rng.randint(-3, 3)
        pts[g] = (x, y)
    text = {g: (text_coord(float(pts[g][0]), 8), text_coord(float(pts[g][1]), 8)) for g in order}
    number = {g: k + 1 for k, g in enumerate(order)}

    tris = []
    for t in mesh.tris:
        r = rng.randrange(3)
        tris.append(t[r:] + t[:r])
        assert twice_area(*(pts[g] for g in t)) > Fraction(15, 100) * Fraction(h) ** 2
    rng.shuffle(tris)
    clockwise = set()
    if twist('clockwise'):
        clockwise = set(rng.sample(range(len(tris)), rng.randint(1, 3)))
    for k in clockwise:
        t = tris[k]
        tris[k] = (t[0], t[2], t[1])

    # positions
    positions = []

    def inside_point(t):
        p = [pts[g] for g in t]
        w = [rng.uniform(0.1, 1.0) for _ in range(3)]
        s = sum(w)
        x = sum(float(q[0]) * wk for q, wk in zip(p, w)) / s
        y = sum(float(q[1]) * wk for q, wk in zip(p, w)) / s
        return text_coord(x, 5), text_coord(y, 5)

    use = mesh.edge_use()
    inner_edges = sorted((sorted(e) for e, n in use.items() if n == 2))
    outer_edges = sorted((sorted(e) for e, n in use.items() if n == 1))
    for _ in range(rng.randint(1, 3)):
        positions.append(inside_point(rng.choice(tris)))
    positions.append(text[rng.choice(order)])
    a, b = rng.choice(inner_edges)
    positions.append((text_coord(float((pts[a][0] + pts[b][0]) / 2), 9),
                      text_coord(float((pts[a][1] + pts[b][1]) / 2), 9)))
    if twist('near-edge', 0.4):
        # a hair's breadth off an interior edge: which side wins is decided by rounding
        a, b = rng.choice(inner_edges)
        nx_, ny_ = pts[b][1] - pts[a][1], pts[a][0] - pts[b][0]
        eps = rng.choice((-2e-7, -5e-8, 5e-8, 2e-7)) / math.hypot(float(nx_), float(ny_))
        positions.append((text_coord(float((pts[a][0] + pts[b][0]) / 2) + eps * float(nx_), 9),
                          text_coord(float((pts[a][1] + pts[b][1]) / 2) + eps * float(ny_), 9)))
    if twist('barely-outside', 0.4):
        # past a rim edge by a few units in the last place of the coordinates
        a, b = rng.choice(outer_edges)
        tri = next(t for t in tris if a in t and b in t)
        c = next(g for g in tri if g not in (a, b))
        mx, my = (pts[a][0] + pts[b][0]) / 2, (pts[a][1] + pts[b][1]) / 2
        dx, dy = float(mx - pts[c][0]), float(my - pts[c][1])
        f = rng.uniform(2e-5, 3e-4) / math.hypot(dx, dy)
        positions.append((text_coord(float(mx) + dx * f, 9), text_coord(float(my) + dy * f, 9)))
    if twist('boundary-edge'):
        a, b = rng.choice(outer_edges)
        positions.append((text_coord(float((pts[a][0] + pts[b][0]) / 2), 9),
                          text_coord(float((pts[a][1] + pts[b][1]) / 2), 9)))
    if twist('just-outside'):
        a, b = rng.choice(outer_edges)
        tri = next(t for t in tris if a in t and b in t)
        c = next(g for g in tri if g not in (a, b))
        mx, my = (pts[a][0] + pts[b][0]) / 2, (pts[a][1] + pts[b][1]) / 2
        dx, dy = mx - pts[c][0], my - pts[c][1]
        step = Fraction(1, 64)                     # about 1/64 of the way again, outward
        positions.append((text_coord(float(mx + dx * step), 9), text_coord(float(my + dy * step), 9)))
    for _ in range(rng.randint(1, 2)):
        ang = rng.uniform(0.0, 2.0 * math.pi)
        cx, cy = lon0 + nx * h / 2.0, lat0 + ny * h / 2.0
        r = max(nx, ny) * h * rng.uniform(0.8, 1.5)
        positions.append((text_coord(cx + r * math.cos(ang), 4), text_coord(cy + r * math.sin(ang), 4)))
    rng.shuffle(positions)
    if twist('duplicate-position', 0.3):
        positions.append(positions[0])

    # database
    if nhc is None:
        nhc = rng.randint(1, 4)
    cons = rng.sample(CONSTITUENTS, min(nhc, len(CONSTITUENTS)))
    span_x, span_y = nx * h, ny * h

    def field():
        return (rng.uniform(0.05, 1.5), rng.uniform(-0.3, 0.3), rng.uniform(-0.3, 0.3),
                rng.uniform(0.0, 360.0), rng.uniform(-150.0, 150.0), rng.uniform(-150.0, 150.0))

    fields = [[field() for _ in range(3)] for _ in cons]
    zero_k = rng.randrange(len(cons)) if cons and twist('zero-amplitude', 0.3) else None
    wild = twist('phases-beyond-0-360', 0.4)

    def value(f, g, k, q):
        u = float(pts[g][0] - Fraction(lon0)) / span_x
        v = float(pts[g][1] - Fraction(lat0)) / span_y
        amp = max(0.0, f[0] * (1.0 + f[1] * u + f[2] * v))
        if zero_k == k and q == 0:
            amp = 0.0
        pha = (f[3] + f[4] * u + f[5] * v) % 360.0
        if wild and rng.random() < 0.3:
            pha += rng.choice((-360.0, 360.0))
        return amp, pha

    # mesh file
    depth = twist('depth')
    node_lines = []
    for g in order:
        extra = ' %.1f' % rng.uniform(2.0, 40.0) if depth else ''
        node_lines.append('%d %s %s%s' % (number[g], text[g][0], text[g][1], extra))
    if twist('shuffled-nodes'):
        rng.shuffle(node_lines)
    if twist('duplicate-node-line', 0.3):
        # a wrong line for some node ahead of all the others: the later line counts
        g = rng.choice(order)
        node_lines.insert(0, '%d %s %s' % (number[g], text_coord(lon0 - 1.0, 4), text_coord(lat0 - 1.0, 4)))
    sep = ', ' if twist('commas', 0.3) else ' '
    elem_lines = [sep.join(['%d' % (k + 1), '3'] + ['%d' % number[g] for g in t]) for k, t in enumerate(tris)]
    if twist('element-extra-columns', 0.4):
        elem_lines = [ln + rng.choice(['', ' 0', '  7 coast', ' 1.5']) for ln in elem_lines]
    if twist('shuffled-elements'):
        rng.shuffle(elem_lines)
    grd = ['SMALL CASE %d' % seed, '%d %d' % (len(tris), len(node_lines))]
    grd += node_lines + elem_lines
    if twist('trailing-lines', 0.3):
        grd += ['', 'these lines are never read', '1 2 3']

    tdb = ['%d%s' % (len(cons), '   constituents' if twist('count-words', 0.3) else '')]
    short = twist('short-constituent-line', 0.4)
    for c in cons:
        tdb.append(constituent_line(*c, strip=short))
    tdb.append('%d' % len(order))
    tab = twist('tabs', 0.2)
    for g in order:
        for q in range(3):
            vals = [value(fields[k][q], g, k, q) for k in range(len(cons))]
            body = ''.join(' %.4f %.3f' % av for av in vals)
            head = '%d' % number[g] if q == 0 else ''
            line = head + body if q == 0 else body.lstrip()
            if tab:
                line = line.replace(' ', '\t', 1)
            tdb.append(line)

    first = '%d' % len(positions)
    if twist('count-line-words', 0.3):
        first += '  positions follow'
    tin = [first]
    split = twist('latitude-on-next-line', 0.3)
    labels = twist('position-labels', 0.3)
    for k, p in enumerate(positions):
        if split and k == 0:
            tin += [p[0], p[1]]
        elif labels:
            tin.append('%s %s   station %d' % (p[0], p[1], k + 1))
        else:
            tin.append('%s %s' % p)
    crlf = twist('crlf-positions', 0.2)
    grd[0] += ': ' + ' '.join(twists)     # the title is never read: it documents the case
    notes = {'nodes': len(order), 'elements': len(tris), 'positions': len(positions),
             'twists': twists, 'crlf': crlf}
    for p in positions:
        assert -71.0 < float(p[0]) < -68.0 and 40.0 < float(p[1]) < 43.0
    return tin, grd, tdb, notes


def write_lines(path, lines, crlf=False):
    end = '\r\n' if crlf else '\n'
    with open(path, 'w', newline='') as fh:
        fh.write(''.join(ln + end for ln in lines))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--out', default=here, help='folder to write into (default: %(default)s)')
    ap.add_argument('--size', choices=('demo', 'small'), default='demo')
    ap.add_argument('--seed', type=int, default=None,
                    help='random seed (default: 2024 for demo, 1 for small)')
    ap.add_argument('--nhc', type=int, default=None,
                    help='small cases only: number of constituents (0 to 5)')
    ap.add_argument('--verbose', action='store_true', help='describe the case on stdout')
    args = ap.parse_args()
    if args.size == 'demo':
        seed = 2024 if args.seed is None else args.seed
        tin, grd, tdb, notes = build_demo(seed)
        crlf = False
    else:
        seed = 1 if args.seed is None else args.seed
        tin, grd, tdb, notes = build_small(seed, args.nhc)
        crlf = notes['crlf']
    os.makedirs(args.out, exist_ok=True)
    write_lines(os.path.join(args.out, 'tides.in'), tin, crlf)
    write_lines(os.path.join(args.out, 'coastdata.grd'), grd)
    write_lines(os.path.join(args.out, 'coastdata.tdb'), tdb)
    if args.verbose:
        for key, val in notes.items():
            print('%s: %s' % (key, val))


if __name__ == '__main__':
    main()
