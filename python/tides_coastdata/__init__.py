"""Tidal harmonic constants and the tide at arbitrary positions, from the same exact core as
tides_coastdata and tides_predict.

    import tides_coastdata as tc
    model = tc.open("case/")                  # coastdata.grd and coastdata.tdb, read once
    r = model.constants(lon, lat)             # float32 arrays of shape (positions, constituents)
    r.to_dataframe(); r.to_xarray()
    s = model.predict(lon, lat, times)        # elevation, east/north velocity (positions, times)
    s = model.predict(lon, lat, times, pairs=True)   # a track: times[j] at position j
    s.to_dataframe(); s.to_xarray()
    hw = model.extremes(lon, lat, "today", "+7d")    # high and low waters, a DataFrame
    d = model.datums(lon, lat)                # tidal datums over 1983-2001, as tides_datums
    model.predict(lon, lat, times, nodal="yearly", datum="MLLW")   # as published tables give it

Every value is, bit for bit, what tides_coastdata writes for the same positions before it
renders them: the same element, proximity index and 32-bit float arithmetic; predictions are
tides_predict's. Outside the mesh, a position's values are extrapolated from the nearest
element, and grow without bound with the distance: the values of positions farther than
max_distance_km (10 km by default, distance_km in the result; inf keeps them all) or with a
proximity index above max_index are NaN, and a NaN, infinite or masked coordinate gives NaN
values for its row. A call in which some position lies outside the mesh gives one
OutsideMeshWarning with the counts outside and made NaN (a ConventionWarning, its subclass,
when the longitudes look like another convention than the mesh's, with the numbers of
tides_coastdata's convention line). A bad file raises FileError with the tool's diagnostic
line; bad arrays, limits and times and unknown constituent names raise ValueError. Dask arrays
are taken chunk by chunk (see Model.constants).
"""
from ._core import FileError, __version__
from ._model import Model, open
from ._constants import Constants, Constituents
from ._outside import ConventionWarning, OutsideMeshWarning
from ._prediction import Prediction
from ._datums import Datums

__all__ = ["open", "Model", "Constants", "Constituents", "Prediction", "Datums", "FileError", "OutsideMeshWarning",
           "ConventionWarning", "__version__"]
