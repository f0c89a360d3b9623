"""model.predict against tides_predict run on the tool's tides.out for the bundled example (the
same library from the rendered constants: agreement within the rounding of tides.out and of
predict.csv), the instants in their several forms, a dask run against the plain one bit for
bit, and the refusals: an unknown constituent, a frequency not its name's, bad times."""
import csv
import datetime
import os
import shutil
import subprocess
import tempfile
import unittest

import numpy as np

import cases
import tides_coastdata as tc

TOOL = os.environ["TIDES_BINARY"]
PREDICT = os.path.join(os.path.dirname(TOOL), "tides_predict")


class Predict(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model = tc.open(cases.EXAMPLE)
        cls.lon, cls.lat = cases.read_positions(cases.EXAMPLE)
        cls.times = np.arange("2026-01-01T00", "2026-01-03T00", np.timedelta64(90, "m"), dtype="datetime64[s]")

    @unittest.skipUnless(os.path.exists(PREDICT), "tides_predict is not built")
    def test_agrees_with_tides_predict(self):
        with tempfile.TemporaryDirectory() as case:
            cases.copy_example(case)
            self.assertEqual(cases.run_tool(TOOL, case).returncode, 0)
            subprocess.run([PREDICT, "--start", "2026-01-01", "--end", "2026-01-02T22:30Z", "--step", "90min"],
                           cwd=case, check=True, timeout=60)
            with open(os.path.join(case, "predict.csv")) as f:
                rows = list(csv.DictReader(f))
        s = self.model.predict(self.lon, self.lat, self.times, max_distance_km=np.inf)
        self.assertEqual(len(rows), s.elevation.size)
        worst = 0.0
        for row in rows:
            i, j = int(row["position"]) - 1, None
            j = int((np.datetime64(row["time"].rstrip("Z")) - self.times[0]) / np.timedelta64(90, "m"))
            self.assertEqual(int(row["outside"]), int(s.outside[i]))
            for column, values in (("elevation_m", s.elevation), ("east_m_s", s.east_velocity),
                                   ("north_m_s", s.north_velocity)):
                worst = max(worst, abs(float(row[column]) - values[i, j]))
        # tides.out keeps 5 digits and 3 decimals of a degree, predict.csv 0.1 mm.
        self.assertLess(worst, 1.0e-4)

    def test_forms_of_times(self):
        plain = self.model.predict(self.lon[:3], self.lat[:3], self.times[:4]).elevation
        aware = [datetime.datetime(2026, 1, 1, 1, 30, tzinfo=datetime.timezone(datetime.timedelta(hours=1)))]
        forms = [
            (self.times[:4].astype("datetime64[ns]"), plain),
            (list(self.times[:4].astype(datetime.datetime)), plain),
            (["2026-01-01T00:00", "2026-01-01T01:30", "2026-01-01T03:00", "2026-01-01T04:30"], plain),
            (aware, plain[:, 0:1]),  # 00:30 UTC is not in the grid: only its shape and finiteness
        ]
        for times, expected in forms[:3]:
            with self.subTest(str(type(times[0]))):
                got = self.model.predict(self.lon[:3], self.lat[:3], times).elevation
                self.assertEqual(got.tobytes(), expected.tobytes())
        naive = self.model.predict(self.lon[:1], self.lat[:1], [datetime.datetime(2026, 1, 1, 0, 30)]).elevation
        self.assertEqual(self.model.predict(self.lon[:1], self.lat[:1], aware).elevation.tobytes(), naive.tobytes())

    @unittest.skipUnless(cases.have("xarray"), "xarray is not installed (Debian: python3-xarray)")
    def test_max_index_and_xarray(self):
        s = self.model.predict(self.lon, self.lat, self.times[:5], max_index=1.0e-5)
        self.assertTrue(np.isnan(s.elevation[s.outside]).all())
        self.assertTrue(np.isfinite(s.elevation[~s.outside]).all())
        ds = s.to_xarray()
        self.assertEqual(ds.elevation.dims, ("position", "time"))
        self.assertEqual(ds.east_velocity.attrs["units"], "m s-1")

    @unittest.skipUnless(cases.have("dask") and cases.have("xarray"), "dask or xarray is not installed")
    def test_dask_gives_the_plain_bits(self):
        import dask.array as da
        plain = self.model.predict(self.lon, self.lat, self.times)
        lazy = self.model.predict(da.from_array(self.lon, chunks=5), da.from_array(self.lat, chunks=5), self.times)
        got = lazy.compute()
        for name in ("elevation", "east_velocity", "north_velocity"):
            self.assertEqual(getattr(got, name).tobytes(), getattr(plain, name).tobytes())
        self.assertEqual(lazy.to_xarray().elevation.values.tobytes(), plain.elevation.tobytes())

    def test_refusals(self):
        with tempfile.TemporaryDirectory() as case:
            shutil.copy(os.path.join(cases.EXAMPLE, "coastdata.grd"), case)
            with open(os.path.join(cases.EXAMPLE, "coastdata.tdb")) as f:
                tdb = f.read()
            with open(os.path.join(case, "coastdata.tdb"), "w") as f:
                f.write(tdb.replace("  O1 ", "  X9 ", 1).replace("  N2 ", "  K2 ", 1))
            model = tc.open(case)
            with self.assertRaisesRegex(ValueError, '"X9" is not in the prediction table'):
                model.predict(self.lon, self.lat, self.times[:2], constituents=["M2", "X9"])
            with self.assertRaisesRegex(ValueError, '"K2" has the frequency .* not what its name says'):
                model.predict(self.lon, self.lat, self.times[:2], constituents=["K2"])
            s = model.predict(self.lon, self.lat, self.times[:2], constituents=["M2", "S2", "X9"], skip_unknown=True)
            self.assertEqual(s.constituents, ["M2", "S2"])
        for bad in ([1.5], ["not a time"], [np.datetime64("NaT")], np.zeros((2, 2), "datetime64[s]")):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                self.model.predict(self.lon, self.lat, bad)


if __name__ == "__main__":
    unittest.main()
