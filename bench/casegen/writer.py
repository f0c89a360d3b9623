"""Writes the three input files of a case the way a model writes them: node coordinates with
6 decimals and a depth column, elements as "number 3 n1 n2 n3"; the constituent lines in their
fixed columns (E21.10, F11.7, F13.8, two blanks, A10); node blocks of exactly three lines
(' %7.4f %6.2f' pairs, the node number in six columns on the first line); positions with 5 or
6 decimals. Coordinates arrive as integers in units of their last decimal, so the text is
exact and a shift by 360 degrees is integer arithmetic. Relies on numpy only.
"""
import os

import numpy as np

from . import fields


def fixed(units, dec):
    """Integer `units` of 10^-dec as decimal text with exactly dec decimals."""
    scale = 10 ** dec
    a = abs(units)
    return "%s%d.%0*d" % ("-" if units < 0 else "", a // scale, dec, a % scale)


def e_format(v, w, d):
    """Ew.d: 0.ddddE+xx, right-justified."""
    mant, ex = ("%.*e" % (d - 1, abs(v))).split("e")
    e = int(ex) + 1
    body = "0.%sE%s%02d" % (mant.replace(".", ""), "+" if e >= 0 else "-", abs(e))
    return (("-" if v < 0 else "") + body).rjust(w)


def constituent_line(name, speed, nfact, eqarg):
    return e_format(fields.frequency(speed), 21, 10) + "%11.7f" % nfact + "%13.8f" % eqarg + "  " + name.ljust(10)


def write_mesh(path, title, node_units, depth, elems):
    with open(path, "w") as f:
        f.write("%s\n%d %d\n" % (title, len(elems), len(node_units)))
        lines = ["%d %s %s %.1f\n" % (k + 1, fixed(x, 6), fixed(y, 6), h)
                 for k, (x, y, h) in enumerate(zip(node_units[:, 0].tolist(), node_units[:, 1].tolist(), depth.tolist()))]
        f.write("".join(lines))
        f.write("".join("%d 3 %d %d %d\n" % (k + 1, a, b, c) for k, (a, b, c) in enumerate(elems.tolist())))


def int_columns(v, width):
    """Non-negative integers as right-aligned text of `width` bytes each (numpy uint8 rows)."""
    if len(v) and v.max() >= 10 ** width:
        raise ValueError("a value does not fit in %d columns" % width)
    out = np.full((len(v), width), ord(" "), dtype=np.uint8)
    for j in range(width):
        show = (v >= 10 ** j) | (j == 0)
        out[:, width - 1 - j] = np.where(show, ord("0") + (v // 10 ** j) % 10, ord(" "))
    return out


def fixed_columns(v, width, dec):
    """Non-negative integers in units of 10^-dec as Fw.d text (numpy uint8 rows)."""
    whole = int_columns(v // 10 ** dec, width - 1 - dec)
    frac = int_columns(v % 10 ** dec + 10 ** dec, dec + 1)[:, 1:]      # keeps leading zeros
    return np.hstack([whole, np.full((len(v), 1), ord("."), dtype=np.uint8), frac])


def write_database(path, tides):
    """The node blocks are built as one byte array: every line has the same width, so this
    is exact text without a formatting call per number. Phases are reduced to [0, 360) after
    rounding to the 2 decimals written, so that 359.996 is written 0.00, not 360.00."""
    n, nhc = tides[0].shape[1], len(tides)
    blank = np.full((n, 1), ord(" "), dtype=np.uint8)
    lines = []
    for q in range(3):
        cols = [int_columns(np.arange(1, n + 1), 6) if q == 0 else np.repeat(blank, 6, axis=1)]
        for t in tides:
            amp = np.rint(t[2 * q] * 1e4).astype(np.int64)
            pha = np.rint(np.mod(t[2 * q + 1], 360.0) * 100.0).astype(np.int64) % 36000
            cols += [blank, fixed_columns(amp, 7, 4), blank, fixed_columns(pha, 6, 2)]
        cols.append(np.full((n, 1), ord("\n"), dtype=np.uint8))
        lines.append(np.hstack(cols))
    with open(path, "wb") as f:
        head = ["%d" % nhc] + [constituent_line(*c[:4]) for c in fields.CONSTITUENTS] + ["%d" % n]
        f.write(("\n".join(head) + "\n").encode())
        f.write(np.stack(lines, axis=1).tobytes())


def write_positions(path, units, dec, shift_degrees=0):
    lines = ["%d\n" % len(units)]
    for (x, y), d in zip(units.tolist(), dec.tolist()):
        lines.append("%s %s\n" % (fixed(x + shift_degrees * 10 ** d, d), fixed(y, d)))
    with open(path, "w") as f:
        f.write("".join(lines))


def link_or_copy(src, dst):
    if os.path.lexists(dst):
        os.remove(dst)
    try:
        os.link(src, dst)
    except OSError:
        import shutil
        shutil.copyfile(src, dst)
