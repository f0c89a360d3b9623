#!/usr/bin/python3
"""Tests of tools/plot_run.py and tools/run_files.py on runs of the built tool: the bundled
example (its warned positions, its tables, the choice of constituent, the picture itself), a
grid with an island and tens of thousands of positions (the colour scale from the positions
inside the mesh, --bbox, the outline and the grey outside positions in the pixels, PDF and
SVG), a small case written in every free-form way the tool accepts, and outputs that do not
belong to their inputs. The tests of mesh_outline_test.py run here too.
Exits 77, which CTest counts as skipped, where numpy or matplotlib is missing.

usage: plot_run_test.py TOOL_BINARY WORKDIR
"""
import contextlib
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
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mesh_outline_test import BoundaryEdges, ViewEdges, grid_with_hole  # noqa: E402,F401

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


def draw_quietly(arguments):
    """plot_run.py's main, its summary line and its usage messages kept off the test's log."""
    with open(os.devnull, 'w') as sink, contextlib.redirect_stdout(sink), \
            contextlib.redirect_stderr(sink):
        return plot_run.main(arguments)


def read_png(path):
    import matplotlib.image
    return (matplotlib.image.imread(path)[:, :, :3] * 255).round().astype(np.int64)


def hex_rgb(colour):
    return np.array([int(colour[i:i + 2], 16) for i in (1, 3, 5)])


def panel_rows_columns(pixels, rect):
    """The pixels of a rectangle given in fractions of the figure, from its lower left."""
    height, width = pixels.shape[:2]
    x0, y0, w, h = rect
    return (slice(round((1 - y0 - h) * height), round((1 - y0) * height)),
            slice(round(x0 * width), round((x0 + w) * width)))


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

    def test_picture_shows_the_outline_and_grey_outside_positions(self):
        output = os.path.join(WORK, 'example.png')
        self.assertEqual(draw_quietly([self.case, '-c', 'K1', '-q', 'north', '-o', output]), 0)
        pixels = read_png(output)
        inches, panels, _, _, _ = plot_run.layout(*plot_run.full_view(self.result))
        self.assertEqual(pixels.shape[:2], (int(inches[1] * plot_run.DPI),
                                            int(inches[0] * plot_run.DPI)))
        outline = np.abs(pixels - hex_rgb(plot_run.OUTLINE_COLOUR)).sum(axis=2) <= 30
        red = (pixels[:, :, 0] > 180) & (pixels[:, :, 1] < 80) & (pixels[:, :, 2] < 80)
        for rect in panels:
            panel = pixels[panel_rows_columns(pixels, rect)]
            self.assertGreater(np.unique(panel.reshape(-1, 3) @ [65536, 256, 1]).size, 100)
            self.assertGreater(outline[panel_rows_columns(pixels, rect)].sum(), 2000)
        self.assertEqual(red.sum(), 0)  # the outside positions are grey rings now

    def test_phases_across_0_360_are_drawn_together_on_their_own_span(self):
        """M2's phases run from 356 to 30 degrees: the scale is centred on them, so they lie
        side by side in the middle of the colour bar and the two ends of their range are
        drawn in clearly different colours, neither the near-white of the cyclic map's ends."""
        phase = self.result.values(0)[:, 1]
        inside = np.ones(len(phase), dtype=bool)
        inside[self.result.outside] = False
        picture = plot_run.Picture(self.result, 0, 'elevation', None)
        scale = picture.phase_scale
        self.assertEqual((scale.centre, scale.half), (10.0, 30.0))
        shown = plot_run.around(phase[inside], scale.centre)
        self.assertGreater(shown.min(), scale.range[0])
        self.assertLess(shown.max(), scale.range[1])
        self.assertLess(shown.min(), 0.0)  # 356 is drawn as -4, beside 0.5

        output = os.path.join(WORK, 'example-phase.png')
        self.assertEqual(draw_quietly([self.case, '-o', output]), 0)
        pixels = read_png(output)
        xlim, ylim = plot_run.full_view(self.result)
        _, panels, _, _, _ = plot_run.layout(xlim, ylim)
        x0, y0, w, h = panels[1]
        height, width = pixels.shape[:2]

        def marker_colour(i):
            lon, lat = self.result.positions[i]
            column = round((x0 + w * (lon - xlim[0]) / (xlim[1] - xlim[0])) * width)
            row = round((1 - y0 - h * (lat - ylim[0]) / (ylim[1] - ylim[0])) * height)
            return pixels[row - 1:row + 2, column - 1:column + 2].reshape(-1, 3).mean(axis=0)

        numbers = np.flatnonzero(inside)
        earliest, latest = (numbers[np.argmin(shown)], numbers[np.argmax(shown)])
        self.assertGreater(np.abs(marker_colour(earliest) - marker_colour(latest)).sum(), 150)
        for i in (earliest, latest):
            self.assertLess(marker_colour(i).sum(), 3 * 200, i + 1)

    def test_bad_choice_writes_no_picture(self):
        output = os.path.join(WORK, 'refused.png')
        self.assertEqual(draw_quietly([self.case, '-c', 'X9', '-o', output]), 1)
        self.assertFalse(os.path.exists(output))


