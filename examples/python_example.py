"""The Python module on the bundled example: the constants at three positions (one 60 km
outside the mesh, whose values are NaN under the default limit of 10 km, with a warning), a week of predicted tide there, and a picture of it (python_example.png, or the file
named on the command line). Run after `make python` with PYTHONPATH=python, or after
`pip install .`; needs numpy and matplotlib (Debian python3-numpy, python3-matplotlib)."""
import os
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import tides_coastdata as tc

HERE = os.path.dirname(os.path.abspath(__file__))
model = tc.open(HERE)  # coastdata.grd and coastdata.tdb, read once
print(model)

lon = np.array([-69.72413, -69.36119, -70.40000])
lat = np.array([41.83863, 41.20887, 41.20000])
r = model.constants(lon, lat)
k = r.constituents.index("M2")
for j in range(len(lon)):
    print("position %d (%.5f, %.5f)%s: element %d, M2 elevation %.4f m at %.2f deg" % (
        j + 1, lon[j], lat[j], " %.1f km outside the mesh" % r.distance_km[j] if r.outside[j] else "", r.element[j],
        r.elevation_amplitude[j, k], r.elevation_phase[j, k]))
print(r.to_dataframe().iloc[:, :8].to_string(index=False))

times = np.arange("2026-01-01T00:00", "2026-01-08T00:00", np.timedelta64(10, "m"), dtype="datetime64[s]")
s = model.predict(lon, lat, times)
print("predicted %d positions x %d times; elevation range at position 1: %.3f .. %.3f m" % (
    s.elevation.shape + (s.elevation[0].min(), s.elevation[0].max())))

fig, (top, bottom) = plt.subplots(2, 1, figsize=(10, 6), sharex=True)
for j in range(len(lon)):
    # An outside position's values are extrapolated from the nearest element: dashed (NaN, so
    # not drawn, beyond max_distance_km).
    style = dict(lw=1, ls="--" if s.outside[j] else "-")
    label = "position %d%s" % (j + 1, " (outside the mesh: extrapolated)" if s.outside[j] else "")
    top.plot(times, s.elevation[j], label=label, **style)
    bottom.plot(times, np.hypot(s.east_velocity[j], s.north_velocity[j]), **style)
top.set_ylabel("elevation (m)")
bottom.set_ylabel("current speed (m/s)")
top.legend(loc="upper right", fontsize=8)
top.set_title("Predicted tide, first week of 2026 (%s)" % " ".join(s.constituents))
fig.autofmt_xdate()
out = sys.argv[1] if len(sys.argv) > 1 else "python_example.png"
fig.savefig(out, dpi=100)
print("picture:", out)
