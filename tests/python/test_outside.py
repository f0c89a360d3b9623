"""Positions outside the mesh: distance_km against the geometry of a grid's west edge, the limits
(max_distance_km by default 10 km, inf, either limit blanking, flags and distances staying), the
one warning of a call with its counts, a list shifted by +360 degrees (no value left, the
convention warning with the numbers of tides_coastdata's own convention line), rows with a NaN,
infinite or masked coordinate or no element to serve them, and a model opened by relative paths
that still replays after os.chdir."""
import os
import re
import tempfile
import unittest
import warnings

import numpy as np

import cases
import tides_coastdata as tc

TOOL = os.environ["TIDES_BINARY"]


def call(f, *args, **options):
    """f's result and the warnings it gave."""
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        result = f(*args, **options)
    return result, [w.message for w in seen]


class Outside(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        # Nodes from -70 to -69.89 east, 40 to 40.11 north; the west edge is the meridian -70.
        cases.write_grid_case(cls.dir.name, 12, 12, 21, irregular_blocks=(144,), constituents=("M2",))
        cls.model = tc.open(cls.dir.name)
        # Inside; due west of the edge by 0.05, 0.2 and 1 degree; a position 360 degrees east.
        cls.lon = np.array([-69.95, -70.05, -70.2, -71.0, 290.05], np.float32)
        cls.lat = np.array([40.05, 40.05, 40.05, 40.05, 40.05], np.float32)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_distance_against_the_geometry(self):
        r, _ = call(self.model.constants, self.lon, self.lat)
        self.assertEqual(r.distance_km[0], 0.0)
        # The great-circle distance to the chosen element's edges, sampled densely.
        with open(os.path.join(self.dir.name, "coastdata.grd")) as f:
            lines = f.read().splitlines()
        ne, nn = (int(v) for v in lines[1].split())
        nodes = {int(l.split()[0]): (float(l.split()[1]), float(l.split()[2])) for l in lines[2:2 + nn]}
        elements = {int(l.split()[0]): [int(v) for v in l.split()[2:5]] for l in lines[2 + nn:2 + nn + ne]}
        for j in range(1, 4):
            corners = [nodes[k] for k in elements[int(r.element[j])]]
            t = np.linspace(0.0, 1.0, 20001)
            px = np.concatenate([a[0] + t * (b[0] - a[0]) for a, b in zip(corners, corners[1:] + corners[:1])])
            py = np.concatenate([a[1] + t * (b[1] - a[1]) for a, b in zip(corners, corners[1:] + corners[:1])])
            p0, l0, p1, l1 = (np.radians(v) for v in (float(self.lat[j]), float(self.lon[j]), py, px))
            h = np.sin((p1 - p0) / 2) ** 2 + np.cos(p0) * np.cos(p1) * np.sin((l1 - l0) / 2) ** 2
            want = (2 * 6371.0088 * np.arcsin(np.sqrt(h))).min()
            self.assertAlmostEqual(r.distance_km[j] / want, 1.0, delta=0.01, msg="position %d" % j)
        # At least the distance to the mesh's west edge, the meridian -70 (a degree of longitude
        # at 40.05 N is 85.2 km).
        self.assertGreater(r.distance_km[1], 0.05 * 85.2 * 0.99)
        self.assertGreater(r.distance_km[4], 10000.0)  # never wrapped
        self.assertEqual(r.distance_km.dtype, np.float32)
        self.assertEqual(list(r.outside), [False, True, True, True, True])

    def test_limits(self):
        every, _ = call(self.model.constants, self.lon, self.lat, max_distance_km=np.inf)
        self.assertTrue(np.isfinite(every.harmonics).all())
        table = [  # options, positions with NaN values
            ({}, [2, 3, 4]),  # 10 km by default: 4.3 km kept, 17 km and farther blanked
            ({"max_distance_km": 50}, [3, 4]),
            ({"max_distance_km": 0}, [1, 2, 3, 4]),
            ({"max_distance_km": None}, []),
            ({"max_distance_km": np.inf, "max_index": 1e-5}, [1, 2, 3, 4]),
            ({"max_distance_km": 50, "max_index": float(every.proximity_index[2])}, [3, 4]),
            ({"max_distance_km": 5, "max_index": float(every.proximity_index[2]) / 2}, [2, 3, 4]),
        ]
        for options, blank in table:
            with self.subTest(options):
                r, seen = call(self.model.constants, self.lon, self.lat, **options)
                self.assertEqual([j for j in range(5) if np.isnan(r.harmonics[j]).all()], blank)
                kept = [j for j in range(5) if j not in blank]
                self.assertEqual(r.harmonics[kept].tobytes(), every.harmonics[kept].tobytes())
                for name in ("outside", "distance_km", "proximity_index", "element"):
                    self.assertEqual(getattr(r, name).tobytes(), getattr(every, name).tobytes(), name)
                self.assertEqual(len(seen), 1)
                self.assertIsInstance(seen[0], tc.OutsideMeshWarning)
                self.assertEqual((seen[0].positions, seen[0].outside, seen[0].blanked), (5, 4, len(blank)))
                self.assertIn("4 of 5 positions lie outside the mesh", str(seen[0]))
                s, seen = call(self.model.predict, self.lon, self.lat, ["2026-01-01T00:00Z", "2026-01-01T06:00Z"],
                               **options)
                self.assertEqual([j for j in range(5) if np.isnan(s.elevation[j]).all()], blank)
                self.assertTrue(np.isfinite(s.elevation[kept]).all())
                self.assertEqual(s.distance_km.tobytes(), every.distance_km.tobytes())
                self.assertEqual(len(seen), 1)

    def test_no_warning_inside(self):
        r, seen = call(self.model.constants, self.lon[:1], self.lat[:1])
        self.assertEqual(seen, [])

    def test_rows_without_a_position(self):
        lon = np.ma.masked_array([-69.95, np.nan, -69.95, -69.95, 3e38, -69.96], mask=[0, 0, 0, 1, 0, 0])
        lat = np.array([40.05, 40.05, np.inf, 40.05, 3e38, 1e39])
        r, seen = call(self.model.constants, lon, lat, max_distance_km=np.inf)
        alone, _ = call(self.model.constants, [-69.95], [40.05])
        self.assertEqual(r.harmonics[0].tobytes(), alone.harmonics[0].tobytes())
        self.assertTrue(np.isnan(r.harmonics[1:]).all())
        self.assertEqual(list(r.outside), [False] + [True] * 5)
        self.assertTrue(np.isnan(r.distance_km[1:]).all())
        self.assertEqual(list(r.element[1:]), [0] * 5)
        self.assertEqual((seen[0].outside, seen[0].blanked, seen[0].not_finite), (5, 5, 4))
        self.assertIn("not a finite number", str(seen[0]))

    def test_relative_paths_after_chdir(self):
        # The last node's block spreads over two lines: a position in its element needs the replay,
        # which reads the database again, after the working directory has changed.
        here = os.getcwd()
        os.chdir(self.dir.name)
        try:
            model = tc.open(grd="coastdata.grd", tdb="coastdata.tdb")
        finally:
            os.chdir(here)
        with tempfile.TemporaryDirectory() as elsewhere:
            os.chdir(elsewhere)
            try:
                corner = model.constants([-69.8905], [40.1095]).harmonics
            finally:
                os.chdir(here)
        self.assertEqual(corner.tobytes(), self.model.constants([-69.8905], [40.1095]).harmonics.tobytes())
        self.assertEqual(model.tdb, os.path.join(self.dir.name, "coastdata.tdb"))


class Shifted(unittest.TestCase):
    def test_a_list_shifted_by_360(self):
        with tempfile.TemporaryDirectory() as case:
            cases.write_grid_case(case, 10, 1, 31, constituents=("M2",))
            rng = np.random.default_rng(32)
            x = np.float32(rng.uniform(-70.0, -69.91, 300)) + np.float32(360.0)
            y = np.float32(rng.uniform(40.0, 40.09, 300))
            x[:40] -= np.float32(360.0)  # some in the mesh's convention
            x[40:60] = np.float32(rng.uniform(100.0, 120.0, 20))  # and some nowhere
            with open(os.path.join(case, "tides.in"), "w") as f:
                f.write("%d\n" % len(x) + "".join("%s %s\n" % (cases.text(a), cases.text(b)) for a, b in zip(x, y)))
            run = cases.run_tool(TOOL, case)
            self.assertEqual(run.returncode, 0, run.stderr)
            line = run.stderr.splitlines()[1]
            model = tc.open(case)
            r, seen = call(model.constants, x, y)
            s, seen_p = call(model.predict, x, y, np.arange("2026-01-01", "2026-01-02", np.timedelta64(1, "h"),
                                                            dtype="datetime64[s]"))
            e, seen_e = call(model.extremes, x, y, "2026-01-01", "+1d")
        self.assertTrue(np.isnan(r.harmonics[40:]).all())
        self.assertLess(np.nanmax(r.elevation_amplitude), 3.0)
        self.assertTrue(np.isnan(s.elevation[40:]).all())
        self.assertLess(np.nanmax(np.abs(s.elevation)), 3.0 * 3)
        self.assertEqual(sorted(set(e.position)), list(range(1, 41)))
        for w in seen + seen_p + seen_e:
            self.assertIsInstance(w, tc.ConventionWarning)
        self.assertEqual([str(w) for w in seen_p + seen_e], [str(seen[0])] * 2)
        w = seen[0]
        self.assertEqual(len(seen), 1)
        self.assertEqual((w.positions, w.outside, w.blanked), (300, 260, 260))
        # The numbers of the tool's own line: "260 of 300 positions lie outside the mesh;
        # shifted by -360 degrees 240 of them would lie inside: ..."
        self.assertEqual(re.sub(r"^tides_coastdata: ", "", line), w.convention)
        self.assertIn("shifted by -360 degrees 240 of them would lie inside", w.convention)
        self.assertTrue(str(w).endswith(w.convention))


if __name__ == "__main__":
    unittest.main()
