"""Cases for the module's tests: the bundled example, and seeded jittered grids whose positions
lie inside elements, on nodes, on edges, just outside and far outside, written as the tool reads
them (every coordinate as the shortest text of its 32-bit float, so the tool and the module take
the same floats); the tool run on a case, and its tides.out cut into each constituent's data
lines and its tides.dia into each position's element."""
import os
import re
import shutil
import subprocess

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
EXAMPLE = os.path.join(SOURCE, "examples")


def have(module):
    """Whether an optional module (pandas, xarray, dask) can be imported."""
    try:
        __import__(module)
        return True
    except ImportError:
        return False


def text(value):
    return np.format_float_positional(np.float32(value), unique=True, trim="0")


def copy_example(dest):
    for name in ("tides.in", "coastdata.grd", "coastdata.tdb"):
        shutil.copy(os.path.join(EXAMPLE, name), dest)


def write_grid_case(dest, n, positions, seed, irregular_blocks=(), wrong_node=0, constituents=("M2", "S2", "K1")):
    """An n x n jittered grid, two elements per cell; `irregular_blocks` are nodes whose block
    spreads a record over two lines (the one-pass reader leaves those to the sequential loader);
    `wrong_node` is a node whose block carries another number (the node error)."""
    rng = np.random.default_rng(seed)
    h = np.float32(0.01)
    xs = np.zeros((n, n), np.float32)
    ys = np.zeros((n, n), np.float32)
    for j in range(n):
        for i in range(n):
            jx = rng.uniform(-0.3, 0.3) if 0 < i < n - 1 else 0.0
            jy = rng.uniform(-0.3, 0.3) if 0 < j < n - 1 else 0.0
            xs[j, i] = np.float32(-70.0 + 0.01 * (i + jx))
            ys[j, i] = np.float32(40.0 + 0.01 * (j + jy))
    node = lambda i, j: j * n + i + 1
    elements = []
    for j in range(n - 1):
        for i in range(n - 1):
            a, b, c, d = node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)
            elements += [(a, b, c), (a, c, d)]
    grd = ["grid %d seed %d" % (n, seed), "%d %d" % (len(elements), n * n)]
    for j in range(n):
        for i in range(n):
            grd.append("%d %s %s" % (node(i, j), text(xs[j, i]), text(ys[j, i])))
    grd += ["%d 3 %d %d %d" % (e + 1, a, b, c) for e, (a, b, c) in enumerate(elements)]
    tdb = [str(len(constituents))]
    tdb += ["     0.1405189025E-03  1.0000000   0.00000000  %-10s" % name for name in constituents]
    tdb.append(str(n * n))
    for m in range(1, n * n + 1):
        for q in range(3):
            values = []
            for _ in constituents:
                values += [text(rng.uniform(0.0, 2.0)), text(rng.uniform(-180.0, 540.0))]
            head = [str(m + 1 if m == wrong_node else m)] if q == 0 else []
            record = " ".join(head + values)
            if m in irregular_blocks and q == 1:
                cut = record.index(" ") + 1
                record = record[:cut - 1] + "\n" + record[cut:]
            tdb.append(record)
    px, py = [], []
    flat_x, flat_y = xs.ravel(), ys.ravel()
    for p in range(positions):
        kind = p % 6
        if kind == 0:  # on a node
            k = rng.integers(n * n)
            x, y = flat_x[k], flat_y[k]
        elif kind == 1:  # on an edge: the float midpoint of two neighbours
            i, j = rng.integers(n - 1), rng.integers(n)
            x = np.float32((flat_x[node(i, j) - 1] + flat_x[node(i + 1, j) - 1]) / np.float32(2))
            y = np.float32((flat_y[node(i, j) - 1] + flat_y[node(i + 1, j) - 1]) / np.float32(2))
        elif kind == 2:  # just outside
            x = np.float32(-70.0 - 0.001 * rng.uniform(0.1, 5.0))
            y = np.float32(40.0 + 0.01 * (n - 1) * rng.uniform(0.0, 1.0))
        elif kind == 3:  # far outside
            x = np.float32(-70.0 + rng.uniform(-400.0, 400.0))
            y = np.float32(40.0 + rng.uniform(-80.0, 80.0))
        else:  # anywhere over the mesh and around it
            x = np.float32(-70.0 + 0.01 * (n - 1) * rng.uniform(-0.2, 1.2))
            y = np.float32(40.0 + 0.01 * (n - 1) * rng.uniform(-0.2, 1.2))
        px.append(np.float32(x))
        py.append(np.float32(y))
    tides_in = [str(positions)] + ["%s %s" % (text(x), text(y)) for x, y in zip(px, py)]
    for name, lines in (("coastdata.grd", grd), ("coastdata.tdb", tdb), ("tides.in", tides_in)):
        with open(os.path.join(dest, name), "w") as f:
            f.write("\n".join(lines) + "\n")
    return np.array(px, np.float32), np.array(py, np.float32)


def read_positions(case):
    """The coordinates of tides.in (a count, then longitude and latitude per line)."""
    with open(os.path.join(case, "tides.in")) as f:
        lines = f.read().split("\n")
    count = int(lines[0].split()[0])
    xy = [line.replace(",", " ").split()[:2] for line in lines[1:count + 1]]
    return (np.array([np.float32(float(a)) for a, _ in xy], np.float32),
            np.array([np.float32(float(b)) for _, b in xy], np.float32))


def run_tool(tool, case):
    return subprocess.run([tool], cwd=case, capture_output=True, text=True, timeout=60)


def data_lines(case, names, nout):
    """tides.out's data lines, by constituent."""
    with open(os.path.join(case, "tides.out")) as f:
        lines = f.read().split("\n")
    tables, at = [], 6
    for name in names:
        while lines[at].strip() != name.strip():
            at += 1
        tables.append(lines[at + 2:at + 2 + nout])
        at += 2 + nout
    return tables


def reported_elements(case):
    """The element of every position that has an element report, in order."""
    with open(os.path.join(case, "tides.dia")) as f:
        return [int(m) for m in re.findall(r"SPECIFIED LOCATION WAS FOUND IN ELEMENT +(\d+)", f.read())]


def warning_count(case):
    with open(os.path.join(case, "tides.dia")) as f:
        return f.read().count("DOES NOT LIE")
