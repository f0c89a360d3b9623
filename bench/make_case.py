#!/usr/bin/python3
"""Writes a benchmark case for tides_coastdata: a regular grid of nx x ny cells, each split into
two counter-clockwise triangles, a database of nhc constituents and npos random positions (a
few of them outside the grid).

usage: make_case.py OUT_DIR NX NY NPOS [NHC] [SEED]
"""
import math
import os
import random
import sys


def main():
    out, nx, ny, npos = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    nhc = int(sys.argv[5]) if len(sys.argv) > 5 else 5
    rng = random.Random(int(sys.argv[6]) if len(sys.argv) > 6 else 7)
    os.makedirs(out, exist_ok=True)
    x0, y0, dx, dy = -70.0, 41.0, 1.0 / 64, 1.0 / 64

    def node(i, j):
        return j * (nx + 1) + i + 1

    with open(os.path.join(out, "coastdata.grd"), "w") as grd:
        grd.write("BENCHMARK GRID %d X %d\n" % (nx, ny))
        grd.write("%d %d\n" % (2 * nx * ny, (nx + 1) * (ny + 1)))
        for j in range(ny + 1):
            for i in range(nx + 1):
                grd.write("%d %.6f %.6f\n" % (node(i, j), x0 + i * dx, y0 + j * dy))
        e = 0
        for j in range(ny):
            for i in range(nx):
                a, b, c, d = node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)
                e += 1
                grd.write("%d 3 %d %d %d\n" % (e, a, b, c))
                e += 1
                grd.write("%d 3 %d %d %d\n" % (e, a, c, d))

    names = ["M2", "S2", "N2", "K2", "K1", "O1", "P1", "Q1", "M4", "MS4", "MN4"]
    freqs = [1.405189e-4, 1.454441e-4, 1.378797e-4, 1.458423e-4, 7.292117e-5, 6.759774e-5,
             7.252295e-5, 6.495854e-5, 2.810379e-4, 2.859630e-4, 2.783984e-4]
    with open(os.path.join(out, "coastdata.tdb"), "w") as tdb:
        tdb.write("%d\n" % nhc)
        for k in range(nhc):
            mant, exp = "%.10E" % freqs[k % len(freqs)], 0
            m, e10 = mant.split("E")
            text = "0.%s%sE%+03d" % (m[0], m[2:11], int(e10) + 1)
            tdb.write("%21s%11.7f%13.8f  %-10s\n" % (text, 1.0, 0.0, names[k % len(names)]))
        tdb.write("%d\n" % ((nx + 1) * (ny + 1)))
        for j in range(ny + 1):
            for i in range(nx + 1):
                rows = []
                for q in range(3):
                    vals = []
                    for k in range(nhc):
                        amp = 0.5 + 0.3 * math.sin(0.05 * i + k) * math.cos(0.04 * j + q)
                        pha = (30.0 * k + 2.0 * i + 1.5 * j + 90 * q) % 360.0
                        vals.append("%.4f %.2f" % (amp, pha))
                    rows.append(" ".join(vals))
                tdb.write("%d %s\n%s\n%s\n" % (node(i, j), rows[0], rows[1], rows[2]))

    with open(os.path.join(out, "tides.in"), "w") as pin:
        pin.write("%d\n" % npos)
        for p in range(npos):
            if p % 50 == 49:
                x, y = x0 - 0.1 * rng.random(), y0 + ny * dy * rng.random()
            else:
                x, y = x0 + nx * dx * rng.random(), y0 + ny * dy * rng.random()
            pin.write("%.5f %.5f\n" % (x, y))


if __name__ == "__main__":
    main()