def grid_case_files(n=50, positions=40000):
    """A mesh of n x n squares of 0.02 degrees from 70 W 41 N with an island of 10 x 10
    squares in its middle, an elevation amplitude of 1 m plus 1 m a degree eastwards, and
    positions scattered over a box 0.1 degree wider than the mesh all round: about a third of
    them lie outside it, and those east of it are extrapolated past the largest value inside."""
    nodes, triangles = grid_with_hole(n, {(i, j) for i in range(20, 30) for j in range(20, 30)})
    lon, lat = -70.0 + 0.02 * nodes[:, 0], 41.0 + 0.02 * nodes[:, 1]
    grd = ['grid with an island', '%d %d' % (len(triangles), len(nodes))]
    grd += ['%d %.6f %.6f 10.0' % (k + 1, x, y) for k, (x, y) in enumerate(zip(lon, lat))]
    grd += ['%d 3 %d %d %d' % (k + 1, *(t + 1)) for k, t in enumerate(triangles)]
    tdb = ['1', '     0.1405189025E-03  1.0000000   0.00000000  M2', str(len(nodes))]
    for k, (x, y) in enumerate(zip(lon, lat)):
        tdb += ['%d %.6f %.4f' % (k + 1, 1.0 + (x + 70.0), 100.0 * (y - 41.0)), '0.5 10.0', '0.25 20.0']
    rng = np.random.default_rng(3)
    xy = np.column_stack([rng.uniform(-70.1, -68.9, positions), rng.uniform(40.9, 42.1, positions)])
    tides_in = [str(positions)] + ['%.6f %.6f' % (x, y) for x, y in xy]
    return {name: ('\n'.join(lines) + '\n').encode() for name, lines in
            (('coastdata.grd', grd), ('coastdata.tdb', tdb), ('tides.in', tides_in))}


