"""Dask arrays of positions, chunk by chunk: every chunk of longitudes and latitudes becomes one
task that makes the model's own call (Model.constants) on it, and the result's arrays are built
from those tasks, so computing them together runs each chunk once. The model travels to the
workers as its file paths (Model pickles so) and is opened once per worker process. Positions
are independent of each other, so a chunked run gives the same bits as one call. The chunks
give no warning each: compute() gives the call's one warning, with the counts of every chunk.
The model imports this module only when it is given dask arrays; nothing here imports the
model."""
import dask
import dask.array as da
import numpy as np

from ._constants import Constants, current_ellipse, take_columns
from ._outside import blanked_positions, warn_outside
from ._datums import LEVELS, Datums, datum_levels
from ._prediction import Prediction, predict, predict_pairs


def _chunk_constants(model, first, lon, lat, select, limits):
    """The numpy-backed constants of one chunk, from the model's own computation of a call on
    it (without the call's warning)."""
    try:
        every_column = model._every_column(lon, lat, limits)
    except ValueError as error:  # positions are numbered within the chunk
        raise ValueError("in the chunk from position %d: %s" % (first, error)) from None
    return take_columns(every_column, select)


def _chunk(model, first, lon, lat, select, limits):
    r = _chunk_constants(model, first, lon, lat, select, limits)
    return r.element, r.proximity_index, r.outside, r.harmonics, r.distance_km


def _warn(model, lon, lat, proximity, outside, distance, limits):
    """The warning of a call, from its computed arrays."""
    not_finite = ~(np.isfinite(lon) & np.isfinite(lat))
    blank = blanked_positions(distance, proximity, not_finite, *limits)
    warn_outside(model._core, lon, lat, outside, blank, not_finite, distance, limits, 3)


def dask_constants(model, lon, lat, select, limits):
    lon = da.asarray(lon)
    lat = da.asarray(lat)
    if lon.ndim != 1 or lat.ndim != 1:
        raise ValueError("longitudes and latitudes must be one-dimensional")
    if lon.shape != lat.shape:
        raise ValueError("%s longitudes but %s latitudes" % (lon.shape[0], lat.shape[0]))
    lat = lat.rechunk(lon.chunks)
    nhc = len(model.constituents) if select is None else len(select)
    parts = {name: [] for name in ("element", "proximity", "outside", "harmonics", "distance")}
    run = dask.delayed(_chunk, pure=True)
    first = 0
    for x, y, n in zip(lon.to_delayed().ravel(), lat.to_delayed().ravel(), lon.chunks[0]):
        out = run(model, first, x, y, select, limits)
        first += n
        parts["element"].append(da.from_delayed(out[0], (n,), np.int32))
        parts["proximity"].append(da.from_delayed(out[1], (n,), np.float32))
        parts["outside"].append(da.from_delayed(out[2], (n,), bool))
        parts["harmonics"].append(da.from_delayed(out[3], (n, nhc, 3, 2), np.float32))
        parts["distance"].append(da.from_delayed(out[4], (n,), np.float32))
    joined = {name: da.concatenate(p) if p else _empty(name, nhc) for name, p in parts.items()}
    r = DaskConstants(lon.astype(np.float32), lat.astype(np.float32), joined["element"], joined["proximity"],
                      joined["outside"], joined["harmonics"], *model.constituents.columns(select),
                      joined["distance"], limits)
    r._model = model
    return r


def _empty(name, nhc):
    shapes = {"element": ((0,), np.int32), "proximity": ((0,), np.float32), "outside": ((0,), bool),
              "harmonics": ((0, nhc, 3, 2), np.float32), "distance": ((0,), np.float32)}
    shape, dtype = shapes[name]
    return da.zeros(shape, dtype=dtype)


class DaskConstants(Constants):
    """Constants whose arrays are dask arrays; compute() gives the numpy-backed Constants (and
    the call's warning), and to_xarray() a dask-backed Dataset."""

    def __repr__(self):
        return "<tides_coastdata.Constants (dask, %d chunks): %d positions, constituents %s>" % (
            self.harmonics.numblocks[0], len(self), " ".join(self.constituents))

    def compute(self):
        lon, lat, element, proximity, outside, harmonics, distance = dask.compute(
            self.lon, self.lat, self.element, self.proximity_index, self.outside, self.harmonics, self.distance_km)
        limits = (self.max_distance_km, self.max_index)
        _warn(self._model, lon, lat, proximity, outside, distance, limits)
        return Constants(lon, lat, element, proximity, outside, harmonics, self.constituents, self.stems, distance,
                         limits)

    def values(self):
        ellipse = self.harmonics.map_blocks(_ellipse_block, dtype=np.float32, drop_axis=[2, 3], new_axis=[2],
                                            chunks=self.harmonics.chunks[:2] + ((4,),))
        out = []
        for q in range(3):
            out += [self.harmonics[:, :, q, 0], self.harmonics[:, :, q, 1]]
        return out + [ellipse[:, :, i] for i in range(4)]

    def to_dataframe(self):
        return self.compute().to_dataframe()


