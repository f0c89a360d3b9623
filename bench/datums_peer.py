#!/usr/bin/python3
"""A plain vectorised numpy scan of the tidal datums, the peer of datums_bench: the same eleven
constituents, the same 19 years (1983-2001) sampled every hour, node factors and arguments held
fixed (a speed peer, not an accurate one), positions in chunks. Per chunk: the elevation as one
matrix product of the (f cos, f sin) frame with the positions' components, high and low waters
as the samples where the sampled slope changes sign (no refinement), and the means of those.
Prints the time per position on one core; run it with OPENBLAS_NUM_THREADS=1 (bench/run-like
one-core figures) or without for the library's threads.

usage: OPENBLAS_NUM_THREADS=1 datums_peer.py [POSITIONS [CHUNK]]   (200, 50)
"""
import sys
import time

import numpy as np

SPEEDS = [28.9841042, 30.0, 28.4397295, 30.0821373, 15.0410686, 13.9430356, 14.9589314, 13.3986609,
          57.9682084, 58.9841042, 57.4238337]  # degrees per hour
TYPICAL = [1.05, 0.21, 0.24, 0.06, 0.14, 0.11, 0.045, 0.022, 0.035, 0.018, 0.012]
HOURS = 6940 * 24  # 1983-01-01 to 2002-01-01
TIDAL_DAY = 24.84


def main():
    npos = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    chunk = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    rng = np.random.default_rng(1)
    amp = np.array(TYPICAL) * rng.uniform(0.3, 1.7, (npos, len(SPEEDS)))
    pha = rng.uniform(0.0, 360.0, (npos, len(SPEEDS)))
    t = np.arange(HOURS + 1, dtype=float)
    start = time.perf_counter()
    arg = np.radians(np.outer(t, SPEEDS))
    frame = np.hstack([np.cos(arg), np.sin(arg)])          # (instants, 2 nhc)
    day = np.floor(t / TIDAL_DAY).astype(np.int64)
    ndays = int(HOURS // TIDAL_DAY)
    out = []
    for first in range(0, npos, chunk):
        a = amp[first:first + chunk] * np.cos(np.radians(pha[first:first + chunk]))
        b = amp[first:first + chunk] * np.sin(np.radians(pha[first:first + chunk]))
        q = frame @ np.hstack([a, b]).T                      # (instants, chunk)
        rising = np.diff(q, axis=0) > 0.0
        turn = rising[:-1] != rising[1:]                     # at sample j + 1
        for i in range(q.shape[1]):
            at = np.nonzero(turn[:, i])[0] + 1
            high = rising[at - 1, i]
            values = q[at, i]
            hv, lv = values[high], values[~high]
            hd, ld = day[at][high], day[at][~high]
            keep_h, keep_l = hd < ndays, ld < ndays
            hh = np.full(ndays, -np.inf)
            np.maximum.at(hh, hd[keep_h], hv[keep_h])
            ll = np.full(ndays, np.inf)
            np.minimum.at(ll, ld[keep_l], lv[keep_l])
            out.append((hv.max(), lv.min(), hv.mean(), lv.mean(), hh[np.isfinite(hh)].mean(),
                        ll[np.isfinite(ll)].mean()))
    seconds = time.perf_counter() - start
    print(f"numpy peer: positions {npos}, chunk {chunk}, {HOURS + 1} hourly instants, {len(SPEEDS)} constituents")
    print(f"wall {seconds:.3f} s; per position {1e3 * seconds / npos:.2f} ms; "
          f"{npos * HOURS * len(SPEEDS) / seconds:.3g} terms/s")
    print("first HAT %.4f LAT %.4f MHW %.4f MLW %.4f MHHW %.4f MLLW %.4f" % out[0])


if __name__ == "__main__":
    main()
