"""The result's views: the data frame laid out as the tidy CSV (its columns, the values of the
arrays, the outside flag as 0/1) and equal to the CSV the tool writes, name for name and bit for
bit, with and without --max-index; the xarray Dataset as the tidy NetCDF file (dimensions,
coordinates, units, flag attributes), max_index making values NaN, the choice of constituents
by name in any case, the current ellipse against an independent computation from the rotating
parts for circular, linear, clockwise and anticlockwise currents, and the pickled model."""
import csv
import os
import pickle
import subprocess
import tempfile
import unittest
import warnings

import numpy as np

import cases
import tides_coastdata as tc
from tides_coastdata._constants import current_ellipse

LON = [-69.72413, -70.4, -69.36119, -69.6]
LAT = [41.83863, 41.2, 41.20887, 41.5]


class Views(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        warnings.simplefilter("ignore", tc.OutsideMeshWarning)
        cls.model = tc.open(cases.EXAMPLE)
        cls.r = cls.model.constants(LON, LAT)

    @unittest.skipUnless(cases.have("pandas"), "pandas is not installed (Debian: python3-pandas)")
    def test_dataframe_columns_and_values(self):
        df = self.r.to_dataframe()
        self.assertEqual(list(df.columns[:9]), ["position", "longitude", "latitude", "outside", "proximity_index",
                                                "element", "distance_km", "M2_elevation_amplitude_m",
                                                "M2_elevation_phase_deg"])
        self.assertEqual(len(df.columns), 7 + 10 * 5)
        self.assertEqual(df["distance_km"].to_numpy().tobytes(), self.r.distance_km.tobytes())
        self.assertIn("O1_ellipse_semi_minor_m_per_s", df.columns)
        self.assertEqual(list(df["outside"]), [int(o) for o in self.r.outside])
        self.assertEqual(df["K1_north_velocity_phase_deg"].to_numpy().tobytes(),
                         self.r.north_velocity_phase[:, 3].tobytes())
        self.assertEqual(df["position"].tolist(), [1, 2, 3, 4])

    @unittest.skipUnless(cases.have("xarray"), "xarray is not installed (Debian: python3-xarray)")
    def test_xarray_layout(self):
        ds = self.r.to_xarray()
        self.assertEqual(dict(ds.sizes), {"position": 4, "constituent": 5})
        self.assertEqual(list(ds.constituent.values), ["M2", "S2", "N2", "K1", "O1"])
        self.assertEqual(ds.elevation_amplitude.dims, ("position", "constituent"))
        self.assertEqual(ds.east_velocity_amplitude.attrs["units"], "m s-1")
        self.assertEqual(ds.longitude.attrs["units"], "degrees_east")
        self.assertEqual(ds.outside.attrs["flag_meanings"], "inside_mesh outside_mesh")
        self.assertEqual(list(ds.outside.attrs["flag_values"]), [0, 1])
        self.assertEqual(ds.elevation_phase.values.tobytes(), self.r.elevation_phase.tobytes())
        self.assertEqual(ds.distance_km.attrs["units"], "km")
        self.assertEqual(ds.attrs["max_distance_km"], 10.0)

    def test_max_index_and_constituent_choice(self):
        r = self.model.constants(LON, LAT, constituents=["k1", "M2"], max_index=1.0e-5)
        self.assertEqual(r.constituents, ["K1", "M2"])
        far = self.r.proximity_index > np.float32(1.0e-5)
        self.assertTrue(far.any() and not far.all())
        self.assertTrue(np.isnan(r.harmonics[far]).all())
        self.assertEqual(r.harmonics[~far].tobytes(), self.r.harmonics[~far][:, [3, 0]].tobytes())
        self.assertTrue(np.isnan(r.values()[9][far]).all())

    def test_constituent_table(self):
        c = self.model.constituents
        self.assertEqual(len(c), 5)
        self.assertEqual(c.frequency.dtype, np.float32)
        self.assertEqual(c.index("o1"), 4)

    def test_pickled_model_opens_the_same_files(self):
        again = pickle.loads(pickle.dumps(self.model))
        self.assertEqual((again.grd, again.tdb), (self.model.grd, self.model.tdb))
        self.assertEqual(again.constants(LON, LAT).harmonics.tobytes(), self.r.harmonics.tobytes())
        self.assertIs(pickle.loads(pickle.dumps(self.model)), again)  # opened once per process


class TidyCsv(unittest.TestCase):
    @unittest.skipUnless(cases.have("pandas"), "pandas is not installed (Debian: python3-pandas)")
    def test_dataframe_equals_the_tools_csv(self):
        # Names that the stems must change: a repeated one, a character that is no letter.
        names = ("M2", "S2", "M2", "K-1")
        for max_index in (None, "1e-5"):
            with self.subTest(max_index=max_index), tempfile.TemporaryDirectory() as case:
                x, y = cases.write_grid_case(case, 10, 240, 11, irregular_blocks=(100,), constituents=names)
                options = ["--max-distance", "inf"] + ([] if max_index is None else ["--max-index", max_index])
                run = subprocess.run([os.environ["TIDES_BINARY"], "--csv", "tides.csv"] + options, cwd=case,
                                     capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 0, run.stderr)
                with open(os.path.join(case, "tides.csv"), newline="") as f:
                    rows = list(csv.reader(f))
                self.assertEqual(rows[0][6], "distance_km")
                df = tc.open(case).constants(x, y, max_index=None if max_index is None else float(max_index),
                                             max_distance_km=np.inf).to_dataframe()
                self.assertEqual(list(df.columns), rows[0])
                self.assertIn("M2_3_ellipse_phase_deg", rows[0])
                self.assertIn("K_1_elevation_amplitude_m", rows[0])
                self.assertEqual(len(rows) - 1, len(df))
                missing = 0
                for c, name in enumerate(rows[0]):
                    ours = df[name].to_numpy()
                    if ours.dtype.kind == "f":
                        theirs = np.array([np.float32(v) if v else np.nan for v in (r[c] for r in rows[1:])],
                                          np.float32)
                        missing += int(np.isnan(theirs).sum())
                        self.assertEqual(ours.astype(np.float32).tobytes(), theirs.tobytes(), name)
                    else:
                        self.assertEqual(ours.tolist(), [int(r[c]) for r in rows[1:]], name)
                self.assertEqual(missing > 0, max_index is not None)


def independent_ellipse(au, gu, av, gv):
    """Samples u + iv over a period and measures the ellipse."""
    t = np.linspace(0.0, 2.0 * np.pi, 3600001)
    w = au * np.cos(t - np.radians(gu)) + 1j * av * np.cos(t - np.radians(gv))
    at = np.argmax(np.abs(w))
    major = np.abs(w[at])
    minor = np.abs(w).min()
    turn = np.sign(np.imag(np.conj(w[at]) * w[(at + 1) % len(t)]))
    incl = np.degrees(np.angle(w[at])) % 180.0
    return major, turn * minor, incl


class Ellipse(unittest.TestCase):
    def test_against_sampled_currents(self):
        table = [  # east amp, phase, north amp, phase
            ("anticlockwise circle", 1.0, 0.0, 1.0, 90.0),
            ("clockwise circle", 1.0, 90.0, 1.0, 0.0),
            ("linear along 45", 0.5, 30.0, 0.5, 30.0),
            ("linear along 135", 0.5, 30.0, 0.5, 210.0),
            ("anticlockwise ellipse", 0.8, 10.0, 0.3, 100.0),
            ("clockwise ellipse", 0.3, 200.0, 0.9, 140.0),
        ]
        for what, au, gu, av, gv in table:
            with self.subTest(what):
                east = np.array([[au, gu]], np.float32)
                north = np.array([[av, gv]], np.float32)
                major, minor, incl, phase = (float(v) for v in current_ellipse(east, north)[0])
                m, n, i = independent_ellipse(au, gu, av, gv)
                self.assertAlmostEqual(major, m, places=5)
                self.assertAlmostEqual(minor, n, places=5)
                if abs(abs(minor) - major) > 1e-3:  # a circle has no inclination
                    self.assertAlmostEqual(min(abs(incl - i), 180 - abs(incl - i)), 0.0, places=2)
                self.assertTrue(0.0 <= incl < 180.0 and 0.0 <= phase < 360.0)


if __name__ == "__main__":
    unittest.main()
