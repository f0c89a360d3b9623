"""The model: a mesh and a constituent database opened once (the compiled core keeps them), and
the calls on arrays of positions. The model keeps its files' absolute paths (a later call may
read the database again), so it works on after os.chdir. A Model pickles as its two file paths;
unpickling opens the files once per process and shares that model, so dask workers each read
them once."""
import functools
import os

import numpy as np

from . import _core
from ._constants import Constants, Constituents, take_columns
from ._outside import (DEFAULT_MAX_DISTANCE_KM, blanked_positions, checked_max_distance, checked_max_index,
                       warn_outside)
from ._datums import DEFAULT_EPOCH, datums, epoch_years
from ._prediction import Prediction, datum_level, extremes_frame, instant_seconds, predict_pairs, unix_seconds


def open(path=None, *, grd=None, tdb=None, threads=None):
    """Opens the model of a case directory (its coastdata.grd and coastdata.tdb) or of two named
    files. The files are read here, once; a bad file raises FileError with the tool's diagnostic
    line. `threads` caps the threads of every call (default: every usable core). Relative paths
    are taken from the current directory now and kept absolute."""
    if path is not None:
        if grd is not None or tdb is not None:
            raise ValueError("give a case directory or grd= and tdb=, not both")
        grd = os.path.join(os.fspath(path), "coastdata.grd")
        tdb = os.path.join(os.fspath(path), "coastdata.tdb")
    elif grd is None or tdb is None:
        raise ValueError("give a case directory, or both grd= and tdb=")
    return Model(os.path.abspath(os.fspath(grd)), os.path.abspath(os.fspath(tdb)), threads)


# Positions whose constants the grid prediction makes at a time (17 MB of harmonics for 11
# constituents).
_PREDICT_SLICE = 65536


@functools.lru_cache(maxsize=8)
def _shared(grd, tdb, threads):
    return Model(grd, tdb, threads)


def _coordinates(lon, lat):
    """The positions as 1-D float32 arrays of one length, and which of them are not a finite
    32-bit float (NaN, infinite, beyond the float range, or masked in a masked array): those
    rows get NaN values."""
    arrays, masks = [], []
    for what, values in (("longitudes", lon), ("latitudes", lat)):
        masks.append(np.ma.getmaskarray(values) if np.ma.isMaskedArray(values) else None)
        a = np.ma.getdata(values) if masks[-1] is not None else np.asarray(values)
        if a.ndim == 0:
            a = a.reshape(1)
            masks[-1] = None if masks[-1] is None else masks[-1].reshape(1)
        if a.ndim != 1:
            raise ValueError("%s must be one-dimensional, not of shape %s" % (what, a.shape))
        if a.dtype.kind not in "iuf":  # timedelta64 counts as an integer to numpy: refused here
            raise ValueError("%s must be real numbers, not %s" % (what, a.dtype))
        arrays.append(a)
    if arrays[0].shape != arrays[1].shape:
        raise ValueError("%d longitudes but %d latitudes" % (arrays[0].size, arrays[1].size))
    out = []
    not_finite = np.zeros(arrays[0].shape, dtype=bool)
    for a, mask in zip(arrays, masks):
        with np.errstate(over="ignore", invalid="ignore"):  # beyond the float range: infinite
            f = np.array(a, dtype=np.float32, order="C")
        if mask is not None:
            f[mask] = np.nan
        not_finite |= ~np.isfinite(f)
        out.append(f)
    return out[0], out[1], not_finite


