"""Tidal datums at positions, from their elevation constants through the prediction library, as
tides_datums computes them: over an epoch of whole calendar years (default 1983-2001), with the
node factors of each instant or of each year's middle, in metres relative to the mean level of
the database's constants (MSL = 0). The levels and their order are those of datums.csv."""
import numpy as np

from . import _core

LEVELS = tuple(name for name, _ in _core.DATUMS)
LONG_NAMES = dict(_core.DATUMS)
DEFAULT_EPOCH = (1983, 2001)


def epoch_years(epoch):
    """(first, last) whole years from a pair of integers; ValueError otherwise."""
    try:
        first, last = (int(y) for y in epoch)
    except (TypeError, ValueError):
        raise ValueError("epoch must be two years (first, last), not %r" % (epoch,)) from None
    if last < first:
        raise ValueError("the epoch %d-%d ends before it starts" % (first, last))
    if first < 1800 or last > 2200:
        raise ValueError("epoch years from 1800 to 2200 are taken, not %d-%d" % (first, last))
    return first, last


def datum_levels(constants, epoch, nodal, threads):
    """(positions, levels) float64 array of a numpy-backed Constants' elevation."""
    amp = np.ascontiguousarray(constants.harmonics[:, :, 0, 0], dtype=np.float64)
    pha = np.ascontiguousarray(constants.harmonics[:, :, 0, 1], dtype=np.float64)
    return _core.datums(constants.constituents, amp, pha, epoch[0], epoch[1], nodal, threads)


class Datums:
    """levels: float64 array (positions, levels) in the order of LEVELS (HAT ... MLWS), NaN where
    a level does not exist (MHWS and MLWS without M2 and S2) or the constants are missing
    (beyond max_distance_km or max_index); each level also as an attribute (d.MLLW); lon, lat,
    outside and distance_km per position; the epoch's years and the node-factor convention."""

    def __init__(self, lon, lat, outside, distance_km, levels, epoch, nodal, constituents):
        self.lon, self.lat, self.outside, self.distance_km, self.levels = lon, lat, outside, distance_km, levels
        self.epoch, self.nodal = tuple(epoch), nodal
        self.constituents = list(constituents)

    def __getattr__(self, name):
        if name in LEVELS:
            return self.levels[:, LEVELS.index(name)]
        raise AttributeError(name)

    def __len__(self):
        return self.levels.shape[0]

    def __repr__(self):
        return "<tides_coastdata.Datums: %d positions, epoch %d-%d, nodal %s>" % (
            len(self), self.epoch[0], self.epoch[1], self.nodal)

    def compute(self):
        return self

    def to_dataframe(self):
        """A pandas DataFrame with datums.csv's columns (position from 1, longitude, latitude,
        outside, distance_km, then HAT_m ... MLWS_m)."""
        import pandas as pd
        n = len(self)
        data = {"position": np.arange(1, n + 1, dtype=np.int64), "longitude": np.asarray(self.lon),
                "latitude": np.asarray(self.lat), "outside": np.asarray(self.outside).astype(np.int8),
                "distance_km": np.asarray(self.distance_km)}
        for k, name in enumerate(LEVELS):
            data[name + "_m"] = np.asarray(self.levels[:, k])
        return pd.DataFrame(data)

    def to_xarray(self):
        """An xarray Dataset over position, one variable in metres per level, with the epoch and
        the convention in its attributes, as tides_datums --netcdf writes it."""
        import xarray as xr
        n = len(self)
        data = {name: ("position", self.levels[:, k], {"units": "m", "long_name": LONG_NAMES[name]})
                for k, name in enumerate(LEVELS)}
        data["outside"] = ("position", np.asarray(self.outside).astype(np.int8),
                           {"flag_values": np.array([0, 1], dtype=np.int8),
                            "flag_meanings": "inside_mesh outside_mesh"})
        data["distance_km"] = ("position", self.distance_km, {"units": "km", "long_name": "distance from the mesh"})
        coords = {"position": ("position", np.arange(1, n + 1, dtype=np.int32)),
                  "longitude": ("position", self.lon, {"units": "degrees_east", "standard_name": "longitude"}),
                  "latitude": ("position", self.lat, {"units": "degrees_north", "standard_name": "latitude"})}
        return xr.Dataset(data, coords=coords, attrs={
            "Conventions": "CF-1.8", "constituents": " ".join(self.constituents),
            "epoch_first_year": self.epoch[0], "epoch_last_year": self.epoch[1], "nodal_convention": self.nodal,
            "source": "tides_coastdata " + _core.__version__,
            "comment": "Levels in metres relative to the mean sea level of the constituent database (MSL = 0)."})


def datums(constants, epoch, nodal, threads):
    """The Datums of a numpy-backed Constants."""
    return Datums(constants.lon, constants.lat, constants.outside, constants.distance_km,
                  datum_levels(constants, epoch, nodal, threads), epoch, nodal, constants.constituents)
