"""The positions of a benchmark case, as integers in units of the last decimal written (5 or 6
decimals), so that text, shifts and duplicates stay exact. About 97 in 100 lie inside the
mesh: half in elements drawn with equal chances (so they crowd the fine coastal mesh, as
stations do) and half drawn by area; each is kept only if, once read as 32-bit floats, it is
clearly inside its element. The rest are outside, a third each on land, inside islands and
beyond the open boundary, and each is kept only if it and four points 1e-4 degrees around it
are in no element: the outside warning then fires for every one of them whatever the
rounding. Finally 1 in 100 positions is overwritten by a copy of another. Relies on numpy and
on the triangulation the mesh was cut from (scipy).
"""
import numpy as np
from scipy.spatial import ConvexHull

from . import geography as gg


def f32(a):
    return np.asarray(a, dtype=np.float64).astype(np.float32).astype(np.float64)


def to_units(xy, dec):
    scale = 10.0 ** dec
    return np.round(xy * scale[:, None]).astype(np.int64)


def barycentric(p, a, b, c):
    area = (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (c[:, 0] - a[:, 0]) * (b[:, 1] - a[:, 1])

    def part(q, r, s):
        return (r[:, 0] - q[:, 0]) * (s[:, 1] - q[:, 1]) - (s[:, 0] - q[:, 0]) * (r[:, 1] - q[:, 1])

    return np.column_stack([part(p, b, c), part(a, p, c), part(a, b, p)]) / area[:, None]


def inside_positions(n, nodes, elems, rng):
    got_u, got_d = [np.zeros((0, 2), np.int64)], [np.zeros(0, np.int64)]
    node32 = f32(nodes)
    a, b, c = nodes[elems[:, 0]], nodes[elems[:, 1]], nodes[elems[:, 2]]
    area = (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (c[:, 0] - a[:, 0]) * (b[:, 1] - a[:, 1])
    cum = np.cumsum(area) / area.sum()
    while sum(len(u) for u in got_u) < n:
        m = n + 64
        by_count = rng.integers(0, len(elems), m // 2)
        by_area = np.minimum(np.searchsorted(cum, rng.random(m - m // 2)), len(elems) - 1)
        k = np.concatenate([by_count, by_area])
        r1, r2 = np.sqrt(rng.random(m)), rng.random(m)
        w = np.column_stack([1.0 - r1, r1 * (1.0 - r2), r1 * r2]) * 0.91 + 0.03
        tri = nodes[elems[k]]
        xy = np.einsum("ij,ijk->ik", w, tri)
        dec = np.where(rng.random(m) < 0.7, 5, 6)
        units = to_units(xy, dec)
        seen = f32(units / (10.0 ** dec)[:, None])
        t32 = node32[elems[k]]
        ok = barycentric(seen, t32[:, 0], t32[:, 1], t32[:, 2]).min(axis=1) > 1e-3
        got_u.append(units[ok])
        got_d.append(dec[ok])
    return np.concatenate(got_u)[:n], np.concatenate(got_d)[:n]


def outside_candidates(kind, m, geo, rng):
    if kind == 0:                                   # on land, up to 0.3 degrees inland
        y = rng.uniform(gg.YC - 1.8, gg.YC + 1.8, m)
        return np.column_stack([geo.coast_x(y) - np.exp(rng.uniform(np.log(1e-3), np.log(0.3), m)), y])
    if kind == 1:                                   # inside an island
        w = np.array([i[2] ** 2 for i in geo.islands])
        pick = rng.choice(len(geo.islands), m, p=w / w.sum())
        th = rng.uniform(-np.pi, np.pi, m)
        out = np.empty((m, 2))
        for n, isl in enumerate(geo.islands):
            s = pick == n
            r = geo.island_radius(isl, th[s]) * np.sqrt(rng.uniform(0.0, 0.81, int(s.sum())))
            out[s] = np.column_stack([isl[0] + r * np.cos(th[s]), isl[1] + r * np.sin(th[s])])
        return out
    th = rng.uniform(-1.4, 1.4, m)                  # beyond the open boundary, up to 0.4 out
    r = gg.R + np.exp(rng.uniform(np.log(1e-3), np.log(0.4), m))
    return np.column_stack([gg.XC + r * np.cos(th), gg.YC + r * np.sin(th)])


def outside_positions(counts, geo, tri, keep, rng):
    got_u, got_d = [np.zeros((0, 2), np.int64)], [np.zeros(0, np.int64)]

    hull = ConvexHull(tri.points).equations

    def in_mesh(q):
        # the point location search scans every triangle for a point off the hull, so
        # those are settled first
        out = np.zeros(len(q), dtype=bool)
        inner = np.flatnonzero((q @ hull[:, :2].T + hull[:, 2]).max(axis=1) < 1e-9)
        s = tri.find_simplex(q[inner])
        out[inner] = (s >= 0) & keep[np.maximum(s, 0)]
        return out

    for kind, n in enumerate(counts):
        have = 0
        while have < n:
            m = 2 * (n - have) + 16
            xy = outside_candidates(kind, m, geo, rng)
            dec = np.where(rng.random(m) < 0.7, 5, 6)
            units = to_units(xy, dec)
            seen = f32(units / (10.0 ** dec)[:, None])
            bad = in_mesh(seen)
            for off in ((1e-4, 0.0), (-1e-4, 0.0), (0.0, 1e-4), (0.0, -1e-4)):
                bad |= in_mesh(seen + off)
            take = np.flatnonzero(~bad)[: n - have]
            got_u.append(units[take])
            got_d.append(dec[take])
            have += len(take)
    return np.concatenate(got_u), np.concatenate(got_d)


def make_positions(npos, nodes, elems, geo, tri, keep, seed):
    """Returns (units (n, 2), decimals (n,), outside flags (n,), number of duplicates)."""
    rng = np.random.default_rng([seed, 3])
    n_out = int(round(0.03 * npos))
    thirds = [n_out // 3, n_out // 3, n_out - 2 * (n_out // 3)]
    iu, idec = inside_positions(npos - n_out, nodes, elems, rng)
    ou, odec = outside_positions(thirds, geo, tri, keep, rng)
    units, dec = np.concatenate([iu, ou]), np.concatenate([idec, odec])
    outside = np.concatenate([np.zeros(len(iu), bool), np.ones(len(ou), bool)])
    order = rng.permutation(npos)
    units, dec, outside = units[order], dec[order], outside[order]
    n_dup = int(round(0.01 * npos)) if npos > 1 else 0
    if n_dup:
        targets = rng.choice(npos, n_dup, replace=False)
        free = np.setdiff1d(np.arange(npos), targets)
        sources = free[rng.integers(0, len(free), n_dup)]
        units[targets], dec[targets], outside[targets] = units[sources], dec[sources], outside[sources]
    return units, dec, outside, n_dup