class Model:
    """A mesh and a constituent database, read once. See open()."""

    def __init__(self, grd, tdb, threads=None):
        self._threads = 0 if threads is None else int(threads)
        self._core = _core.open_model(grd, tdb, self._threads)
        table = self._core.constituent_table()
        self.constituents = Constituents(table["names"], table["frequency"], table["nodal_factor"],
                                         table["equilibrium_argument"], self._core.tidy_stems())

    grd = property(lambda self: self._core.grd, doc="path of the mesh file")
    tdb = property(lambda self: self._core.tdb, doc="path of the constituent database")
    threads = property(lambda self: self._threads,
                       doc="the cap on the threads of every call (0: every usable core)")

    def __reduce__(self):
        return _shared, (self.grd, self.tdb, self._threads or None)

    def __repr__(self):
        return "<tides_coastdata.Model %s, %s: %d elements, %d constituents>" % (
            self.grd, self.tdb, self._core.ne, len(self.constituents))

    def constants(self, lon, lat, *, constituents=None, max_distance_km=DEFAULT_MAX_DISTANCE_KM, max_index=None):
        """The harmonic constants at positions (lon[j], lat[j]), in the mesh's coordinates.

        lon, lat: array-likes of one length (rounded to the nearest 32-bit float, as the tool
        reads tides.in), or dask arrays, which give a dask-backed result computed chunk by chunk.
        A NaN, infinite or masked coordinate gives that position NaN values, flagged outside.
        constituents: names (any case) to keep, in that order; default all of the database.
        max_distance_km: values of positions farther than that from the mesh (distance_km)
        become NaN, as the tidy outputs' --max-distance makes them missing; 10 km by default,
        inf (or None) keeps every value; a negative or NaN value is a ValueError.
        max_index: values of positions whose proximity index exceeds it become NaN too, as the
        tidy outputs' --max-index makes them missing; NaN is a ValueError.
        The flags, indices and distances stay whatever the limits. A call in which some
        position lies outside the mesh or has NaN values gives one OutsideMeshWarning with the
        counts (a ConventionWarning when the longitudes look like another convention).
        """
        select = self.constituents.select(constituents)
        limits = checked_max_distance(max_distance_km), checked_max_index(max_index)
        if _is_dask(lon) or _is_dask(lat):
            from ._dask import dask_constants
            return dask_constants(self, lon, lat, select, limits)
        return take_columns(self._every_column(lon, lat, limits, stacklevel=2), select)

    def _every_column(self, lon, lat, limits, stacklevel=None):
        """The constants of every column under `limits` (checked); warns at `stacklevel` above
        the caller, or not at all for None."""
        max_distance_km, max_index = limits
        x, y, not_finite = _coordinates(lon, lat)
        n, nhc = x.shape[0], len(self.constituents)
        if not_finite.any():
            good = ~not_finite
            element, proximity, outside = np.zeros(n, np.int32), np.full(n, np.nan, np.float32), np.ones(n, bool)
            harmonics = np.full((n, nhc, 3, 2), np.nan, np.float32)
            distance = np.full(n, np.nan, np.float32)
            parts = self._core.constants(x[good], y[good], self._threads)
            for whole, part in zip((element, proximity, outside, harmonics, distance), parts):
                whole[good] = part
        else:
            element, proximity, outside, harmonics, distance = self._core.constants(x, y, self._threads)
        blank = blanked_positions(distance, proximity, not_finite, max_distance_km, max_index)
        harmonics[blank] = np.nan
        if stacklevel is not None:
            warn_outside(self._core, x, y, outside, blank, not_finite, distance, limits, stacklevel + 1)
        return Constants(x, y, element, proximity, outside, harmonics, self.constituents.names,
                         self.constituents.stems, distance, limits)

    def _predicted_columns(self, constituents, skip_unknown):
        select = self.constituents.select(constituents)
        columns = list(range(len(self.constituents))) if select is None else select
        names = [self.constituents.names[k] for k in columns]
        kept = _core.predicted_columns(names, [float(self.constituents.frequency[k]) for k in columns],
                                       skip_unknown)
        return [columns[k] for k in kept]

    def datums(self, lon, lat, epoch=DEFAULT_EPOCH, *, nodal="instant", constituents=None,
               max_distance_km=DEFAULT_MAX_DISTANCE_KM, max_index=None, skip_unknown=False):
        """The tidal datums at positions (lon[j], lat[j]) over the epoch of whole calendar years
        (first, last), inclusive: a Datums of HAT, MHHW, MHW, MTL, DTL, MLW, MLLW, LAT, GT, MN, DHQ,
        DLQ, MHWS and MLWS in metres relative to the database's mean level, as tides_datums
        computes them, with the node factors of each instant (nodal="instant") or of each year's
        middle ("yearly"). constituents, max_distance_km, max_index and skip_unknown as for
        predict (a position whose values are NaN has NaN levels); the call warns likewise. Dask
        arrays of positions give a dask-backed Datums."""
        epoch = epoch_years(epoch)
        nodal = checked_nodal(nodal)
        columns = self._predicted_columns(constituents, skip_unknown)
        limits = checked_max_distance(max_distance_km), checked_max_index(max_index)
        if _is_dask(lon) or _is_dask(lat):
            from ._dask import dask_datums
            return dask_datums(self, lon, lat, columns, limits, epoch, nodal)
        constants = take_columns(self._every_column(lon, lat, limits, stacklevel=2), columns)
        return datums(constants, epoch, nodal, self._threads)

    def predict(self, lon, lat, times, *, pairs=False, constituents=None, max_distance_km=DEFAULT_MAX_DISTANCE_KM,
                max_index=None, skip_unknown=False, nodal="instant", datum=None):
        """The tide at positions (lon[j], lat[j]) and instants `times`: a Prediction of the
        elevation (m) and the east and north velocity (m/s), shape (positions, times), summed
        over the database's constituents (or those named) with the astronomical arguments and
        nodal corrections of each instant. With pairs=True, times has one instant per position
        (a track: the j-th time at the j-th position) and the quantities have shape
        (positions,), each the value the grid call gives that position at that time.

        times: numpy datetime64, datetime (naive ones are UTC), or text as tides_predict takes
        it: "now" (the current second), "today" (00:00 UTC), a date (00:00 UTC), an ISO 8601
        time with "Z" or an offset such as "+01:00". max_distance_km and max_index as for
        constants: the values of positions beyond them are NaN, and the call warns likewise.
        A constituent the prediction table does not know is a ValueError, unless skip_unknown
        leaves it out; so is one whose frequency is not its name's. Dask arrays of positions
        give a dask-backed Prediction.

        nodal="yearly" holds the node factors, their phases and the equilibrium arguments at the
        middle of each calendar year, as published tide tables do (tides_predict --nodal);
        datum="LAT", "MLLW" or "MSL" gives the elevation above that chart datum, its level
        computed at each position over 1983-2001 under the same convention (datums(),
        tides_predict --datum)."""
        nodal, datum = checked_nodal(nodal), checked_datum(datum)
        columns = self._predicted_columns(constituents, skip_unknown)
        limits = checked_max_distance(max_distance_km), checked_max_index(max_index)
        seconds, instants = unix_seconds(times)
        if pairs:
            count = lon.shape[0] if _is_dask(lon) else np.ma.asarray(lon).reshape(-1).shape[0]
            if seconds.shape[0] != count:
                raise ValueError("pairs=True takes one time per position: %d times for %d positions"
                                 % (seconds.shape[0], count))
        if _is_dask(lon) or _is_dask(lat):
            from ._dask import dask_predict
            return dask_predict(self, lon, lat, columns, limits, seconds, instants, pairs, nodal, datum)
        if pairs:
            constants = take_columns(self._every_column(lon, lat, limits, stacklevel=2), columns)
            return predict_pairs(constants, seconds, instants, self._threads, nodal, datum)
        return self._predict_streamed(lon, lat, limits, columns, seconds, instants, nodal, datum)

    def _predict_streamed(self, lon, lat, limits, columns, seconds, instants, nodal, datum):
        """The grid prediction, streamed: the constants of a slice of positions at a time, each
        slice predicted in place into its rows of the result before the next is made, so memory
        holds the result and one slice's constants. The values, flags and the call's one warning
        are those of the constants of every position at once."""
        x, y, not_finite = _coordinates(lon, lat)
        n = x.shape[0]
        names = [self.constituents.names[k] for k in columns]
        values = [np.empty((n, seconds.shape[0])) for _ in range(3)]
        outside, proximity, distance = np.empty(n, bool), np.empty(n, np.float32), np.empty(n, np.float32)
        for first in range(0, n, _PREDICT_SLICE):
            rows = slice(first, min(n, first + _PREDICT_SLICE))
            part = self._every_column(x[rows], y[rows], limits)
            outside[rows], proximity[rows], distance[rows] = part.outside, part.proximity_index, part.distance_km
            _core.predict_into(names, seconds, part.harmonics, columns, [v[rows] for v in values], self._threads, nodal)
            if datum is not None:
                values[0][rows] -= datum_level(take_columns(part, columns), nodal, datum, self._threads)[:, None]
        blank = blanked_positions(distance, proximity, not_finite, *limits)
        warn_outside(self._core, x, y, outside, blank, not_finite, distance, limits, 3)
        return Prediction(x, y, outside, distance, instants, values, names, datum=datum)

    def extremes(self, lon, lat, start, end, *, constituents=None, max_distance_km=DEFAULT_MAX_DISTANCE_KM,
                 max_index=None, skip_unknown=False, nodal="instant", datum=None):
        """The high and low waters at positions (lon[j], lat[j]) from `start` to `end`, found
        as tides_predict --extremes finds them: a pandas DataFrame with the extremes file's
        columns (position from 1, longitude, latitude, outside 0/1, distance_km, time (UTC, to
        the second), elevation_m, kind "high" or "low"), by position, each in time order.

        start and end: instants as predict takes them; end may also be an offset from start
        ("+7d", "+36h", "90m", a timedelta or timedelta64). A position whose values are NaN
        (max_distance_km, max_index) has no rows; the call warns as constants does. nodal and
        datum as for predict (the elevation column then elevation_above_MLLW_m, ...)."""
        import pandas as pd
        nodal, datum = checked_nodal(nodal), checked_datum(datum)
        columns = self._predicted_columns(constituents, skip_unknown)
        limits = checked_max_distance(max_distance_km), checked_max_index(max_index)
        t0, t1 = instant_seconds(start, end)
        if _is_dask(lon) or _is_dask(lat):
            lon, lat = np.asarray(lon), np.asarray(lat)
        constants = take_columns(self._every_column(lon, lat, limits, stacklevel=2), columns)
        return extremes_frame(constants, t0, t1, self._threads, pd, nodal, datum)


def checked_nodal(nodal):
    if nodal not in ("instant", "yearly"):
        raise ValueError('nodal must be "instant" or "yearly", not %r' % (nodal,))
    return nodal


def checked_datum(datum):
    if datum not in (None, "LAT", "MLLW", "MSL"):
        raise ValueError('datum must be "LAT", "MLLW" or "MSL" (or None), not %r' % (datum,))
    return datum


def _is_dask(a):
    return type(a).__module__.startswith("dask.")
