#!/usr/bin/python3
"""The Python module's constants for every position of a case against the tool's own
locate-and-interpolate time on the same case (bench/locate_interpolate): the same positions
(those of tides.in, as the tool reads them), all usable cores, best and median of ROUNDS calls
after the model is opened once; under `taskset -c 0` both run on one core. That the values are
the tool's is the tests' concern (tests/python/test_exactness.py). See bench/README.md, "The
Python module".

usage: python_bench.py CASE_DIR LOCATE_INTERPOLATE_BINARY [ROUNDS]
with PYTHONPATH naming the built module (build/python).
"""
import os
import statistics
import subprocess
import sys
import time

import numpy as np

import tides_coastdata as tc


def positions(case):
    with open(os.path.join(case, "tides.in")) as f:
        count = int(f.readline().split()[0])
        xy = np.loadtxt(f, max_rows=count, usecols=(0, 1), dtype=np.float64)
    return xy[:, 0], xy[:, 1]


def main():
    case, binary = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    tool = subprocess.run([binary, case, str(rounds)], check=True, capture_output=True, text=True).stdout.strip()
    print("tool locate-and-interpolate:", tool)
    start = time.perf_counter()
    model = tc.open(case)
    print("open: %.3f s (%s)" % (time.perf_counter() - start, model))
    lon, lat = positions(case)
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        r = model.constants(lon, lat)
        times.append(time.perf_counter() - start)
    best, median = min(times), statistics.median(times)
    print("module constants, %d positions: best %.4f s, median %.4f s" % (len(lon), best, median))
    tool_best = float(tool.split("best ")[1].split(" s")[0])
    tool_median = float(tool.split("median ")[1].split(" s")[0])
    print("module / tool: best %.2f, median %.2f" % (best / tool_best, median / tool_median))
    del r


if __name__ == "__main__":
    main()
