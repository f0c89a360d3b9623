#!/usr/bin/python3
"""Tests of tools/plot_series.py on a prediction of the bundled example: the picture is drawn,
the positions outside the mesh are named, and files that are not tides_predict's are refused.
Exits 77, which CTest counts as skipped, where numpy or matplotlib is missing.

usage: plot_series_test.py TOOL_BINARY PREDICT_BINARY WORKDIR
"""
import os
import shutil
import subprocess
import sys
import unittest

try:
    import numpy  # noqa: F401
    import matplotlib  # noqa: F401
except ImportError as missing:
    print('skipped: %s (Debian: python3-numpy python3-matplotlib)' % missing)
    sys.exit(77)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
SCRIPT = os.path.join(ROOT, 'tools', 'plot_series.py')
TOOL, PREDICT, WORK = None, None, None


class ExamplePrediction(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.case = os.path.join(WORK, 'series')
        shutil.rmtree(cls.case, ignore_errors=True)
        os.makedirs(cls.case)
        for name in ('tides.in', 'coastdata.grd', 'coastdata.tdb'):
            shutil.copy(os.path.join(ROOT, 'examples', name), cls.case)
        subprocess.run([TOOL], cwd=cls.case, stdout=subprocess.DEVNULL, check=True)
        subprocess.run([PREDICT, '--start', '2026-01-01', '--end', '2026-01-03', '--step', '30min',
                        '--extremes', 'extremes.csv'], cwd=cls.case, check=True)

    def plot(self, *args):
        return subprocess.run([sys.executable, SCRIPT, self.case] + list(args), capture_output=True, text=True)

    def test_picture_with_outside_positions_named(self):
        done = self.plot('-p', '1,3,10')
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn('positions 1,3,10; outside the mesh: 3,10', done.stdout)
        with open(os.path.join(self.case, 'series.png'), 'rb') as f:
            self.assertEqual(f.read(8), b'\x89PNG\r\n\x1a\n')

    def test_refusals(self):
        for args, message in ((['-p', '99'], 'positions 99 are not in the series'),
                              (['-p', '1-9'], 'unreadable picture'),
                              (['-p', 'x'], 'expected numbers and ranges'),
                              (['-s', os.path.join(self.case, 'tides.in')], 'expected the header')):
            done = self.plot(*args)
            self.assertEqual(done.returncode, 1, args)
            self.assertIn(message, done.stderr, args)


if __name__ == '__main__':
    TOOL, PREDICT, WORK = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
