"""What the module refuses, and how: bad files raise FileError whose message is the line the
tool writes to standard error for the same files (with the file's absolute path, which the model
keeps); bad arrays, limits and unknown constituent names raise ValueError naming the fault; every input of the fuzz corpus goes through open and
constants without bringing the interpreter down; a signal whose handler raises (Ctrl-C's
KeyboardInterrupt) ends a long call."""
import glob
import os
import signal
import tempfile
import unittest

import numpy as np

import cases
import tides_coastdata as tc

TOOL = os.environ["TIDES_BINARY"]
SQUARE = "unit square\n2 4\n1 0.0 0.0\n2 1.0 0.0\n3 1.0 1.0\n4 0.0 1.0\n1 3 1 2 3\n2 3 1 3 4\n"
SQUARE_TDB = ("1\n     0.1405189025E-03  1.0000000   0.00000000  M2        \n4\n"
              + "".join("%d 0.5 10.0\n0.1 20.0\n0.2 30.0\n" % m for m in range(1, 5)))


def write(case, grd, tdb, tides_in="1\n0.25 0.75\n"):
    for name, content in (("coastdata.grd", grd), ("coastdata.tdb", tdb), ("tides.in", tides_in)):
        if content is not None:
            with open(os.path.join(case, name), "wb") as f:
                f.write(content.encode() if isinstance(content, str) else content)


class BadFiles(unittest.TestCase):
    def test_the_tools_diagnostic_line(self):
        table = [
            ("element names an undefined node", SQUARE.replace("2 3 1 3 4", "2 3 1 3 9"), SQUARE_TDB),
            ("bad number in the mesh", SQUARE.replace("3 1.0 1.0", "3 1.0 1.x0"), SQUARE_TDB),
            ("mesh missing", None, SQUARE_TDB),
            ("bad constituent count", SQUARE, "x\n" + SQUARE_TDB[2:]),
            ("database missing", SQUARE, None),
            ("block cut short", SQUARE, SQUARE_TDB.rsplit("4 0.5", 1)[0] + "4 0.5\n"),
        ]
        for what, grd, tdb in table:
            with self.subTest(what), tempfile.TemporaryDirectory() as case:
                write(case, grd, tdb)
                run = cases.run_tool(TOOL, case)
                self.assertEqual(run.returncode, 1)
                here = os.getcwd()
                os.chdir(case)
                try:
                    with self.assertRaises(tc.FileError) as raised:
                        model = tc.open(grd="coastdata.grd", tdb="coastdata.tdb")
                        model.constants([0.25], [0.75])
                    where = os.getcwd()
                finally:
                    os.chdir(here)
                self.assertEqual(str(raised.exception), os.path.join(where, run.stderr.strip()))


