"""model.predict against tides_predict run on the tool's tides.out for the bundled example (the
same library from the rendered constants: agreement within the rounding of tides.out and of
predict.csv), the instants in their several forms (tides_predict's spellings among them, a
trailing Z without numpy's warning), a track (pairs=True) against single calls, the extremes
against tides_predict's extremes file, the data frame laid out as predict.csv, a dask run against
the plain one bit for bit, a list longer than a slice of the streamed prediction, and the refusals: an unknown constituent, a frequency not its name's,
bad times."""
import csv
import datetime
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import warnings

import numpy as np

import cases
import tides_coastdata as tc

TOOL = os.environ["TIDES_BINARY"]
PREDICT = os.path.join(os.path.dirname(TOOL), "tides_predict")


class Predict(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        warnings.simplefilter("ignore", tc.OutsideMeshWarning)
        cls.model = tc.open(cases.EXAMPLE)
        cls.lon, cls.lat = cases.read_positions(cases.EXAMPLE)
        cls.times = np.arange("2026-01-01T00", "2026-01-03T00", np.timedelta64(90, "m"), dtype="datetime64[s]")

    @unittest.skipUnless(os.path.exists(PREDICT), "tides_predict is not built")
    def test_agrees_with_tides_predict(self):
        with tempfile.TemporaryDirectory() as case:
            cases.copy_example(case)
            self.assertEqual(cases.run_tool(TOOL, case).returncode, 0)
            subprocess.run([PREDICT, "--start", "2026-01-01", "--end", "2026-01-02T22:30Z", "--step", "90min",
                            "--max-distance", "inf"],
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

    def test_spellings_of_tides_predict(self):
        plain = self.model.predict(self.lon[:2], self.lat[:2], self.times[:2]).elevation
        with warnings.catch_warnings():
            warnings.simplefilter("error")  # numpy's warning on a zone would fail here
            for times in (["2026-01-01T00:00Z", "2026-01-01T01:30:00Z"], ["2026-01-01", "2026-01-01T02:30+01:00"],
                          np.array(["2026-01-01T00:00Z", "2026-01-01 01:30Z"])):
                with self.subTest(times=times):
                    got = self.model.predict(self.lon[:2], self.lat[:2], times, max_distance_km=np.inf).elevation
                    self.assertEqual(got.tobytes(),
                                     self.model.predict(self.lon[:2], self.lat[:2], self.times[:2],
                                                        max_distance_km=np.inf).elevation.tobytes())
        self.assertTrue(np.isfinite(plain).all())
        before = np.floor(time.time())
        s = self.model.predict(self.lon[:1], self.lat[:1], ["now", "today"])
        now, today = s.times.astype("datetime64[s]").astype(np.int64)
        self.assertTrue(before <= now <= time.time() and today == now // 86400 * 86400)
        for bad in (["2026-01-01T00:00+25:00"], ["yesterday"], ["2026-13-01"]):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                self.model.predict(self.lon[:1], self.lat[:1], bad)

    def test_pairs_against_single_calls(self):
        rng = np.random.default_rng(5)
        times = np.datetime64("2026-03-01T00:00:00") + rng.integers(0, 40 * 86400, len(self.lon)).astype("timedelta64[s]")
        options = dict(max_distance_km=np.inf)
        track = self.model.predict(self.lon, self.lat, times, pairs=True, **options)
        self.assertEqual(track.elevation.shape, (len(self.lon),))
        for j in range(len(self.lon)):
            one = self.model.predict(self.lon[j:j + 1], self.lat[j:j + 1], times[j:j + 1], **options)
            for name in ("elevation", "east_velocity", "north_velocity"):
                self.assertEqual(getattr(track, name)[j].tobytes(), getattr(one, name)[0, 0].tobytes(), (j, name))
        df = track.to_dataframe()
        self.assertEqual(len(df), len(self.lon))
        self.assertEqual(df["time"].to_numpy().tobytes(), times.astype("datetime64[ns]").tobytes())
        with self.assertRaisesRegex(ValueError, "one time per position"):
            self.model.predict(self.lon, self.lat, times[:-1], pairs=True)
        if cases.have("dask"):
            import dask.array as da
            lazy = self.model.predict(da.from_array(self.lon, chunks=4), da.from_array(self.lat, chunks=4), times,
                                      pairs=True, **options)
            self.assertEqual(lazy.compute().elevation.tobytes(), track.elevation.tobytes())
        if cases.have("xarray"):
            ds = track.to_xarray()
            self.assertEqual(ds.elevation.dims, ("position",))
            self.assertEqual(ds.time.dims, ("position",))

    @unittest.skipUnless(cases.have("pandas"), "pandas is not installed (Debian: python3-pandas)")
    def test_dataframe_as_predict_csv(self):
        s = self.model.predict(self.lon[:3], self.lat[:3], self.times[:4])
        df = s.to_dataframe()
        self.assertEqual(list(df.columns), ["position", "longitude", "latitude", "outside", "distance_km", "time",
                                            "elevation_m", "east_m_s", "north_m_s"])
        self.assertEqual(df["position"].tolist(), [1] * 4 + [2] * 4 + [3] * 4)
        self.assertEqual(df["elevation_m"].to_numpy().tobytes(), s.elevation.tobytes())
        self.assertEqual(df["time"].to_numpy()[4:8].tobytes(), self.times[:4].astype("datetime64[ns]").tobytes())
        self.assertEqual(df["distance_km"].tolist()[::4], s.distance_km.tolist())

    @unittest.skipUnless(os.path.exists(PREDICT) and cases.have("pandas"), "tides_predict or pandas is missing")
    def test_extremes_against_tides_predict(self):
        with tempfile.TemporaryDirectory() as case:
            cases.copy_example(case)
            self.assertEqual(cases.run_tool(TOOL, case).returncode, 0)
            subprocess.run([PREDICT, "--start", "2026-01-01", "--end", "2026-01-04T00:00Z", "--step", "1h",
                            "--extremes", "extremes.csv"], cwd=case, check=True, timeout=60, capture_output=True)
            with open(os.path.join(case, "extremes.csv")) as f:
                rows = list(csv.DictReader(f))
        e = self.model.extremes(self.lon, self.lat, "2026-01-01", "+3d")
        self.assertEqual(list(e.columns), ["position", "longitude", "latitude", "outside", "distance_km", "time",
                                           "elevation_m", "kind"])
        # Positions farther than 10 km have no rows here; the file may have them.
        theirs = [r for r in rows if int(r["position"]) in set(e["position"])]
        self.assertGreater(len(e), 17 * 5)
        self.assertEqual(len(theirs), len(e))
        for (_, ours), row in zip(e.iterrows(), theirs):
            self.assertEqual((int(row["position"]), row["kind"]), (ours["position"], ours["kind"]))
            # The two-step way takes tides.out's rounded constants: within seconds and 0.2 mm.
            at = np.datetime64(row["time"].rstrip("Z"), "s")
            self.assertLessEqual(abs(int((ours["time"].to_datetime64() - at) / np.timedelta64(1, "s"))), 5)
            self.assertLess(abs(ours["elevation_m"] - float(row["elevation_m"])), 2e-4)
        j = int(e["position"].iloc[0]) - 1
        self.assertEqual(e["longitude"].iloc[0], self.lon[j])
        self.assertEqual(set(e["kind"]), {"high", "low"})
        whole = self.model.extremes(self.lon, self.lat, np.datetime64("2026-01-01"), np.timedelta64(3, "D"))
        self.assertTrue(whole.equals(e))
        with self.assertRaisesRegex(ValueError, "before the start"):
            self.model.extremes(self.lon, self.lat, "2026-01-02", "2026-01-01")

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

    def test_slices_of_positions_give_the_bits_of_each_position_alone(self):
        # The grid prediction makes the constants of 65536 positions at a time: a list longer
        # than that crosses a slice, and the call still gives one warning with the whole call's
        # counts and, at every position, the values it has alone.
        n = 65536 + 40
        lon, lat = np.resize(self.lon, n).astype(np.float64), np.resize(self.lat, n).astype(np.float64)
        lon[65540] = np.nan
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            many = self.model.predict(lon, lat, self.times[:3], max_index=1.0e-5)
        self.assertEqual(len(caught), 1)
        self.assertEqual(caught[0].filename, __file__)
        self.assertEqual(caught[0].message.positions, n)
        self.assertEqual(caught[0].message.not_finite, 1)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            tail = self.model.predict(lon[65530:], lat[65530:], self.times[:3], max_index=1.0e-5)
        for name in ("elevation", "east_velocity", "north_velocity"):
            self.assertEqual(getattr(many, name)[65530:].tobytes(), getattr(tail, name).tobytes())
        self.assertEqual(many.outside[65530:].tolist(), tail.outside.tolist())
        self.assertEqual(many.distance_km[65530:].tobytes(), tail.distance_km.tobytes())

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
