#!/usr/bin/python3
"""Writes a full-capacity run directory for timing tools/plot_run.py: a regular grid mesh of
2 x nx x ny counter-clockwise triangles (coastdata.grd), npos random positions (tides.in, one
in fifty west of the grid), and tides.out and tides.dia laid out as the tool writes them, with
made-up smooth values, so that the picture's time is measured on its own, without the tool's
run and its database; the picture needs only the tool's file layouts. (bench/make_case.py
writes a realistic case for the tool itself.)

usage: plot_case.py OUT_DIR [NX NY NPOS NHC]   (default 632 632 400000 2: 798848 elements)
"""
import os
import sys

import numpy as np


def fortran_e(values, width=12, digits=5):
    """Ew.d as the tool writes it: 0.ddddd E+xx, right-aligned."""
    out = []
    for v in values:
        if v == 0:
            body = '0.' + '0' * digits + 'E+00'
        else:
            mant, ex = ('%.*e' % (digits - 1, abs(v))).split('e')
            e = int(ex) + 1
            body = '0.%sE%s%02d' % (mant.replace('.', ''), '+' if e >= 0 else '-', abs(e))
        out.append((('-' if v < 0 else '') + body).rjust(width))
    return out


def main():
    out = sys.argv[1]
    nx, ny, npos, nhc = (int(a) for a in sys.argv[2:6]) if len(sys.argv) > 2 else (632, 632, 400000, 2)
    os.makedirs(out, exist_ok=True)
    x0, y0, d = -70.0, 41.0, 1.0 / 256
    rng = np.random.default_rng(7)

    with open(os.path.join(out, 'coastdata.grd'), 'w') as grd:
        grd.write('PLOT BENCHMARK GRID %d X %d\n%d %d\n' % (nx, ny, 2 * nx * ny, (nx + 1) * (ny + 1)))
        j, i = np.divmod(np.arange((nx + 1) * (ny + 1)), nx + 1)
        grd.write(''.join('%d %.6f %.6f\n' % t for t in zip(j * (nx + 1) + i + 1, x0 + i * d, y0 + j * d)))
        cj, ci = np.divmod(np.arange(nx * ny), nx)
        a = cj * (nx + 1) + ci + 1
        b, c, e = a + 1, a + nx + 2, a + nx + 1
        tri = np.empty((2 * nx * ny, 3), dtype=np.int64)
        tri[0::2], tri[1::2] = np.column_stack([a, b, c]), np.column_stack([a, c, e])
        grd.write(''.join('%d 3 %d %d %d\n' % (k + 1, *t) for k, t in enumerate(tri.tolist())))

    x = x0 + nx * d * rng.random(npos)
    y = y0 + ny * d * rng.random(npos)
    outside = np.arange(npos) % 50 == 49
    x[outside] = x0 - 0.1 * rng.random(outside.sum())
    x, y = x.astype(np.float32), y.astype(np.float32)
    with open(os.path.join(out, 'tides.in'), 'w') as pin:
        pin.write('%d\n' % npos)
        pin.write(''.join('%.6f %.6f\n' % t for t in zip(x.tolist(), y.tolist())))

    names = ['M2', 'S2', 'N2', 'K1', 'O1', 'K2', 'P1', 'Q1', 'M4', 'MS4', 'MN4']
    with open(os.path.join(out, 'tides.out'), 'w') as tout:
        tout.write('\n\n        Constituent             Elevation                East Velocity'
                   '            North Velocity\n'
                   '           Name/              Amplitude     Phase      Amplitude     Phase'
                   '      Amplitude     Phase\n'
                   '     Lon          Lat            (m)        (deg)         (m/s)      (deg)'
                   '         (m/s)      (deg)\n\n')
        coords = ['%12.6f  %11.6f  ' % t for t in zip(x.tolist(), y.tolist())]
        for k in range(nhc):
            tout.write('\n\n %-10s\n\n' % names[k % len(names)])
            cols = []
            for q in range(3):
                amp = 0.5 + 0.3 * np.sin(4.0 * (x - x0) + k + q) * np.cos(3.0 * (y - y0))
                pha = (40.0 * k + 150.0 * (x - x0) + 90.0 * (y - y0) + 60 * q) % 360.0
                cols += [fortran_e(amp.tolist()), ['%8.3f' % p for p in pha.tolist()]]
            tout.write(''.join('%s%s  %s   %s  %s   %s  %s\n' % row
                               for row in zip(coords, *cols)))

    with open(os.path.join(out, 'tides.dia'), 'w') as dia:
        dia.write(''.join('\n\n OUTPUT WILL BE GENERATED FOR THE POSITION: \n     %11.6f E LONGITUDE ,'
                          ' %11.6f N LATITUDE\n\n\n' % t for t in zip(x.tolist(), y.tolist())))
        warning = ('\n\n\n WARNING -  SPECIFIED LOCATION DOES NOT LIE WITHIN ANY ELEMENT IN THE DOMAIN.\n'
                   ' CHECK THE LONGITUDE AND LATITUDE FOR THIS LOCATION PROGRAM WILL ESTIMATE NEAREST'
                   ' ELEMENT\n THE PROXIMITY INDEX FOR THIS LOCATION EQUALS    0.100000E+01\n')
        report = (' SPECIFIED LOCATION WAS FOUND IN ELEMENT        1\n'
                  '      WHICH IS MADE UP OF NODES        1       2     %5d\n\n\n' % (nx + 2))
        dia.write(''.join((warning if o else '') + report for o in outside.tolist()))


if __name__ == '__main__':
    main()
