"""The tide itself at positions and instants, from their constants through the prediction
library (the astronomical arguments, nodal corrections and the harmonic sum in double precision,
as tides_predict computes them): instants as numpy datetime64 or datetime (naive ones taken as
UTC), the result as (positions, times) arrays of the elevation (m) and the east and north
velocity (m/s), NaN where the constants are."""
import datetime

import numpy as np

from . import _core

QUANTITIES = (("elevation", "m", "sea surface elevation"),
              ("east_velocity", "m s-1", "eastward velocity"),
              ("north_velocity", "m s-1", "northward velocity"))


def unix_seconds(times):
    """Seconds since 1970-01-01T00:00Z of datetime64 values, datetimes or ISO 8601 strings, and
    the instants as datetime64[ns]."""
    t = np.asarray(times)
    if t.ndim == 0:
        t = t.reshape(1)
    if t.ndim != 1:
        raise ValueError("times must be one-dimensional, not of shape %s" % (t.shape,))
    if t.dtype == object:
        converted = []
        for j, v in enumerate(t):
            if isinstance(v, datetime.datetime) and v.tzinfo is not None:
                v = v.astimezone(datetime.timezone.utc).replace(tzinfo=None)
            if not isinstance(v, (datetime.datetime, datetime.date, np.datetime64)):
                raise ValueError("time %d is %r, not a datetime or datetime64" % (j, v))
            converted.append(np.datetime64(v, "ns"))
        t = np.array(converted, dtype="datetime64[ns]")
    elif t.dtype.kind in "US":
        try:
            t = t.astype("datetime64[ns]")
        except ValueError as error:
            raise ValueError("times must be datetime64 or datetime values: %s" % error) from None
    elif not np.issubdtype(t.dtype, np.datetime64):
        raise ValueError("times must be datetime64 or datetime values, not %s" % t.dtype)
    t = t.astype("datetime64[ns]")
    if np.isnat(t).any():
        raise ValueError("time %d is not a time (NaT)" % int(np.flatnonzero(np.isnat(t))[0]))
    ns = t.astype(np.int64)
    return (ns // 1_000_000_000).astype(np.float64) + (ns % 1_000_000_000).astype(np.float64) * 1e-9, t


class Prediction:
    """elevation, east_velocity, north_velocity: float64 arrays (positions, times); lon, lat,
    outside per position; times as datetime64[ns]; constituents summed."""

    def __init__(self, lon, lat, outside, times, values, constituents):
        self.lon, self.lat, self.outside, self.times = lon, lat, outside, times
        self.elevation, self.east_velocity, self.north_velocity = values
        self.constituents = list(constituents)

    def __repr__(self):
        return "<tides_coastdata.Prediction: %d positions x %d times, constituents %s>" % (
            self.elevation.shape[0], self.elevation.shape[1], " ".join(self.constituents))

    def compute(self):
        return self

    def to_xarray(self):
        """An xarray Dataset with dimensions position and time, longitude, latitude and the
        outside flag per position, and the three quantities with CF units."""
        import xarray as xr
        n = self.elevation.shape[0]
        data = {name: (("position", "time"), getattr(self, name), {"units": units, "long_name": long_name})
                for name, units, long_name in QUANTITIES}
        data["outside"] = ("position", np.asarray(self.outside).astype(np.int8),
                           {"flag_values": np.array([0, 1], dtype=np.int8),
                            "flag_meanings": "inside_mesh outside_mesh"})
        coords = {"position": ("position", np.arange(1, n + 1, dtype=np.int32)),
                  "time": ("time", self.times),
                  "longitude": ("position", self.lon, {"units": "degrees_east", "standard_name": "longitude"}),
                  "latitude": ("position", self.lat, {"units": "degrees_north", "standard_name": "latitude"})}
        return xr.Dataset(data, coords=coords, attrs={
            "Conventions": "CF-1.8", "constituents": " ".join(self.constituents),
            "source": "tides_coastdata " + _core.__version__ + ", astronomical arguments and nodal corrections"})


def predict(constants, seconds, times, threads):
    """The Prediction of a Constants (numpy-backed) at instants."""
    names = constants.constituents
    values = []
    for q in range(3):
        amp = np.ascontiguousarray(constants.harmonics[:, :, q, 0], dtype=np.float64)
        pha = np.ascontiguousarray(constants.harmonics[:, :, q, 1], dtype=np.float64)
        values.append(_core.predict(names, seconds, amp, pha, threads))
    return Prediction(constants.lon, constants.lat, constants.outside, times, values, names)
