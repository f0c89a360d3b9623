"""The tide itself at positions and instants, from their constants through the prediction
library (the astronomical arguments, nodal corrections and the harmonic sum in double precision,
as tides_predict computes them): instants as numpy datetime64, datetime (naive ones taken as
UTC) or text as tides_predict reads it (its own reader, from the compiled core), the result as
(positions, times) arrays of the elevation (m) and the east and north velocity (m/s), NaN where
the constants are, or (positions,) arrays for a track, one instant per position; and the high
and low waters of the elevation as the extremes file's rows."""
import datetime
import time
import warnings

import numpy as np

from . import _core

QUANTITIES = (("elevation", "m", "sea surface elevation"),
              ("east_velocity", "m s-1", "eastward velocity"),
              ("north_velocity", "m s-1", "northward velocity"))


def unix_seconds(times):
    """Seconds since 1970-01-01T00:00Z of datetime64 values, datetimes or strings, and the
    instants as datetime64[ns]."""
    t = np.asarray(times)
    if t.ndim == 0:
        t = t.reshape(1)
    if t.ndim != 1:
        raise ValueError("times must be one-dimensional, not of shape %s" % (t.shape,))
    now = time.time()
    if t.dtype == object or t.dtype.kind in "US":
        seconds = np.array([_one_instant(j, v, now) for j, v in enumerate(t)], dtype=np.float64)
        return seconds, _instants(seconds)
    if not np.issubdtype(t.dtype, np.datetime64):
        raise ValueError("times must be datetime64 or datetime values, not %s" % t.dtype)
    t = t.astype("datetime64[ns]")
    if np.isnat(t).any():
        raise ValueError("time %d is not a time (NaT)" % int(np.flatnonzero(np.isnat(t))[0]))
    ns = t.astype(np.int64)
    return (ns // 1_000_000_000).astype(np.float64) + (ns % 1_000_000_000).astype(np.float64) * 1e-9, t


def _one_instant(j, v, now):
    """Seconds since 1970 of time j of a list: a string as tides_predict reads it (a form its
    reader refuses is tried as numpy reads a datetime64 without a zone), a datetime or a
    datetime64."""
    if isinstance(v, (bytes, np.bytes_)):
        v = v.decode("ascii", "replace")
    if isinstance(v, str):
        seconds = _core.parse_instant(v.strip(), now)
        if seconds is not None:
            return seconds
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("error", DeprecationWarning)  # a zone numpy would drop
                v = np.datetime64(v.strip(), "ns")
        except (ValueError, DeprecationWarning):
            raise ValueError("time %d is %r: expected now, today, a date or an ISO 8601 time such as "
                             "2026-01-01T06:30Z or 2026-01-01T06:30+01:00" % (j, v)) from None
    elif isinstance(v, datetime.datetime):
        if v.tzinfo is not None:
            v = v.astimezone(datetime.timezone.utc).replace(tzinfo=None)
        v = np.datetime64(v, "ns")
    elif isinstance(v, (datetime.date, np.datetime64)):
        v = np.datetime64(v, "ns")
    else:
        raise ValueError("time %d is %r, not a datetime, datetime64 or text" % (j, v))
    if np.isnat(v):
        raise ValueError("time %d is not a time (NaT)" % j)
    ns = int(v.astype(np.int64))
    return float(ns // 1_000_000_000) + float(ns % 1_000_000_000) * 1e-9


def _instants(seconds):
    """datetime64[ns] of seconds since 1970 (to the nanosecond)."""
    whole = np.floor(seconds)
    ns = whole.astype(np.int64) * 1_000_000_000 + np.round((seconds - whole) * 1e9).astype(np.int64)
    return ns.astype("datetime64[ns]")


def instant_seconds(start, end):
    """Seconds since 1970 of a range's start and end; end may be an offset from start: text
    with a leading "+" ("+7d", "+36h", "+90m") or a timedelta. ValueError for an end before the
    start."""
    t0 = unix_seconds([start])[0][0]
    if isinstance(end, str) and end.strip().startswith("+"):
        offset = _core.parse_duration(end.strip()[1:])
        if offset is None:
            raise ValueError("end %r: expected an offset such as +7d, +36h, +90m or +30s" % end)
        t1 = t0 + offset
    elif isinstance(end, (datetime.timedelta, np.timedelta64)):
        t1 = t0 + np.timedelta64(end, "ns").astype(np.int64) * 1e-9
    else:
        t1 = unix_seconds([end])[0][0]
    if t1 < t0:
        raise ValueError("the end (%s) is before the start (%s)" % (_instants(np.array([t1]))[0],
                                                                    _instants(np.array([t0]))[0]))
    return t0, t1


class Prediction:
    """elevation, east_velocity, north_velocity: float64 arrays (positions, times), or
    (positions,) for a track (pairs: times[j] is position j's instant); lon, lat, outside and
    distance_km per position; times as datetime64[ns]; constituents summed."""

    def __init__(self, lon, lat, outside, distance_km, times, values, constituents, pairs=False, datum=None):
        self.lon, self.lat, self.outside, self.distance_km, self.times = lon, lat, outside, distance_km, times
        self.elevation, self.east_velocity, self.north_velocity = values
        self.constituents = list(constituents)
        self.pairs = pairs
        self.datum = datum  # the chart datum the elevation is above; None: the constants' mean level

    def __repr__(self):
        if self.pairs:
            return "<tides_coastdata.Prediction: a track of %d positions and times, constituents %s>" % (
                self.elevation.shape[0], " ".join(self.constituents))
        return "<tides_coastdata.Prediction: %d positions x %d times, constituents %s>" % (
            self.elevation.shape[0], self.elevation.shape[1], " ".join(self.constituents))

    def compute(self):
        return self

    def to_dataframe(self):
        """A pandas DataFrame laid out as tides_predict's predict.csv, one row per position and
        time (position by position, each in the order of the times; for a track one row per
        position): position (from 1), longitude, latitude, outside (0/1), distance_km, time
        (UTC), elevation_m (elevation_above_MLLW_m above a datum), east_m_s, north_m_s (NaN where
        the values are)."""
        import pandas as pd
        n = self.elevation.shape[0]
        m = 1 if self.pairs else self.elevation.shape[1]
        each = (lambda a: np.asarray(a)) if self.pairs else (lambda a: np.repeat(np.asarray(a), m))
        return pd.DataFrame({
            "position": each(np.arange(1, n + 1, dtype=np.int64)),
            "longitude": each(self.lon),
            "latitude": each(self.lat),
            "outside": each(np.asarray(self.outside).astype(np.int8)),
            "distance_km": each(self.distance_km),
            "time": np.asarray(self.times) if self.pairs else np.tile(np.asarray(self.times), n),
            elevation_column(self.datum): np.asarray(self.elevation).reshape(-1),
            "east_m_s": np.asarray(self.east_velocity).reshape(-1),
            "north_m_s": np.asarray(self.north_velocity).reshape(-1),
        })

    def to_xarray(self):
        """An xarray Dataset with dimensions position and time (a track: position alone, with
        each position's time as a coordinate), longitude, latitude, the outside flag and the
        distance from the mesh per position, and the three quantities with CF units."""
        import xarray as xr
        n = self.elevation.shape[0]
        dims = ("position",) if self.pairs else ("position", "time")
        data = {name: (dims, getattr(self, name), {"units": units, "long_name": long_name})
                for name, units, long_name in QUANTITIES}
        if self.datum is not None:
            data["elevation"][2]["comment"] = "above the chart datum " + self.datum
        data["outside"] = ("position", np.asarray(self.outside).astype(np.int8),
                           {"flag_values": np.array([0, 1], dtype=np.int8),
                            "flag_meanings": "inside_mesh outside_mesh"})
        data["distance_km"] = ("position", self.distance_km,
                               {"units": "km", "long_name": "distance from the mesh: 0 inside it, else to the "
                                                            "nearest point of the element chosen"})
        coords = {"position": ("position", np.arange(1, n + 1, dtype=np.int32)),
                  "time": ("position" if self.pairs else "time", self.times),
                  "longitude": ("position", self.lon, {"units": "degrees_east", "standard_name": "longitude"}),
                  "latitude": ("position", self.lat, {"units": "degrees_north", "standard_name": "latitude"})}
        return xr.Dataset(data, coords=coords, attrs={
            "Conventions": "CF-1.8", "constituents": " ".join(self.constituents),
            "source": "tides_coastdata " + _core.__version__ + ", astronomical arguments and nodal corrections"})


def _columns(constants, q):
    return (np.ascontiguousarray(constants.harmonics[:, :, q, 0], dtype=np.float64),
            np.ascontiguousarray(constants.harmonics[:, :, q, 1], dtype=np.float64))


def elevation_column(datum):
    """The elevation's column as tides_predict names it: elevation_m, elevation_above_MLLW_m."""
    return "elevation_m" if datum is None else "elevation_above_%s_m" % datum


def datum_level(constants, nodal, datum, threads):
    """Per position the level of the chart datum (LAT, MLLW, MSL) over the default epoch under
    the convention, as tides_predict --datum computes it; 0 for None and MSL."""
    if datum is None or datum == "MSL":
        return np.zeros(len(constants.lon))
    from ._datums import DEFAULT_EPOCH, LEVELS, datum_levels
    return datum_levels(constants, DEFAULT_EPOCH, nodal, threads)[:, LEVELS.index(datum)]


def predict(constants, seconds, times, threads, nodal="instant", datum=None):
    """The Prediction of a Constants (numpy-backed) at instants, under the node-factor
    convention `nodal`, the elevation above `datum`. The three arrays are made and filled in
    place by the compiled core straight from the constants' harmonics."""
    names = constants.constituents
    values = list(_core.predict(names, seconds, constants.harmonics, list(range(len(names))), threads, nodal))
    if datum is not None:
        values[0] -= datum_level(constants, nodal, datum, threads)[:, None]
    return Prediction(constants.lon, constants.lat, constants.outside, constants.distance_km, times, values, names,
                      datum=datum)


def predict_pairs(constants, seconds, times, threads, nodal="instant", datum=None):
    """The Prediction of a track: position j of a Constants (numpy-backed) at instant j."""
    names = constants.constituents
    values = [_core.predict_pairs(names, seconds, *_columns(constants, q), threads, nodal) for q in range(3)]
    if datum is not None:
        values[0] = values[0] - datum_level(constants, nodal, datum, threads)
    return Prediction(constants.lon, constants.lat, constants.outside, constants.distance_km, times, values, names,
                      pairs=True, datum=datum)


def extremes_frame(constants, start, end, threads, pd, nodal="instant", datum=None):
    """The high and low waters of a Constants (numpy-backed) from start to end (seconds since
    1970), as the extremes file's rows; positions with NaN elevation constants have none."""
    amp, pha = _columns(constants, 0)
    served = np.flatnonzero(~(np.isnan(amp).any(axis=1) | np.isnan(pha).any(axis=1)))
    at, seconds, elevation, high = _core.extremes(constants.constituents, float(start), float(end),
                                                  np.ascontiguousarray(amp[served]),
                                                  np.ascontiguousarray(pha[served]), threads, nodal)
    j = served[at]
    if datum is not None:
        elevation = elevation - datum_level(constants, nodal, datum, threads)[j]
    return pd.DataFrame({
        "position": (j + 1).astype(np.int64),
        "longitude": constants.lon[j],
        "latitude": constants.lat[j],
        "outside": np.asarray(constants.outside)[j].astype(np.int8),
        "distance_km": constants.distance_km[j],
        "time": (seconds * 1_000_000_000).astype("datetime64[ns]"),
        elevation_column(datum): elevation,
        "kind": np.where(high, "high", "low").astype(object),
    })
