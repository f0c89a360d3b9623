"""Tidal harmonic constants at arbitrary positions, from the same exact core as tides_coastdata.

    import tides_coastdata as tc
    model = tc.open("case/")                  # coastdata.grd and coastdata.tdb, read once
    r = model.constants(lon, lat)             # float32 arrays of shape (positions, constituents)
    r.to_dataframe(); r.to_xarray()

Every value is, bit for bit, what tides_coastdata writes for the same positions before it
renders them: the same element, proximity index and 32-bit float arithmetic. A bad file raises
FileError with the tool's diagnostic line; bad arrays and unknown constituent names raise
ValueError. Dask arrays are taken chunk by chunk (see Model.constants).
"""
from ._core import FileError, __version__
from ._model import Model, open
from ._constants import Constants, Constituents

__all__ = ["open", "Model", "Constants", "Constituents", "FileError", "__version__"]
