"""model.datums against tides_datums run on the tool's tides.out for the bundled example (the
same library from the rendered constants: agreement within the rounding of tides.out and of
datums.csv), a dask run against the plain one bit for bit, the data frame and the Dataset, the
refusals of a bad epoch or convention, and model.predict above a chart datum and with the
yearly node factors."""
import csv
import os
import subprocess
import tempfile
import unittest
import warnings

import numpy as np

import cases
import tides_coastdata as tc

TOOL = os.environ["TIDES_BINARY"]
DATUMS = os.path.join(os.path.dirname(TOOL), "tides_datums")
EPOCH = (2019, 2020)


class Datums(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        warnings.simplefilter("ignore", tc.OutsideMeshWarning)
        cls.model = tc.open(cases.EXAMPLE)
        cls.lon, cls.lat = cases.read_positions(cases.EXAMPLE)
        cls.d = cls.model.datums(cls.lon, cls.lat, epoch=EPOCH, nodal="yearly", max_distance_km=np.inf)

    @unittest.skipUnless(os.path.exists(DATUMS), "tides_datums is not built")
    def test_agrees_with_tides_datums(self):
        with tempfile.TemporaryDirectory() as case:
            cases.copy_example(case)
            self.assertEqual(cases.run_tool(TOOL, case).returncode, 0)
            subprocess.run([DATUMS, "--epoch", "2019-2020", "--nodal", "yearly", "--max-distance", "inf"], cwd=case,
                           check=True, timeout=60, stderr=subprocess.DEVNULL)
            with open(os.path.join(case, "datums.csv")) as f:
                rows = list(csv.DictReader(f))
        self.assertEqual(len(rows), len(self.d))
        frame = self.d.to_dataframe()
        self.assertEqual(list(frame.columns), list(rows[0].keys()))
        worst = 0.0
        for i, row in enumerate(rows):
            self.assertEqual(int(row["outside"]), int(self.d.outside[i]))
            self.assertAlmostEqual(float(row["distance_km"]), float(self.d.distance_km[i]), delta=0.002)
            for name in tc._datums.LEVELS:
                worst = max(worst, abs(float(row[name + "_m"]) - frame[name + "_m"][i]))
        # tides.out keeps 5 digits and 3 decimals of a degree, datums.csv 0.1 mm.
        self.assertLess(worst, 2.0e-4)

    def test_levels_and_views(self):
        d = self.d
        # Beyond the distance limit a position's levels are NaN, the others as without it.
        near = self.model.datums(self.lon, self.lat, epoch=EPOCH, nodal="yearly")
        far = near.distance_km > 10
        self.assertTrue(far.any() and np.isnan(near.levels[far]).all())
        np.testing.assert_array_equal(near.levels[~far], d.levels[~far])
        np.testing.assert_array_equal(d.GT, d.MHHW - d.MLLW)
        self.assertTrue(np.all(d.HAT > d.MHHW) and np.all(d.MLLW > d.LAT))
        x = d.to_xarray()
        self.assertEqual(x.attrs["epoch_first_year"], 2019)
        self.assertEqual(x.attrs["nodal_convention"], "yearly")
        self.assertEqual(x["MLLW"].attrs["units"], "m")
        np.testing.assert_array_equal(x["LAT"].values, d.LAT)

    @unittest.skipUnless(cases.have("dask"), "dask is not installed")
    def test_dask_gives_the_same_bits(self):
        import dask.array as da
        lazy = self.model.datums(da.from_array(self.lon, chunks=5), da.from_array(self.lat, chunks=5), epoch=EPOCH,
                                 nodal="yearly", max_distance_km=np.inf)
        self.assertIn("dask", repr(lazy))
        np.testing.assert_array_equal(lazy.compute().levels, self.d.levels)
        self.assertEqual(list(lazy.to_dataframe().columns), list(self.d.to_dataframe().columns))

    def test_refusals(self):
        for epoch, message in (((2001, 1983), "ends before it starts"), ((1983,), "two years"),
                               (("x", 2001), "two years"), ((1066, 1070), "from 1800 to 2200")):
            with self.assertRaisesRegex(ValueError, message):
                self.model.datums(self.lon, self.lat, epoch=epoch)
        with self.assertRaisesRegex(ValueError, "nodal"):
            self.model.datums(self.lon, self.lat, nodal="monthly")
        with self.assertRaisesRegex(ValueError, "datum"):
            self.model.predict(self.lon, self.lat, ["2026-01-01"], datum="MHW")

    def test_predictions_above_a_datum_and_yearly(self):
        times = np.arange("2026-01-01T00", "2026-01-02T00", np.timedelta64(3, "h"), dtype="datetime64[s]")
        lon, lat = self.lon[:2], self.lat[:2]
        plain = self.model.predict(lon, lat, times)
        mllw = self.model.predict(lon, lat, times, datum="MLLW")
        levels = self.model.datums(lon, lat)
        np.testing.assert_array_equal(mllw.elevation, plain.elevation - levels.MLLW[:, None])
        np.testing.assert_array_equal(mllw.east_velocity, plain.east_velocity)
        self.assertIn("elevation_above_MLLW_m", mllw.to_dataframe().columns)
        high_low = self.model.extremes(lon, lat, "2026-01-01", "+1d", datum="MLLW")
        plain_high_low = self.model.extremes(lon, lat, "2026-01-01", "+1d")
        np.testing.assert_array_equal(high_low["elevation_above_MLLW_m"],
                                      plain_high_low["elevation_m"] - levels.MLLW[plain_high_low["position"] - 1])
        yearly = self.model.predict(lon, lat, times, nodal="yearly")
        step = np.abs(yearly.elevation - plain.elevation).max()
        self.assertTrue(0 < step < 0.05, step)


if __name__ == "__main__":
    unittest.main()
