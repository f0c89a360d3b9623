"""The module's floats against the tool's output: on the bundled example and on seeded grids
(positions on nodes, on edges, inside, just outside, far outside; a database whose last block
spreads over four lines, which only the sequential loader reads), the tool is run on the case
and every data line of tides.out must equal the module's values rendered with the tool's field
layouts; the elements must be those of the element reports and the outside flags as many as the
warnings (every value kept: max_distance_km=inf). A database that gives the node error fails the
same way in both."""
import os
import tempfile
import unittest
import warnings

import numpy as np

import cases
import tides_coastdata as tc
from tides_coastdata import _core

TOOL = os.environ["TIDES_BINARY"]


class Exactness(unittest.TestCase):
    def check_case(self, case):
        run = cases.run_tool(TOOL, case)
        self.assertEqual(run.returncode, 0, run.stderr)
        x, y = cases.read_positions(case)
        model = tc.open(case)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", tc.OutsideMeshWarning)
            r = model.constants(x, y, max_distance_km=np.inf)
        tables = cases.data_lines(case, model.constituents.names, len(x))
        for k, name in enumerate(model.constituents.names):
            ours = _core.data_lines(x, y, np.ascontiguousarray(r.harmonics[:, k]))
            differing = [j for j in range(len(x)) if ours[j] != tables[k][j]]
            self.assertEqual(differing, [], "%s: positions %s differ, first:\n%s\n%s" % (
                name, differing[:5], ours[differing[0]] if differing else "", tables[k][differing[0]] if differing else ""))
        self.assertEqual(list(r.element), cases.reported_elements(case))
        self.assertEqual(int(np.count_nonzero(r.outside)), cases.warning_count(case))
        return r

    def test_bundled_example(self):
        with tempfile.TemporaryDirectory() as case:
            cases.copy_example(case)
            r = self.check_case(case)
            self.assertTrue(r.outside.any() and not r.outside.all())

    def test_generated_grids(self):
        for n, positions, seed, last_spread in ((12, 400, 1, False), (30, 1500, 2, True), (5, 90, 3, True)):
            with self.subTest(n=n, seed=seed), tempfile.TemporaryDirectory() as case:
                cases.write_grid_case(case, n, positions, seed, irregular_blocks=(n * n,) if last_spread else ())
                r = self.check_case(case)
                self.assertTrue(r.outside.any())

    def test_single_positions_match_one_call(self):
        # Each position alone gives the bits it gets among all others.
        with tempfile.TemporaryDirectory() as case:
            x, y = cases.write_grid_case(case, 9, 60, 4, irregular_blocks=(81,))
            model = tc.open(case)
            warnings.simplefilter("ignore", tc.OutsideMeshWarning)
            together = model.constants(x, y).harmonics
            for j in range(len(x)):
                alone = model.constants(x[j:j + 1], y[j:j + 1]).harmonics
                self.assertEqual(alone.tobytes(), together[j:j + 1].tobytes(), "position %d" % j)

    def test_node_error_as_the_tool_reports_it(self):
        with tempfile.TemporaryDirectory() as case:
            cases.write_grid_case(case, 8, 50, 5, wrong_node=20)
            run = cases.run_tool(TOOL, case)
            self.assertEqual(run.returncode, 1)
            node_error = run.stdout.split("\n")[-3:-1]
            self.assertIn("ERROR FINDING NODE", node_error[0])
            x, y = cases.read_positions(case)
            model = tc.open(case)
            with self.assertRaises(tc.FileError) as raised:
                model.constants(x, y)
            self.assertEqual(str(raised.exception), "\n".join(node_error))


if __name__ == "__main__":
    unittest.main()
