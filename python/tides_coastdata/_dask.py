"""Dask arrays of positions, chunk by chunk: every chunk of longitudes and latitudes becomes one
task that makes the model's own call (Model.constants) on it, and the result's arrays are built
from those tasks, so computing them together runs each chunk once. The model travels to the
workers as its file paths (Model pickles so) and is opened once per worker process. Positions
are independent of each other, so a chunked run gives the same bits as one call. The model
imports this module only when it is given dask arrays; nothing here imports the model."""
import dask
import dask.array as da
import numpy as np

from ._constants import Constants, current_ellipse, take_columns
from ._prediction import Prediction, predict


def _chunk_constants(model, first, lon, lat, select, max_index):
    """The numpy-backed constants of one chunk, from the model's own call on it."""
    try:
        every_column = model.constants(lon, lat, max_index=max_index)
    except ValueError as error:  # positions are numbered within the chunk
        raise ValueError("in the chunk from position %d: %s" % (first, error)) from None
    return take_columns(every_column, select)


def _chunk(model, first, lon, lat, select, max_index):
    r = _chunk_constants(model, first, lon, lat, select, max_index)
    return r.element, r.proximity_index, r.outside, r.harmonics


def dask_constants(model, lon, lat, select, max_index):
    lon = da.asarray(lon)
    lat = da.asarray(lat)
    if lon.ndim != 1 or lat.ndim != 1:
        raise ValueError("longitudes and latitudes must be one-dimensional")
    if lon.shape != lat.shape:
        raise ValueError("%s longitudes but %s latitudes" % (lon.shape[0], lat.shape[0]))
    lat = lat.rechunk(lon.chunks)
    nhc = len(model.constituents) if select is None else len(select)
    parts = {name: [] for name in ("element", "proximity", "outside", "harmonics")}
    run = dask.delayed(_chunk, pure=True)
    first = 0
    for x, y, n in zip(lon.to_delayed().ravel(), lat.to_delayed().ravel(), lon.chunks[0]):
        out = run(model, first, x, y, select, max_index)
        first += n
        parts["element"].append(da.from_delayed(out[0], (n,), np.int32))
        parts["proximity"].append(da.from_delayed(out[1], (n,), np.float32))
        parts["outside"].append(da.from_delayed(out[2], (n,), bool))
        parts["harmonics"].append(da.from_delayed(out[3], (n, nhc, 3, 2), np.float32))
    joined = {name: da.concatenate(p) if p else _empty(name, nhc) for name, p in parts.items()}
    return DaskConstants(lon.astype(np.float32), lat.astype(np.float32), joined["element"], joined["proximity"],
                         joined["outside"], joined["harmonics"], *model.constituents.columns(select))


def _empty(name, nhc):
    shapes = {"element": ((0,), np.int32), "proximity": ((0,), np.float32), "outside": ((0,), bool),
              "harmonics": ((0, nhc, 3, 2), np.float32)}
    shape, dtype = shapes[name]
    return da.zeros(shape, dtype=dtype)


class DaskConstants(Constants):
    """Constants whose arrays are dask arrays; compute() gives the numpy-backed Constants, and
    to_xarray() a dask-backed Dataset."""

    def __repr__(self):
        return "<tides_coastdata.Constants (dask, %d chunks): %d positions, constituents %s>" % (
            self.harmonics.numblocks[0], len(self), " ".join(self.constituents))

    def compute(self):
        lon, lat, element, proximity, outside, harmonics = dask.compute(
            self.lon, self.lat, self.element, self.proximity_index, self.outside, self.harmonics)
        return Constants(lon, lat, element, proximity, outside, harmonics, self.constituents, self.stems)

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


def _predicted_chunk(model, first, lon, lat, select, max_index, seconds, instants):
    p = predict(_chunk_constants(model, first, lon, lat, select, max_index), seconds, instants, model.threads)
    return p.elevation, p.east_velocity, p.north_velocity


def dask_predict(model, lon, lat, select, max_index, seconds, instants):
    """A Prediction whose three quantities are dask arrays chunked as the positions."""
    constants = dask_constants(model, lon, lat, select, max_index)
    lon, lat = da.asarray(lon), da.asarray(lat).rechunk(da.asarray(lon).chunks)
    run = dask.delayed(_predicted_chunk, pure=True)
    parts = ([], [], [])
    first = 0
    for x, y, n in zip(lon.to_delayed().ravel(), lat.to_delayed().ravel(), lon.chunks[0]):
        out = run(model, first, x, y, select, max_index, seconds, instants)
        first += n
        for q in range(3):
            parts[q].append(da.from_delayed(out[q], (n, len(seconds)), np.float64))
    values = [da.concatenate(p) if p else da.zeros((0, len(seconds))) for p in parts]
    return DaskPrediction(constants.lon, constants.lat, constants.outside, instants, values, constants.constituents)


class DaskPrediction(Prediction):
    def compute(self):
        lon, lat, outside, e, u, v = dask.compute(self.lon, self.lat, self.outside, self.elevation,
                                                  self.east_velocity, self.north_velocity)
        return Prediction(lon, lat, outside, self.times, (e, u, v), self.constituents)
