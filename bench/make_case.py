#!/usr/bin/python3
"""Writes a realistic benchmark case for tides_coastdata into OUT_DIR: tides.in, coastdata.grd
and coastdata.tdb. The mesh covers a bay with a rough mainland coast, seven islands and a
circular open boundary offshore, meshed with graded triangles (small at the shores, 150 times
larger far out), numbered as an advancing-front generator would number them; the database
holds eleven constituents of an analytic tide whose phases wrap through 360 degrees; about 3
in 100 positions lie outside the mesh (on land, in islands, beyond the open boundary) and 1 in
100 repeats another. Everything follows from the seed; the mesh size sets the resolution of
one and the same geography. See bench/README.md.

Needs numpy and scipy (Debian: python3-numpy python3-scipy).

usage: make_case.py OUT_DIR [--elements N] [--positions N] [--seed S] [--shift360]
                            [--shifted-copy DIR]
"""
import argparse
import os
import sys
import time

import numpy as np

sys.dont_write_bytecode = True           # keeps the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from casegen import fields, mesh, positions, writer  # noqa: E402


def choose_resolution(seed, elements):
    """The shore size h0 for about `elements` elements. The count goes as h0^-2.1, and a
    triangulation of n nodes, r of them on its rim, has about 2n - r triangles, so two
    corrections on the node cloud alone (no triangulation) land within a few per cent."""
    h0 = 1e-3 * (278000.0 / elements) ** (1 / 2.1)
    for _ in range(3):
        cloud = mesh.node_cloud(seed, h0)
        estimate = 2 * len(cloud[2]) - cloud[3]
        if abs(estimate / elements - 1.0) < 0.02:
            break
        h0 *= (estimate / elements) ** (1 / 2.1)
    return h0, cloud


def tool_area(nodes32, elems):
    """The doubled signed area exactly as the tool computes it, in 32-bit floats."""
    x, y = nodes32[:, 0], nodes32[:, 1]
    x1, x2, x3 = x[elems[:, 0]], x[elems[:, 1]], x[elems[:, 2]]
    y1, y2, y3 = y[elems[:, 0]], y[elems[:, 1]], y[elems[:, 2]]
    return (x1 - x3) * (y2 - y3) - (x3 - x2) * (y3 - y1)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("out")
    ap.add_argument("--elements", type=int, default=800000, help="about this many elements")
    ap.add_argument("--positions", type=int, default=400000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--shift360", action="store_true", help="every position +360 degrees in longitude")
    ap.add_argument("--shifted-copy", metavar="DIR",
                    help="also write the +360 variant into DIR (mesh and database linked)")
    args = ap.parse_args()
    start = time.time()

    h0, (geo, field, pts, _) = choose_resolution(args.seed, args.elements)
    t, keep, tri = mesh.triangulate(geo, pts)
    if abs(keep.sum() / args.elements - 1.0) > 0.03:   # small meshes lose more at the rim
        h0 *= (keep.sum() / args.elements) ** (1 / 2.1)
        geo, field, pts, _ = mesh.node_cloud(args.seed, h0)
        t, keep, tri = mesh.triangulate(geo, pts)
    rng = np.random.default_rng([args.seed, 4])
    nodes, elems = mesh.number_as_generated(pts, t[keep], field, rng)
    node_units = np.round(nodes * 1e6).astype(np.int64)
    units, dec, outside, n_dup = positions.make_positions(args.positions, nodes, elems - 1, geo, tri, keep, args.seed)

    d = field.distance(nodes)
    tides = fields.tide(nodes[:, 0], nodes[:, 1], d)
    depth = 1.5 + 160.0 * (1.0 - np.exp(-d / 0.4))

    os.makedirs(args.out, exist_ok=True)
    title = "BAY WITH ISLANDS, SEED %d, %d ELEMENTS, SHORE SIZE %.6f DEG" % (args.seed, len(elems), h0)
    writer.write_mesh(os.path.join(args.out, "coastdata.grd"), title, node_units, depth, elems)
    writer.write_database(os.path.join(args.out, "coastdata.tdb"), tides)
    writer.write_positions(os.path.join(args.out, "tides.in"), units, dec, 360 if args.shift360 else 0)
    if args.shifted_copy:
        os.makedirs(args.shifted_copy, exist_ok=True)
        for name in ("coastdata.grd", "coastdata.tdb"):
            writer.link_or_copy(os.path.join(args.out, name), os.path.join(args.shifted_copy, name))
        writer.write_positions(os.path.join(args.shifted_copy, "tides.in"), units, dec, 0 if args.shift360 else 360)

    n32 = (node_units / 1e6).astype(np.float32)          # exact: 6-decimal text never lands
    area32 = tool_area(n32, elems - 1)                    # on a float32 rounding tie
    size = np.sqrt(mesh.twice_area(nodes, elems - 1))
    distinct = len(np.unique(np.column_stack([units, dec]), axis=0))
    print("%s: %d nodes, %d elements, %d positions (%d outside, %d repeats, %d distinct); shore size"
          " %.6f deg, element sizes %.2e..%.2e (x%.0f); clockwise or flat in float32: %d; %.1f s"
          % (args.out, len(nodes), len(elems), len(units), int(outside.sum()), n_dup, distinct, h0,
             size.min(), size.max(), size.max() / size.min(), int((area32 <= 0).sum()), time.time() - start))
    if (area32 <= 0).any():
        sys.exit("make_case.py: some element is not counter-clockwise as the tool reads it")


if __name__ == "__main__":
    main()
