"""The model: a mesh and a constituent database opened once (the compiled core keeps them), and
the calls on arrays of positions. A Model pickles as its two file paths; unpickling opens the
files once per process and shares that model, so dask workers each read them once."""
import functools
import os

import numpy as np

from . import _core
from ._constants import Constants, Constituents, take_columns
from ._prediction import predict, unix_seconds


def open(path=None, *, grd=None, tdb=None, threads=None):
    """Opens the model of a case directory (its coastdata.grd and coastdata.tdb) or of two named
    files. The files are read here, once; a bad file raises FileError with the tool's diagnostic
    line. `threads` caps the threads of every call (default: every usable core)."""
    if path is not None:
        if grd is not None or tdb is not None:
            raise ValueError("give a case directory or grd= and tdb=, not both")
        grd = os.path.join(os.fspath(path), "coastdata.grd")
        tdb = os.path.join(os.fspath(path), "coastdata.tdb")
    elif grd is None or tdb is None:
        raise ValueError("give a case directory, or both grd= and tdb=")
    return Model(os.fspath(grd), os.fspath(tdb), threads)


@functools.lru_cache(maxsize=8)
def _shared(grd, tdb, threads):
    return Model(grd, tdb, threads)


def _coordinates(lon, lat):
    """The positions as 1-D float32 arrays of one length, every value finite."""
    arrays = []
    for what, values in (("longitudes", lon), ("latitudes", lat)):
        a = np.asarray(values)
        if a.ndim == 0:
            a = a.reshape(1)
        if a.ndim != 1:
            raise ValueError("%s must be one-dimensional, not of shape %s" % (what, a.shape))
        if not (np.issubdtype(a.dtype, np.floating) or np.issubdtype(a.dtype, np.integer)):
            raise ValueError("%s must be real numbers, not %s" % (what, a.dtype))
        arrays.append(a)
    if arrays[0].shape != arrays[1].shape:
        raise ValueError("%d longitudes but %d latitudes" % (arrays[0].size, arrays[1].size))
    out = []
    for what, a in zip(("longitude", "latitude"), arrays):
        with np.errstate(over="ignore"):  # beyond the float range: infinite, refused below
            f = np.ascontiguousarray(a, dtype=np.float32)
        bad = np.flatnonzero(~np.isfinite(f))
        if bad.size:
            j = bad[0]
            raise ValueError("%s of position %d is %s%s; every coordinate must be a finite 32-bit float"
                             % (what, j, a[j], " as a 32-bit float" if np.isfinite(a[j]) else ""))
        out.append(f)
    return out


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

    def constants(self, lon, lat, *, constituents=None, max_index=None):
        """The harmonic constants at positions (lon[j], lat[j]), in the mesh's coordinates.

        lon, lat: array-likes of one length (rounded to the nearest 32-bit float, as the tool
        reads tides.in), or dask arrays, which give a dask-backed result computed chunk by chunk.
        constituents: names (any case) to keep, in that order; default all of the database.
        max_index: values of positions whose proximity index exceeds it become NaN, as the tidy
        outputs' --max-index makes them missing.
        """
        select = self.constituents.select(constituents)
        if _is_dask(lon) or _is_dask(lat):
            from ._dask import dask_constants
            return dask_constants(self, lon, lat, select, max_index)
        return take_columns(self._every_column(lon, lat, max_index), select)

    def _every_column(self, lon, lat, max_index):
        x, y = _coordinates(lon, lat)
        element, proximity, outside, harmonics = self._core.constants(x, y, self._threads)
        if max_index is not None:
            harmonics[proximity > np.float32(max_index)] = np.nan
        return Constants(x, y, element, proximity, outside, harmonics, self.constituents.names, self.constituents.stems)

    def predict(self, lon, lat, times, *, constituents=None, max_index=None, skip_unknown=False):
        """The tide at positions (lon[j], lat[j]) and instants `times` (numpy datetime64,
        datetime, or ISO 8601 text; naive ones are UTC): a Prediction of the elevation (m) and
        the east and north velocity (m/s), shape (positions, times), summed over the database's
        constituents (or those named) with the astronomical arguments and nodal corrections of
        each instant. A constituent the prediction table does not know is a ValueError, unless
        skip_unknown leaves it out; so is one whose frequency is not its name's. Dask arrays of
        positions give a dask-backed Prediction."""
        select = self.constituents.select(constituents)
        columns = list(range(len(self.constituents))) if select is None else select
        names = [self.constituents.names[k] for k in columns]
        kept = _core.predicted_columns(names, [float(self.constituents.frequency[k]) for k in columns],
                                       skip_unknown)
        columns = [columns[k] for k in kept]
        seconds, instants = unix_seconds(times)
        if _is_dask(lon) or _is_dask(lat):
            from ._dask import dask_predict
            return dask_predict(self, lon, lat, columns, max_index, seconds, instants)
        return predict(take_columns(self._every_column(lon, lat, max_index), columns), seconds, instants,
                       self._threads)


def _is_dask(a):
    return type(a).__module__.startswith("dask.")
