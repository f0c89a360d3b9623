#!/usr/bin/python3
"""Tests of tools/plot_series.py: on a prediction of the bundled example, the picture is drawn,
the positions outside the mesh are named, the extremes file is found under the name it was
written with, and files that are not tides_predict's are refused; on series written here, the
streamed reader gives the rows of the chosen positions whatever the block size, the order of
the rows and the columns around them, and names the line of a broken row.
Exits 77, which CTest counts as skipped, where numpy or matplotlib is missing.

usage: plot_series_test.py TOOL_BINARY PREDICT_BINARY WORKDIR
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import unittest

try:
    import numpy as np
    import matplotlib  # noqa: F401
except ImportError as missing:
    print('skipped: %s (Debian: python3-numpy python3-matplotlib)' % missing)
    sys.exit(77)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
SCRIPT = os.path.join(ROOT, 'tools', 'plot_series.py')
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import plot_series  # noqa: E402

TOOL, PREDICT, WORK = None, None, None


def plot(*args):
    return subprocess.run([sys.executable, SCRIPT] + list(args), capture_output=True, text=True)


class ExamplePrediction(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.case = os.path.join(WORK, 'series')
        shutil.rmtree(cls.case, ignore_errors=True)
        os.makedirs(cls.case)
        for name in ('tides.in', 'coastdata.grd', 'coastdata.tdb'):
            shutil.copy(os.path.join(ROOT, 'examples', name), cls.case)
        subprocess.run([TOOL], cwd=cls.case, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        subprocess.run([PREDICT, '--start', '2026-01-01', '--end', '2026-01-03', '--step', '30min',
                        '--output', 'predict.csv', '--extremes', 'extremes.csv'], cwd=cls.case, check=True,
                       stderr=subprocess.DEVNULL)

    def test_picture_with_outside_positions_named(self):
        done = plot(self.case, '-p', '1,3,10')
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn('positions 1,3,10; outside the mesh: 3,10; ', done.stdout)
        self.assertIn(' high and low waters from %s\n' % os.path.join(self.case, 'extremes.csv'), done.stdout)
        with open(os.path.join(self.case, 'series.png'), 'rb') as f:
            self.assertEqual(f.read(8), b'\x89PNG\r\n\x1a\n')

    def test_extremes_file_is_found_by_its_header_under_any_name(self):
        """tides_predict --output tide.csv --extremes highs.csv: the series names neither; an
        older extremes file beside them and a non-CSV file do not count."""
        case = os.path.join(WORK, 'named')
        shutil.rmtree(case, ignore_errors=True)
        shutil.copytree(self.case, case)
        os.rename(os.path.join(case, 'extremes.csv'), os.path.join(case, 'old.csv'))
        os.utime(os.path.join(case, 'old.csv'), (1e9, 1e9))
        subprocess.run([PREDICT, '--start', '2026-01-01', '--end', '2026-01-02', '--step', '1h',
                        '--output', 'tide.csv', '--extremes', 'highs.csv'], cwd=case, check=True)
        shutil.copy(os.path.join(case, 'highs.csv'), os.path.join(case, 'highs.txt'))
        series = os.path.join(case, 'tide.csv')
        for args, source in (([], os.path.join(case, 'highs.csv')),
                             (['-e', os.path.join(case, 'old.csv')], os.path.join(case, 'old.csv')),
                             (['--no-extremes'], None)):
            with self.subTest(args=args):
                done = plot(case, '-s', series, '-p', '1,2', *args)
                self.assertEqual(done.returncode, 0, done.stderr)
                if source is None:
                    self.assertNotIn('high and low waters', done.stdout)
                else:
                    self.assertRegex(done.stdout, r'; [1-9]\d* high and low waters from %s\n$' % source)
        # Nothing beside the series but the series: no marks, no complaint.
        alone = os.path.join(WORK, 'alone')
        shutil.rmtree(alone, ignore_errors=True)
        os.makedirs(alone)
        shutil.copy(series, alone)
        done = plot(alone, '-s', os.path.join(alone, 'tide.csv'))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(done.stdout.endswith('positions 1,2,3,4; outside the mesh: 3\n'), done.stdout)

    def test_refusals(self):
        for args, message in ((['-p', '99'], 'positions 99 are not in the series (its rows run from position 1 '
                                             'to position 17)'),
                              (['-p', '1-9'], '9 positions make an unreadable picture'),
                              (['-p', '1-1000000000'], '1000000000 positions make'),
                              (['-p', 'x'], 'expected numbers and ranges'),
                              (['-s', os.path.join(self.case, 'tides.in')], 'expected the header'),
                              (['-e', os.path.join(self.case, 'predict.csv')], 'expected the header'),
                              (['-s', os.path.join(self.case, 'none.csv')], 'No such file'),
                              (['-o', os.path.join(self.case, 'no', 'such.png')], 'No such file')):
            done = plot(self.case, *args)
            self.assertEqual(done.returncode, 1, args)
            self.assertIn(message, done.stderr, args)

    def test_help_describes_every_option(self):
        done = plot('--help')
        self.assertEqual(done.returncode, 0)
        for option in ('DIR', '-s FILE, --series FILE', '-e FILE, --extremes FILE', '--no-extremes',
                       '-p LIST, --positions LIST', '-o FILE, --output FILE', 'at most 8'):
            self.assertIn(option, done.stdout)


HEADER = ['position', 'longitude', 'latitude', 'outside', 'distance_km', 'time', 'elevation_m', 'east_m_s',
          'north_m_s']


def series_text(rows, line_end='\n'):
    out = io.StringIO()
    csv.writer(out, lineterminator=line_end).writerows([HEADER] + rows)
    return out.getvalue().encode()


class StreamedReader(unittest.TestCase):
    """Rows of several positions interleaved and out of time order, columns beyond those of
    today's series, blank values, and block sizes that cut rows, numbers and line ends
    anywhere: the reader keeps every row of the chosen positions and no other (position 1 is
    not position 11 or 21)."""

    def setUp(self):
        rng = np.random.default_rng(7)
        self.rows = []
        for k in range(300):
            n = int(rng.choice([1, 2, 11, 21, 12, 100]))
            hour = int(rng.integers(0, 24))
            elevation = '' if k % 17 == 0 else '%.4f' % rng.normal()
            self.rows.append([str(n), '-69.5', '41.5', str(int(n == 21)), '12.5' if n == 21 else '0',
                              '2026-01-01T%02d:%02d:00Z' % (hour, k % 60), elevation,
                              '%.4f' % rng.normal(), '%.4f' % rng.normal()])

    def read(self, text, chosen, chunk):
        path = os.path.join(WORK, 'streamed.csv')
        with open(path, 'wb') as f:
            f.write(text)
        saved = plot_series.CHUNK_BYTES
        plot_series.CHUNK_BYTES = chunk
        try:
            return plot_series.read_series(path, chosen)
        finally:
            plot_series.CHUNK_BYTES = saved

    def test_every_row_of_the_chosen_positions_whatever_the_blocks(self):
        chosen = [1, 21, 100]
        for line_end in ('\n', '\r\n'):
            text = series_text(self.rows, line_end)
            for chunk in (1, 2, 7, 64, 1000, 1 << 20):
                with self.subTest(line_end=repr(line_end), chunk=chunk):
                    series = self.read(text, chosen, chunk)
                    for n in chosen:
                        mine = sorted((r for r in self.rows if r[0] == str(n)), key=lambda r: r[5])
                        s = series[n]
                        np.testing.assert_array_equal(
                            s.times, np.array([r[5][:-1] for r in mine], dtype='datetime64[s]'))
                        np.testing.assert_array_equal(
                            s.elevation, [float(r[6]) if r[6] else np.nan for r in mine])
                        np.testing.assert_allclose(
                            s.speed, [np.hypot(float(r[7]), float(r[8])) for r in mine])
                        self.assertEqual(s.outside, n == 21)
                        self.assertEqual(s.distance, '12.5' if n == 21 else '0')
        # The last row with no line end is read too.
        series = self.read(series_text(self.rows).rstrip(b'\n'), [int(self.rows[-1][0])], 5)
        self.assertEqual(len(series[int(self.rows[-1][0])].times),
                         sum(r[0] == self.rows[-1][0] for r in self.rows))

    def test_a_broken_row_is_named_by_its_line(self):
        rows = list(self.rows)
        where = next(k for k, r in enumerate(rows) if r[0] == '21' and k > 100)
        rows[where] = rows[where][:-2]
        text = series_text(rows)
        for chunk in (3, 1 << 20):
            with self.subTest(chunk=chunk):
                with self.assertRaises(plot_series.PlotError) as refused:
                    self.read(text, [21], chunk)
                self.assertIn('streamed.csv:%d: expected 9 fields, found 7' % (where + 2),
                              str(refused.exception))
        self.read(text, [1, 2], 3)  # rows of other positions are not looked into


if __name__ == '__main__':
    TOOL, PREDICT, WORK = sys.argv[1:4]
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=sys.argv[:1])
