#!/usr/bin/python3
"""Tests of tools/plot_run.py and tools/run_files.py on runs of the built tool: the bundled
example (its warned positions, its tables, the choice of constituent, the picture itself), a
small case written in every free-form way the tool accepts, and outputs that do not belong to
their inputs.
Exits 77, which CTest counts as skipped, where numpy or matplotlib is missing.

usage: plot_run_test.py TOOL_BINARY WORKDIR
"""
import os
import shutil
import subprocess
import sys
import unittest

try:
    import numpy as np
    import matplotlib  # noqa: F401 (only its presence is checked here)
except ImportError as missing:
    print('skipped: %s (Debian: python3-numpy python3-matplotlib)' % missing)
    sys.exit(77)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import plot_run  # noqa: E402
import run_files  # noqa: E402

TOOL, WORK = None, None
INPUTS = ('tides.in', 'coastdata.grd', 'coastdata.tdb')


def run_case(name, files=None):
    """A fresh directory with the example's inputs, or the given ones, after a run of the
    tool in it."""
    case = os.path.join(WORK, name)
    shutil.rmtree(case, ignore_errors=True)
    os.makedirs(case)
    for input_name in INPUTS:
        if files is None:
            shutil.copy(os.path.join(ROOT, 'examples', input_name), case)
        else:
            with open(os.path.join(case, input_name), 'wb') as f:
                f.write(files[input_name])
    done = subprocess.run([TOOL], cwd=case, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    assert done.returncode == 0, done.stderr
    return case


def replace_in(path, old, new):
    with open(path, 'rb') as f:
        text = f.read()
    assert old in text
    with open(path, 'wb') as f:
        f.write(text.replace(old, new, 1))


class ExampleRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.case = run_case('example')
        cls.result = run_files.Run(cls.case)

    def test_warned_positions_are_those_outside_the_mesh(self):
        # The example puts position 3 offshore, 10 on land, 13 a hair past the open boundary
        # and 17 inside the island.
        self.assertEqual((self.result.outside + 1).tolist(), [3, 10, 13, 17])

    def test_tables_are_read_by_their_columns(self):
        self.assertEqual(self.result.names, ['M2', 'S2', 'N2', 'K1', 'O1'])
        # Position 1 of M2 and position 17 of O1, as tides.out has them.
        np.testing.assert_array_equal(self.result.values(0)[0],
                                      [1.0543, 4.186, 0.50344, 86.661, 0.20062, 81.354])
        with open(os.path.join(self.case, 'tides.out')) as f:
            last = f.read().splitlines()[-1].split()
        np.testing.assert_array_equal(self.result.values(4)[16], [float(v) for v in last[2:]])
        self.assertEqual(self.result.positions.shape, (17, 2))
        self.assertEqual(len(self.result.triangles), 1501)

    def test_constituent_by_number_or_name_in_any_case(self):
        for choice, index in [(None, 0), ('1', 0), ('4', 3), ('K1', 3), ('k1', 3), (' o1 ', 4)]:
            self.assertEqual(self.result.constituent(choice), index, choice)
        for choice in ['0', '6', 'Z0', 'M', '']:
            with self.assertRaises(run_files.RunError, msg=choice) as refused:
                self.result.constituent(choice)
            self.assertIn('1 M2, 2 S2, 3 N2, 4 K1, 5 O1', str(refused.exception))

    def test_split_reads_give_the_mesh_of_one_read_per_line(self):
        # One node line split over two lines sends the whole mesh through the one-by-one reader.
        nodes, triangles = run_files.read_mesh(self.case)
        split = os.path.join(WORK, 'example-split')
        shutil.rmtree(split, ignore_errors=True)
        shutil.copytree(self.case, split)
        with open(os.path.join(split, 'coastdata.grd'), 'rb') as f:
            lines = f.read().split(b'\n')
        lines[2] = lines[2].replace(b' ', b'\n', 1)  # "1 -69.494288 ..." becomes "1" and the rest
        with open(os.path.join(split, 'coastdata.grd'), 'wb') as f:
            f.write(b'\n'.join(lines))
        split_nodes, split_triangles = run_files.read_mesh(split)
        np.testing.assert_array_equal(split_nodes, nodes)
        np.testing.assert_array_equal(split_triangles, triangles)

    def test_picture_shows_both_panels_and_the_warnings(self):
        output = os.path.join(WORK, 'example.png')
        self.assertEqual(plot_run.main([self.case, '-c', 'K1', '-q', 'north', '-o', output]), 0)
        with open(output, 'rb') as f:
            head = f.read(24)
        self.assertEqual(head[:8], b'\x89PNG\r\n\x1a\n')
        width, height = int.from_bytes(head[16:20], 'big'), int.from_bytes(head[20:24], 'big')
        self.assertEqual((width, height), (1600, 700))
        import matplotlib.image
        pixels = (matplotlib.image.imread(output)[:, :, :3] * 255).round().astype(np.int64)
        self.assertEqual(pixels.shape, (700, 1600, 3))
        warned = (np.abs(pixels - [0xd6, 0x27, 0x28]).sum(axis=2) <= 30)
        for half in (slice(0, 800), slice(800, 1600)):
            panel = pixels[100:600, half]
            colours = np.unique(panel.reshape(-1, 3) @ [65536, 256, 1]).size
            self.assertGreater(colours, 200)  # mesh, markers and colour bar, not a blank page
            self.assertGreater((panel.sum(axis=2) < 3 * 250).mean(), 0.05)
            self.assertGreater(warned[100:600, half].sum(), 100)  # the four warned markers

    def test_bad_choice_writes_no_picture(self):
        output = os.path.join(WORK, 'refused.png')
        self.assertEqual(plot_run.main([self.case, '-c', 'X9', '-o', output]), 1)
        self.assertFalse(os.path.exists(output))


class FreeFormRun(unittest.TestCase):
    """Inputs written every way the tool reads them: commas and tabs, CRLF, D exponents,
    repeat counts, reads split over lines, blank lines inside reads, comment columns, node
    lines out of order and given twice (the later one counts)."""

    def test_the_tool_and_the_script_read_the_same_case(self):
        files = {
            # Position 2 runs over a blank line; position 3 is a repeat count, off the mesh.
            'tides.in': b'3  positions\r\n0.75,0.25\r\n0.25\r\n\r\n0.5D0 trailing words\r\n2*1.5\r\n',
            # Node 2 and element 2 run over two lines each; node 4 comes twice.
            'coastdata.grd': (b'free-form square\n'
                              b'2,5\n'
                              b'3 2*1.0\n'
                              b'1\t0.0 0.0 9.5 depth\n'
                              b'4 7.0 7.0\n'
                              b'2 1.0\n0.0E0\n'
                              b'4 0.0,1D0\n'
                              b'1 3,1,2,3\n'
                              b'2 3 1\n3 4\n'
                              b'never read\n'),
            'coastdata.tdb': (b'1\n     0.1405189025E-03  1.0000000   0.00000000  M2\n4\n'
                              + b''.join(b'%d 1.0 %d.0\n0.5 0.0\n0.25 0.0\n' % (n, 10 * n)
                                         for n in range(1, 5))),
        }
        case = run_case('free-form', files)
        run = run_files.Run(case)
        np.testing.assert_array_equal(run.positions, [[0.75, 0.25], [0.25, 0.5], [1.5, 1.5]])
        run.values(0)  # refuses positions other than those in tides.out
        np.testing.assert_array_equal(run.nodes, [[0, 0], [1, 0], [1, 1], [0, 1]])
        np.testing.assert_array_equal(run.triangles, [[0, 1, 2], [0, 2, 3]])
        self.assertEqual((run.outside + 1).tolist(), [3])
        self.assertEqual(run.names, ['M2'])


class MismatchedOutputs(unittest.TestCase):
    """Outputs that are not those of the inputs beside them are refused, not drawn."""

    def test_refusals(self):
        cases = [
            ('tides.in', b'-69.72413 41.83863', b'-69.72413 41.83865', 'not those of tides.in'),
            ('tides.in', b'17\n', b'16\n', 'do not hold 16 positions'),
            ('tides.dia', b' SPECIFIED LOCATION WAS FOUND IN ELEMENT      287', b'', 'did not end normally'),
        ]
        for name, old, new, message in cases:
            with self.subTest(name=name, message=message):
                case = run_case('mismatch')
                replace_in(os.path.join(case, name), old, new)
                with self.assertRaises(run_files.RunError) as refused:
                    run_files.Run(case).values(0)
                self.assertIn(message, str(refused.exception))


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    TOOL, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=1)