def _ellipse_block(h):
    return current_ellipse(h[:, :, 1], h[:, :, 2])


def _predicted_chunk(model, first, lon, lat, select, limits, seconds, instants, pairs, nodal, datum):
    constants = _chunk_constants(model, first, lon, lat, select, limits)
    if pairs:
        p = predict_pairs(constants, seconds[first:first + len(constants)], instants, model.threads, nodal, datum)
    else:
        p = predict(constants, seconds, instants, model.threads, nodal, datum)
    return p.elevation, p.east_velocity, p.north_velocity


def dask_predict(model, lon, lat, select, limits, seconds, instants, pairs, nodal="instant", datum=None):
    """A Prediction whose three quantities are dask arrays chunked as the positions (a track's
    instants follow its positions)."""
    constants = dask_constants(model, lon, lat, select, limits)
    lon, lat = da.asarray(lon), da.asarray(lat).rechunk(da.asarray(lon).chunks)
    run = dask.delayed(_predicted_chunk, pure=True)
    parts = ([], [], [])
    first = 0
    for x, y, n in zip(lon.to_delayed().ravel(), lat.to_delayed().ravel(), lon.chunks[0]):
        out = run(model, first, x, y, select, limits, seconds, instants, pairs, nodal, datum)
        first += n
        for q in range(3):
            parts[q].append(da.from_delayed(out[q], (n,) if pairs else (n, len(seconds)), np.float64))
    values = [da.concatenate(p) if p else da.zeros((0,) if pairs else (0, len(seconds))) for p in parts]
    p = DaskPrediction(constants.lon, constants.lat, constants.outside, constants.distance_km, instants, values,
                       constants.constituents, pairs, datum)
    p._constants = constants
    return p


class DaskPrediction(Prediction):
    """A Prediction whose arrays are dask arrays; compute() gives the numpy-backed one (and the
    call's warning)."""

    def compute(self):
        c = self._constants
        lon, lat, outside, distance, proximity, e, u, v = dask.compute(
            self.lon, self.lat, self.outside, self.distance_km, c.proximity_index, self.elevation,
            self.east_velocity, self.north_velocity)
        _warn(c._model, lon, lat, proximity, outside, distance, (c.max_distance_km, c.max_index))
        return Prediction(lon, lat, outside, distance, self.times, (e, u, v), self.constituents, self.pairs,
                          self.datum)

    def to_dataframe(self):
        return self.compute().to_dataframe()


def _datums_chunk(model, first, lon, lat, select, limits, epoch, nodal):
    return datum_levels(_chunk_constants(model, first, lon, lat, select, limits), epoch, nodal, model.threads)


def dask_datums(model, lon, lat, select, limits, epoch, nodal):
    """Datums whose levels are a dask array chunked as the positions."""
    constants = dask_constants(model, lon, lat, select, limits)
    lon, lat = da.asarray(lon), da.asarray(lat).rechunk(da.asarray(lon).chunks)
    run = dask.delayed(_datums_chunk, pure=True)
    parts = []
    first = 0
    for x, y, n in zip(lon.to_delayed().ravel(), lat.to_delayed().ravel(), lon.chunks[0]):
        parts.append(da.from_delayed(run(model, first, x, y, select, limits, epoch, nodal), (n, len(LEVELS)),
                                     np.float64))
        first += n
    levels = da.concatenate(parts) if parts else da.zeros((0, len(LEVELS)))
    d = DaskDatums(constants.lon, constants.lat, constants.outside, constants.distance_km, levels, epoch, nodal,
                   constants.constituents)
    d._constants = constants
    return d


class DaskDatums(Datums):
    """Datums whose arrays are dask arrays; compute() gives the numpy-backed Datums (and the
    call's warning)."""

    def __repr__(self):
        return "<tides_coastdata.Datums (dask, %d chunks): %d positions, epoch %d-%d, nodal %s>" % (
            self.levels.numblocks[0], len(self), self.epoch[0], self.epoch[1], self.nodal)

    def compute(self):
        c = self._constants
        lon, lat, outside, distance, proximity, levels = dask.compute(
            self.lon, self.lat, self.outside, self.distance_km, c.proximity_index, self.levels)
        _warn(c._model, lon, lat, proximity, outside, distance, (c.max_distance_km, c.max_index))
        return Datums(lon, lat, outside, distance, levels, self.epoch, self.nodal, self.constituents)

    def to_dataframe(self):
        return self.compute().to_dataframe()

    def to_xarray(self):
        return self.compute().to_xarray()
