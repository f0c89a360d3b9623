"""The graded triangle mesh of a benchmark case. Element size grows linearly with the distance
from the nearest shore (mainland or island), from h0 at the shore to 150 h0 at 1.2 degrees
out, and stays there. Nodes are the shore points, points on the open boundary and one jittered
point per leaf of a quadtree refined until each cell is no larger than the local size; the
Delaunay triangulation of them (scipy) loses the triangles that touch land, slivers on the
rim and everything not connected to the main body of water. Node coordinates are rounded to
the 6 decimals they are written with before anything is measured, so every check below is
about the mesh the tool reads. Relies on numpy and scipy.
"""
import numpy as np
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import connected_components
from scipy.spatial import Delaunay, cKDTree

from . import geography as gg

SPAN, SPAN_AT = 150.0, 1.2           # largest size / smallest, and the distance it is reached at


class SizeField:
    def __init__(self, shore, h0):
        self.tree = cKDTree(shore)
        self.h0, self.g, self.hmax = h0, (SPAN - 1.0) * h0 / SPAN_AT, SPAN * h0

    def distance(self, pts):
        return self.tree.query(pts, workers=-1)[0]

    def size(self, d):
        return np.minimum(self.h0 + self.g * d, self.hmax)

    def layers(self, d):
        """Number of element rows between the shore and distance d (integral of 1/size)."""
        dcap = SPAN_AT
        near = np.log1p(self.g * np.minimum(d, dcap) / self.h0) / self.g
        return near + np.maximum(d - dcap, 0.0) / self.hmax


def open_boundary_points(geo, field):
    th = np.linspace(0.0, 2.0 * np.pi, int(2.0 * np.pi * gg.R * 4.0 / field.h0) + 1)
    ring = np.column_stack([gg.XC + gg.R * np.cos(th), gg.YC + gg.R * np.sin(th)])
    pts = gg.resample(ring, field.size(field.distance(ring)))
    pts = pts[pts[:, 0] > geo.coast_x(pts[:, 1])]
    d = field.distance(pts)
    return pts[d > 0.6 * field.size(d)]


def interior_points(geo, field, rng):
    """One point per quadtree leaf, jittered by up to a fifth of the leaf, kept when it lies
    in water at least about half a local size from the shore and the open boundary."""
    s = 2.0 * field.hmax
    gx = np.arange(gg.XC - 1.2, gg.XC + gg.R + s, s) + s / 2
    gy = np.arange(gg.YC - gg.R, gg.YC + gg.R + s, s) + s / 2
    cells = np.array(np.meshgrid(gx, gy)).reshape(2, -1).T
    leaves = []
    while len(cells):
        d = field.distance(cells)
        reach = 0.71 * s
        rho = np.hypot(cells[:, 0] - gg.XC, cells[:, 1] - gg.YC)
        dry = (cells[:, 0] < geo.coast_x(cells[:, 1])) | geo.in_island(cells[:, 0], cells[:, 1])
        dead = ((dry & (d > reach)) | (rho - gg.R > reach))
        split = ~dead & (s > field.size(d))
        leaf = ~dead & ~split
        leaves.append(cells[leaf] + rng.uniform(-0.2, 0.2, (int(leaf.sum()), 2)) * s)
        q = s / 4.0
        c = cells[split]
        cells = np.concatenate([c + [-q, -q], c + [q, -q], c + [-q, q], c + [q, q]])
        s /= 2.0
    pts = np.concatenate(leaves)
    d = field.distance(pts)
    h = field.size(d)
    rho = np.hypot(pts[:, 0] - gg.XC, pts[:, 1] - gg.YC)
    keep = geo.is_water(pts[:, 0], pts[:, 1]) & (d > 0.55 * h) & (gg.R - rho > 0.55 * h)
    return pts[keep]


def node_cloud(seed, h0):
    """Geography, size field, all candidate nodes (rounded to 1e-6) and how many of them lie
    on the shore or the open boundary, for a given h0."""
    geo = gg.Geography(seed, h0)
    shore = gg.shore_points(geo, h0)
    field = SizeField(shore, h0)
    rng = np.random.default_rng([seed, 2])
    rim = np.concatenate([shore, open_boundary_points(geo, field)])
    pts = np.round(np.concatenate([rim, interior_points(geo, field, rng)]) * 1e6) / 1e6
    return geo, field, np.unique(pts, axis=0), len(rim)     # rounding may merge a pair


def twice_area(p, t):
    a, b, c = p[t[:, 0]], p[t[:, 1]], p[t[:, 2]]
    return (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (c[:, 0] - a[:, 0]) * (b[:, 1] - a[:, 1])


def triangulate(geo, pts):
    """Water triangles of the Delaunay triangulation, counter-clockwise, as node index triples
    into pts, with the triangulation itself (to tell later whether a point is in the mesh)."""
    tri = Delaunay(pts)
    t = tri.simplices.astype(np.int64)
    flip = twice_area(pts, t) < 0
    t[flip] = t[flip][:, [0, 2, 1]]
    probes = [pts[t].mean(axis=1)] + [(pts[t[:, i]] + pts[t[:, (i + 1) % 3]]) / 2 for i in range(3)]
    keep = np.ones(len(t), dtype=bool)
    for pr in probes:
        keep &= geo.is_water(pr[:, 0], pr[:, 1])
    # slivers on the rim go, a few rounds deep; interior ones stay (no holes in the water)
    sq = sum(np.sum((pts[t[:, i]] - pts[t[:, (i + 1) % 3]]) ** 2, axis=1) for i in range(3))
    quality = 2.0 * np.sqrt(3.0) * twice_area(pts, t) / sq
    nb = tri.neighbors
    for _ in range(4):
        kept_nb = np.where(nb >= 0, keep[np.maximum(nb, 0)], False)
        rim = keep & ~kept_nb.all(axis=1)
        bad = rim & (quality < 0.12)
        if not bad.any():
            break
        keep &= ~bad
    # the largest body of water joined through shared edges
    i = np.repeat(np.arange(len(t)), 3)
    j = nb.ravel()
    ok = (j >= 0) & keep[i] & keep[np.maximum(j, 0)]
    graph = coo_matrix((np.ones(int(ok.sum())), (i[ok], j[ok])), shape=(len(t), len(t)))
    _, label = connected_components(graph, directed=False)
    counts = np.bincount(label[keep], minlength=label.max() + 1)
    keep &= label == counts.argmax()
    return t, keep, tri


def number_as_generated(pts, t, field, rng):
    """Node and element numbers as an advancing-front generator hands them out: nodes front
    row by front row outward from the shore, south to north along each row, with a little
    disorder between neighbouring rows; each element when its last node appears, give or take
    a few. Each element starts at a random one of its three corners (still counter-clockwise).
    Returns the node coordinates in number order and the elements as 1-based node numbers."""
    used = np.unique(t)
    p = pts[used]
    local = np.searchsorted(used, t)
    row = np.floor(field.layers(field.distance(p)) + rng.uniform(0.0, 0.7, len(p)))
    order = np.lexsort((p[:, 1], row))
    number = np.empty(len(p), dtype=np.int64)
    number[order] = np.arange(1, len(p) + 1)
    e = number[local]
    key = e.max(axis=1) + rng.uniform(-3.0, 3.0, len(e))
    e = e[np.argsort(key, kind="stable")]
    shift = rng.integers(0, 3, len(e))
    e = np.take_along_axis(e, (np.arange(3)[None, :] + shift[:, None]) % 3, axis=1)
    return p[order], e