class BadArrays(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model = tc.open(cases.EXAMPLE)

    def test_value_errors(self):
        table = [
            ("lengths", ([1.0, 2.0], [1.0]), {}, "2 longitudes but 1 latitudes"),
            ("two dimensions", (np.zeros((2, 2)), np.zeros((2, 2))), {}, "one-dimensional"),
            ("text", (["a"], ["b"]), {}, "real numbers"),
            ("timedelta64", (np.array([1, 2], "timedelta64[s]"), [41.5, 41.5]), {}, "real numbers"),
            ("datetime64", ([-69.5], np.array(["2026-01-01"], "datetime64[D]")), {}, "real numbers"),
            ("unknown constituent", ([-69.5], [41.5]), {"constituents": ["M2", "Q7"]}, "unknown constituent 'Q7'"),
            ("max_index nan", ([-69.5], [41.5]), {"max_index": np.nan}, "not NaN"),
            ("max_index text", ([-69.5], [41.5]), {"max_index": "0.5"}, "max_index must be a number"),
            ("max_distance negative", ([-69.5], [41.5]), {"max_distance_km": -1.0}, "0 or more, or inf"),
            ("max_distance nan", ([-69.5], [41.5]), {"max_distance_km": float("nan")}, "0 or more, or inf"),
            ("max_distance text", ([-69.5], [41.5]), {"max_distance_km": "10"}, "0 or more, or inf"),
        ]
        for what, (lon, lat), options, message in table:
            with self.subTest(what):
                with self.assertRaises(ValueError) as raised:
                    self.model.constants(lon, lat, **options)
                self.assertIn(message, str(raised.exception))

    def test_limits_refused_by_predict_and_extremes_too(self):
        times = ["2026-01-01T00:00Z"]
        for call in (lambda **o: self.model.predict([-69.5], [41.5], times, **o),
                     lambda **o: self.model.extremes([-69.5], [41.5], "2026-01-01", "+1d", **o)):
            for options in ({"max_index": np.nan}, {"max_distance_km": -0.5}):
                with self.subTest(options), self.assertRaises(ValueError):
                    call(**options)

    def test_open_needs_a_case_or_both_files(self):
        for kwargs in ({}, {"grd": "x.grd"}, {"path": ".", "tdb": "x.tdb"}):
            with self.subTest(kwargs), self.assertRaises(ValueError):
                tc.open(**kwargs)

    def test_empty_and_scalar_positions(self):
        r = self.model.constants([], [])
        self.assertEqual(r.elevation_amplitude.shape, (0, 5))
        self.assertEqual(len(self.model.constants(-69.5, 41.5)), 1)


class Interruption(unittest.TestCase):
    def test_a_raising_signal_handler_ends_a_long_call(self):
        class Stop(Exception):
            pass

        def handler(signum, frame):
            raise Stop()

        with tempfile.TemporaryDirectory() as case:
            cases.write_grid_case(case, 30, 10, 8, constituents=("M2",))
            model = tc.open(case, threads=1)  # one thread: the call runs long enough for the alarm
        rng = np.random.default_rng(9)
        lon = rng.uniform(-70.0, -69.71, 2_000_000)
        lat = rng.uniform(40.0, 40.29, 2_000_000)
        previous = signal.signal(signal.SIGALRM, handler)
        try:
            signal.setitimer(signal.ITIMER_REAL, 0.05)
            with self.assertRaises(Stop):
                model.constants(lon, lat)
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, previous)


class FuzzCorpus(unittest.TestCase):
    def test_corpus_goes_through_without_a_crash(self):
        corpus = os.path.join(cases.SOURCE, "fuzz", "corpus")
        inputs = []
        for path in sorted(glob.glob(os.path.join(corpus, "designs", "*"))):
            with open(path, "rb") as f:
                parts = f.read().split(b"\x1f") + [None, None, None]
            inputs.append((path, parts[1], parts[2], parts[0]))
        for path in sorted(glob.glob(os.path.join(corpus, "grd", "*"))):
            with open(path, "rb") as f:
                inputs.append((path, f.read(), SQUARE_TDB.encode(), None))
        for path in sorted(glob.glob(os.path.join(corpus, "tdb", "*"))):
            with open(path, "rb") as f:
                inputs.append((path, SQUARE.encode(), f.read(), None))
        self.assertGreater(len(inputs), 10)
        rng = np.random.default_rng(7)
        for path, grd, tdb, tides_in in inputs:
            with self.subTest(os.path.relpath(path, corpus)), tempfile.TemporaryDirectory() as case:
                write(case, grd, tdb)
                try:
                    model = tc.open(case)
                except tc.FileError as error:
                    self.assertTrue(str(error) and "\n" not in str(error))
                    continue
                lon = np.concatenate([rng.uniform(-2, 2, 50), [0.0, 1.0, 0.5, 1e30, -1e30]])
                lat = np.concatenate([rng.uniform(-2, 2, 50), [0.0, 1.0, 0.5, 1e30, 0.0]])
                for lo, la in ((lon, lat), (lon[:50], lat[:50])):
                    try:
                        r = model.constants(lo, la)
                        self.assertEqual(r.harmonics.shape, (len(lo), len(model.constituents), 3, 2))
                    except (tc.FileError, ValueError) as error:
                        self.assertTrue(str(error))


if __name__ == "__main__":
    unittest.main()
