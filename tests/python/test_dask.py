"""Dask arrays of positions: a chunked run, on the threaded and on the process scheduler (the
model travels as its file paths), gives the bits of the plain call, uneven chunks, chunks of
different sizes for longitude and latitude, chosen constituents and a proximity cap included;
the dask-backed Dataset computes to the plain one; the distance and a NaN row come through, and
the call's one warning comes at compute()."""
import unittest
import warnings

import numpy as np

import cases
import tides_coastdata as tc

try:
    import dask
    import dask.array as da
except ImportError:  # pragma: no cover
    dask = None


@unittest.skipIf(dask is None, "dask is not installed (Debian: python3-dask)")
class Dask(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model = tc.open(cases.EXAMPLE)
        rng = np.random.default_rng(3)
        cls.lon = rng.uniform(-70.6, -68.6, 5000)
        cls.lat = rng.uniform(40.8, 42.2, 5000)
        warnings.simplefilter("ignore", tc.OutsideMeshWarning)
        cls.plain = cls.model.constants(cls.lon, cls.lat)

    def check(self, r):
        self.assertEqual(r.harmonics.tobytes(), self.plain.harmonics.tobytes())
        self.assertEqual(r.element.tobytes(), self.plain.element.tobytes())
        self.assertEqual(r.proximity_index.tobytes(), self.plain.proximity_index.tobytes())
        self.assertEqual(r.outside.tobytes(), self.plain.outside.tobytes())

    def test_chunked_runs_give_the_plain_bits(self):
        lon = da.from_array(self.lon, chunks=700)
        lat = da.from_array(self.lat, chunks=1300)
        lazy = self.model.constants(lon, lat)
        self.assertEqual(lazy.harmonics.numblocks[0], 8)
        self.check(lazy.compute())
        with dask.config.set(scheduler="processes", num_workers=2):
            self.check(self.model.constants(da.from_array(self.lon, chunks=2500),
                                            da.from_array(self.lat, chunks=2500)).compute())

    def test_chosen_constituents_and_max_index_give_those_columns_of_the_plain_call(self):
        expected = self.plain.harmonics[:, [self.model.constituents.index("K1"), self.model.constituents.index("M2")]]
        expected[self.plain.proximity_index > np.float32(1e-3)] = np.nan
        self.assertTrue(np.isnan(expected).any() and not np.isnan(expected).all())
        chosen = dict(constituents=["K1", "m2"], max_index=1e-3)
        lazy = self.model.constants(da.from_array(self.lon, chunks=900), da.from_array(self.lat, chunks=900), **chosen)
        for r in self.model.constants(self.lon, self.lat, **chosen), lazy.compute():
            self.assertEqual(r.constituents, ["K1", "M2"])
            self.assertEqual(r.harmonics.tobytes(), expected.tobytes())
            self.assertEqual(r.element.tobytes(), self.plain.element.tobytes())

    @unittest.skipUnless(cases.have("xarray"), "xarray is not installed (Debian: python3-xarray)")
    def test_dask_dataset_computes_to_the_plain_one(self):
        lazy = self.model.constants(da.from_array(self.lon, chunks=1000), da.from_array(self.lat, chunks=1000))
        ds = lazy.to_xarray()
        self.assertIsInstance(ds.elevation_amplitude.data, da.Array)
        plain = self.plain.to_xarray()
        for name in plain.data_vars:
            self.assertEqual(ds[name].values.tobytes(), plain[name].values.tobytes(), name)

    def test_new_fields_and_one_warning_at_compute(self):
        lon = self.lon.copy()
        lon[4321] = np.nan
        with warnings.catch_warnings(record=True) as seen:
            warnings.simplefilter("always")
            plain = self.model.constants(lon, self.lat)
            lazy = self.model.constants(da.from_array(lon, chunks=1000), da.from_array(self.lat, chunks=1000))
            self.assertEqual(len(seen), 1)  # the plain call's; the lazy one warns when computed
            got = lazy.compute()
        self.assertEqual([type(w.message) for w in seen], [tc.OutsideMeshWarning] * 2)
        self.assertEqual(str(seen[0].message), str(seen[1].message))
        self.assertEqual(got.distance_km.tobytes(), plain.distance_km.tobytes())
        self.assertEqual(got.harmonics.tobytes(), plain.harmonics.tobytes())
        self.assertTrue(np.isnan(got.harmonics[4321]).all() and got.outside[4321])
        self.assertEqual(lazy.to_xarray().distance_km.values.tobytes(), plain.distance_km.tobytes())

    def test_errors_of_a_chunk(self):
        with self.assertRaises(ValueError):
            self.model.constants(da.from_array(self.lon), da.from_array(self.lat[:10]))


if __name__ == "__main__":
    unittest.main()
