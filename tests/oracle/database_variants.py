#!/usr/bin/python3
"""Writes variants of one case's coastdata.tdb that each aim at one way a database read once
can part from a database read anew for every position: a passed-over block of four lines, a
loaded block whose record runs over two lines, a blank line between blocks, a bad token in
a block, the file cut short in a block, values separated by commas or repeated with a count,
line ends of CR LF, no line end after the last record, and a bad constituent line.

usage: database_variants.py CASE_DIR OUTDIR  -> OUTDIR/NAME/{tides.in,coastdata.grd,coastdata.tdb}
"""

import os
import shutil
import sys


def blocks_start(lines):
    return int(lines[0].split()[0]) + 2


def block_line(lines, node, record):
    return blocks_start(lines) + 3 * (node - 1) + record


def variants(lines):
    n = (len(lines) - blocks_start(lines)) // 3
    mid = max(2, n // 2)

    def edit(fn):
        copy = list(lines)
        fn(copy)
        return copy

    def split_record(copy, node):
        i = block_line(copy, node, 0)
        words = copy[i].split()
        copy[i:i + 1] = [' '.join(words[:2]), ' '.join(words[2:])]

    yield 'four-line-block', edit(lambda c: c.insert(block_line(c, mid, 2) + 1, 'stray line'))
    yield 'record-over-two-lines', edit(lambda c: split_record(c, mid))
    yield 'last-record-over-two-lines', edit(lambda c: split_record(c, n))
    yield 'blank-line-between-blocks', edit(lambda c: c.insert(block_line(c, mid, 0), ''))
    yield 'bad-token', edit(lambda c: c.__setitem__(block_line(c, mid, 1), '1.2.3 ' + c[block_line(c, mid, 1)]))
    yield 'cut-in-a-block', lines[:block_line(lines, mid, 1)]
    yield 'commas', [l.replace('\t', ' , ').replace(' ', ',') if i >= blocks_start(lines) else l
                     for i, l in enumerate(lines)]
    yield 'repeat-count', edit(lambda c: c.__setitem__(block_line(c, mid, 2), '4*0.25'))
    yield 'extra-values', [l + ' 9 9 9' if i >= blocks_start(lines) else l for i, l in enumerate(lines)]
    yield 'bad-constituent-line', edit(lambda c: c.__setitem__(1, c[1][:25] + 'x' + c[1][26:]))


def main():
    src, out = sys.argv[1], sys.argv[2]
    with open(os.path.join(src, 'coastdata.tdb'), newline='') as fh:
        lines = fh.read().split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    cases = list(variants(lines))
    cases.append(('crlf', None))
    cases.append(('no-final-line-end', None))
    for name, text in cases:
        d = os.path.join(out, name)
        os.makedirs(d, exist_ok=True)
        for f in ('tides.in', 'coastdata.grd'):
            shutil.copy(os.path.join(src, f), d)
        with open(os.path.join(d, 'coastdata.tdb'), 'w', newline='') as fh:
            if name == 'crlf':
                fh.write('\r\n'.join(lines) + '\r\n')
            elif name == 'no-final-line-end':
                fh.write('\n'.join(lines))
            else:
                fh.write('\n'.join(text) + '\n')
        print(name)


if __name__ == '__main__':
    main()
