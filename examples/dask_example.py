"""Constants and a day of tide at a million positions on a local dask.distributed cluster of
several worker processes: the positions are a chunked dask array, each chunk one task, the model
sent to the workers as its file paths and opened once in each. The result equals the plain call
bit for bit (checked here on a sample). Needs Debian python3-dask and python3-distributed; run
after `make python` with PYTHONPATH=python, or after `pip install .`. Scale `n` to 1e8 on a real
cluster: memory per worker follows the chunk size, not the list."""
import os

import dask.array as da
import numpy as np
from dask.distributed import Client, LocalCluster

import tides_coastdata as tc

HERE = os.path.dirname(os.path.abspath(__file__))

if __name__ == "__main__":
    n, chunk = 1_000_000, 100_000
    with LocalCluster(n_workers=4, threads_per_worker=1, processes=True) as cluster, Client(cluster) as client:
        print(client)
        model = tc.open(HERE)
        lon = da.random.RandomState(1).uniform(-70.6, -68.6, n, chunks=chunk)
        lat = da.random.RandomState(2).uniform(40.8, 42.2, n, chunks=chunk)
        ds = model.constants(lon, lat, max_index=1.0e-5).to_xarray()  # dask-backed
        m2 = ds.elevation_amplitude.sel(constituent="M2")
        print("M2 elevation amplitude over %d positions inside the mesh: mean %.4f m, max %.4f m" % (
            int((ds.outside == 0).sum().compute()), float(m2.mean().compute()), float(m2.max().compute())))

        times = np.arange("2026-01-01T00", "2026-01-02T00", np.timedelta64(1, "h"), dtype="datetime64[s]")
        s = model.predict(lon, lat, times, max_index=1.0e-5)
        high = s.elevation.max(axis=1)
        print("highest water of the day, mean over positions: %.4f m" % float(da.nanmean(high).compute()))

        sample = slice(123_456, 123_556)
        plain = model.constants(lon[sample].compute(), lat[sample].compute(), max_index=1.0e-5)
        same = np.array_equal(ds.elevation_amplitude[sample].values, plain.elevation_amplitude, equal_nan=True)
        print("chunked on the cluster == plain call on a sample:", same)