class GridRun(unittest.TestCase):
    """A run with more positions than are drawn one by one, and more outside ones than are
    drawn as rings."""

    @classmethod
    def setUpClass(cls):
        cls.case = run_case('grid', grid_case_files())
        cls.result = run_files.Run(cls.case)
        cls.amplitude = cls.result.values(0)[:, 0]
        cls.inside = np.ones(len(cls.amplitude), dtype=bool)
        cls.inside[cls.result.outside] = False

    def test_colour_scale_comes_from_the_positions_inside_the_mesh(self):
        self.assertGreater((~self.inside).sum(), 10000)
        self.assertGreater(self.inside.sum(), plot_run.MANY)
        picture = plot_run.Picture(self.result, 0, 'elevation', None)
        inside = self.amplitude[self.inside]
        self.assertEqual(picture.amplitude_range, (inside.min(), inside.max()))
        self.assertGreater(self.amplitude.max(), inside.max() + 0.05)  # extrapolated ones left out
        self.assertTrue(picture.shown.all())

    def test_bbox_chooses_the_positions_and_the_colour_scale(self):
        bbox = (-69.4, -68.8, 41.5, 41.7)  # the eastern edge: a strip of water and beyond
        picture = plot_run.Picture(self.result, 0, 'elevation', bbox)
        xy = self.result.positions
        chosen = (xy[:, 0] >= -69.4) & (xy[:, 0] <= -68.8) & (xy[:, 1] >= 41.5) & (xy[:, 1] <= 41.7)
        np.testing.assert_array_equal(picture.shown, chosen)
        inside = self.amplitude[chosen & self.inside]
        self.assertEqual(picture.amplitude_range, (inside.min(), inside.max()))
        self.assertGreater(inside.min(), 1.55)  # only the eastern part's values

        output = os.path.join(WORK, 'grid-zoom.png')
        self.assertEqual(draw_quietly([self.case, '--bbox', *map(str, bbox), '-o', output]), 0)
        height, width = read_png(output).shape[:2]
        self.assertGreater(width, 1.8 * height)  # the panels take the shape of the box

    def test_bad_bbox_or_format_is_refused_before_drawing(self):
        cases = [
            ['--bbox', '-69', '-70', '41', '42'],
            ['--bbox', '-70', '-69', '41', '41'],
            ['--bbox', '-70', 'nan', '41', '42'],
            ['--bbox', '-70', '-69', '41'],
            ['-o', os.path.join(WORK, 'refused.xyz')],
            ['-o', os.path.join(WORK, 'refused')],
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                with self.assertRaises(SystemExit) as refused:
                    draw_quietly([self.case, *arguments])
                self.assertEqual(refused.exception.code, 2)
        self.assertFalse(os.path.exists(os.path.join(WORK, 'refused.xyz')))

    def test_outline_and_outside_positions_in_the_picture(self):
        output = os.path.join(WORK, 'grid.png')
        self.assertEqual(draw_quietly([self.case, '-o', output]), 0)
        pixels = read_png(output)
        xlim, ylim = plot_run.full_view(self.result)
        _, panels, _, _, to_scale = plot_run.layout(xlim, ylim)
        self.assertTrue(to_scale)
        height, width = pixels.shape[:2]

        def patch(rect, lon, lat, reach=3):
            x0, y0, w, h = rect
            column = (x0 + w * (lon - xlim[0]) / (xlim[1] - xlim[0])) * width
            row = (1 - y0 - h * (lat - ylim[0]) / (ylim[1] - ylim[0])) * height
            return pixels[round(row) - reach:round(row) + reach + 1,
                          round(column) - reach:round(column) + reach + 1]

        outline = hex_rgb(plot_run.OUTLINE_COLOUR)
        for rect in panels:
            # The island's west and south shores and the mesh's eastern edge are drawn.
            for lon, lat in [(-69.6, 41.5), (-69.5, 41.4), (-69.0, 41.3)]:
                self.assertLess(np.abs(patch(rect, lon, lat) - outline).sum(axis=2).min(), 40,
                                (lon, lat))
            # Inside the island and beyond the eastern edge only grey: no colour of a scale.
            for lon, lat in [(-69.5, 41.5), (-68.95, 41.5)]:
                grey = patch(rect, lon, lat, reach=8)
                self.assertLess((grey.max(axis=2) - grey.min(axis=2)).max(), 12, (lon, lat))
                self.assertLess(grey.sum(axis=2).min(), 3 * 235, (lon, lat))  # dots are there
            # The water is coloured.
            water = patch(rect, -69.8, 41.8, reach=8)
            self.assertGreater(((water.max(axis=2) - water.min(axis=2)) > 40).mean(), 0.3)

    def test_vector_outputs(self):
        for extension, head in [('pdf', b'%PDF'), ('svg', b'<?xml')]:
            with self.subTest(extension):
                output = os.path.join(WORK, 'grid.' + extension)
                self.assertEqual(draw_quietly([self.case, '-o', output]), 0)
                with open(output, 'rb') as f:
                    data = f.read()
                self.assertTrue(data.startswith(head))
                # The markers are one image inside the vector drawing, not 40000 shapes.
                self.assertLess(len(data), 4 << 20)
                if extension == 'svg':
                    self.assertIn(b'<image', data)


class PhaseScales(unittest.TestCase):
    """The phase panel's scale: centred opposite the largest gap between the phases, holding
    every one of them, on a round centre and the narrowest span that takes them; the whole
    circle for phases that go all the way round or spread too far."""

    def test_centre_and_span(self):
        cases = [  # phases, centre, half of the span
            ([], 180.0, 180.0),
            ([np.nan, np.inf], 180.0, 180.0),
            ([350.0, 5.0, 15.0], 0.0, 15.0),
            ([356.4, 0.5, 30.0], 10.0, 30.0),
            ([359.0, 1.0], 0.0, 10.0),
            ([100.0, 200.0], 160.0, 60.0),
            ([100.0, 300.0], 30.0, 90.0),  # across 0: 300 to 460
            ([10.0, 200.0], 285.0, 180.0),  # 170 degrees apart the short way, centred off 0
            ([0.0, 120.0, 240.0], 240.0, 180.0),
            (np.linspace(0.0, 359.0, 720), 180.0, 180.0),  # all the way round: 0 to 360
        ]
        for phases, centre, half in cases:
            with self.subTest(phases=phases if len(phases) < 5 else 'circle'):
                phases = np.array(phases, dtype=np.float32)
                scale = plot_run.PhaseScale(phases)
                self.assertEqual((scale.centre, scale.half), (centre, half))
                finite = phases[np.isfinite(phases)]
                shown = plot_run.around(finite, scale.centre)
                self.assertTrue(np.all((shown >= scale.range[0]) & (shown <= scale.range[1])))
                ticks = scale.ticks()
                self.assertLess(ticks[0] - scale.range[0], scale.step)
                self.assertLessEqual(ticks[-1], scale.range[1])
        labels = [plot_run.phase_label(t, 360.0) for t in plot_run.PhaseScale(np.array([])).ticks()]
        self.assertEqual(labels, ['0', '45', '90', '135', '180', '225', '270', '315', '360'])
        self.assertEqual([plot_run.phase_label(t, 40.0) for t in (-20.0, 0.0, 40.0)], ['340', '0', '40'])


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
