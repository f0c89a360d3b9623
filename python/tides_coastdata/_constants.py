"""What the calls give back: the constituent table of the database header (Constituents), and
the constants at a set of positions (Constants): per position its coordinates, element,
proximity index, outside flag and distance from the mesh, per position and constituent the amplitude and phase of the
elevation, the east and the north velocity, as float32 arrays of shape (positions,
constituents) that view one array in the order of tides.out's columns. to_dataframe and
to_xarray give them the names, units and flag of the tidy outputs, with the current ellipse;
the ellipse, the value table and the column stems are the tidy outputs' own, from the compiled
core, so the values and names equal those of the tidy CSV."""
import numpy as np

from . import _core

OUTSIDE_LONG_NAME = "position outside the mesh: its values are extrapolated from the nearest element"
PROXIMITY_LONG_NAME = "proximity index of the element chosen: 0 inside it, growing with the distance from it"
DISTANCE_LONG_NAME = "distance from the mesh: 0 inside it, else to the nearest point of the element chosen"

QUANTITIES = ("elevation", "east_velocity", "north_velocity")


class Constituents:
    """The database header: names (blanks trimmed), frequency (rad/s), nodal_factor and
    equilibrium_argument (degrees), as the tool reads them, and stems, the names as the tidy
    outputs' column names begin."""

    def __init__(self, names, frequency, nodal_factor, equilibrium_argument, stems):
        self.names = [n.strip(" ") for n in names]
        self.stems = list(stems)
        self.frequency = np.asarray(frequency)
        self.nodal_factor = np.asarray(nodal_factor)
        self.equilibrium_argument = np.asarray(equilibrium_argument)

    def __len__(self):
        return len(self.names)

    def __iter__(self):
        return iter(self.names)

    def __repr__(self):
        return "Constituents(%s)" % ", ".join(self.names)

    def index(self, name):
        """The column of a constituent, by name in any case; ValueError for a name not there."""
        wanted = str(name).strip().upper()
        for k, n in enumerate(self.names):
            if n.upper() == wanted:
                return k
        raise ValueError("unknown constituent %r: the database has %s" % (name, ", ".join(self.names) or "none"))

    def columns(self, select):
        """Names and stems of the columns `select` (None for all)."""
        if select is None:
            return list(self.names), list(self.stems)
        return [self.names[k] for k in select], [self.stems[k] for k in select]

    def select(self, names):
        """Columns of `names` in their order, or None for all."""
        if names is None:
            return None
        if isinstance(names, str):
            names = [names]
        return [self.index(n) for n in names]


class Constants:
    """Harmonic constants at positions; see the module's documentation. distance_km (float32)
    is each position's distance from the mesh: 0 inside it, else to the nearest point of the
    element chosen, on the sphere, longitudes as given (a list 360 degrees off is far); NaN for
    a coordinate that is not finite or a position no element can serve. max_distance_km and
    max_index are the limits the values were taken under (inf and None: none)."""

    def __init__(self, lon, lat, element, proximity_index, outside, harmonics, constituents, stems, distance_km,
                 limits):
        self.lon = lon
        self.lat = lat
        self.element = element
        self.proximity_index = proximity_index
        self.outside = outside
        self.distance_km = distance_km
        self.max_distance_km, self.max_index = limits
        self.harmonics = harmonics  # (positions, constituents, quantity, amplitude/phase)
        self.constituents = list(constituents)
        self.stems = list(stems)  # of the column names, as in the tidy CSV
        for q, name in enumerate(QUANTITIES):
            setattr(self, name + "_amplitude", harmonics[:, :, q, 0])
            setattr(self, name + "_phase", harmonics[:, :, q, 1])

    def __len__(self):
        return self.harmonics.shape[0]

    def __repr__(self):
        return "<tides_coastdata.Constants: %d positions, %d outside the mesh, constituents %s>" % (
            len(self), int(np.count_nonzero(self.outside)), " ".join(self.constituents))

    def compute(self):
        """The values of a dask-backed result as numpy arrays (itself when it has them)."""
        return self

    def values(self):
        """The ten tidy values in their order, each (positions, constituents) float32."""
        ellipse = current_ellipse(self.harmonics[:, :, 1], self.harmonics[:, :, 2])
        out = []
        for q in range(3):
            out += [self.harmonics[:, :, q, 0], self.harmonics[:, :, q, 1]]
        return out + [ellipse[..., i] for i in range(4)]

    def to_dataframe(self):
        """A pandas DataFrame laid out as the tidy CSV: position, longitude, latitude, outside
        (0/1), proximity_index, element, distance_km, then per constituent its ten values named like
        M2_elevation_amplitude_m."""
        import pandas as pd
        columns = {
            "position": np.arange(1, len(self) + 1, dtype=np.int64),
            "longitude": self.lon,
            "latitude": self.lat,
            "outside": self.outside.astype(np.int8),
            "proximity_index": self.proximity_index,
            "element": self.element,
            "distance_km": self.distance_km,
        }
        values = self.values()
        for k, stem in enumerate(self.stems):
            for v, (name, unit, _, _) in enumerate(_core.TIDY_VALUES):
                columns["%s_%s_%s" % (stem, name, unit)] = values[v][:, k]
        return pd.DataFrame(columns)

    def to_xarray(self):
        """An xarray Dataset laid out as the tidy NetCDF file: dimensions position and
        constituent, longitude and latitude as coordinates, the outside flag with flag_values
        and flag_meanings, the distance from the mesh, and the ten values as float32 variables
        with CF units (NaN where missing); the limits as attributes max_distance_km (and
        max_index when given)."""
        import xarray as xr
        coords = {
            "position": ("position", np.arange(1, len(self) + 1, dtype=np.int32),
                         {"long_name": "position number, in the order given"}),
            "constituent": ("constituent", np.array(self.constituents, dtype=object),
                            {"long_name": "tidal constituent"}),
            "longitude": ("position", self.lon,
                          {"standard_name": "longitude", "long_name": "longitude", "units": "degrees_east"}),
            "latitude": ("position", self.lat,
                         {"standard_name": "latitude", "long_name": "latitude", "units": "degrees_north"}),
        }
        data = {
            "outside": ("position", self.outside.astype(np.int8),
                        {"long_name": OUTSIDE_LONG_NAME, "flag_values": np.array([0, 1], dtype=np.int8),
                         "flag_meanings": "inside_mesh outside_mesh"}),
            "proximity_index": ("position", self.proximity_index,
                                {"long_name": PROXIMITY_LONG_NAME, "units": "1"}),
            "element": ("position", self.element, {"long_name": "number of the mesh element chosen"}),
            "distance_km": ("position", self.distance_km, {"long_name": DISTANCE_LONG_NAME, "units": "km"}),
        }
        for values, (name, _, cf_unit, long_name) in zip(self.values(), _core.TIDY_VALUES):
            data[name] = (("position", "constituent"), values, {"long_name": long_name, "units": cf_unit})
        attrs = {"Conventions": "CF-1.8",
                 "title": "Tidal harmonic constants at positions, interpolated on a triangular mesh",
                 "source": "tides_coastdata " + _version(), "max_distance_km": float(self.max_distance_km)}
        if self.max_index is not None:
            attrs["max_index"] = np.float32(self.max_index)
        return xr.Dataset(data, coords=coords, attrs=attrs)


def take_columns(constants, columns):
    """The numpy-backed `constants` at the columns `columns` (indices into its constituents, in
    their order), or `constants` itself for None."""
    if columns is None:
        return constants
    return Constants(constants.lon, constants.lat, constants.element, constants.proximity_index, constants.outside,
                     constants.harmonics[:, columns], [constants.constituents[k] for k in columns],
                     [constants.stems[k] for k in columns], constants.distance_km,
                     (constants.max_distance_km, constants.max_index))


def _version():
    return _core.__version__


def current_ellipse(east, north):
    """The current ellipse of the tidy outputs, from east and north velocity amplitude/phase
    pairs of one shape (..., 2) (phases as Greenwich lags): an array (..., 4) of the semi-major
    and semi-minor axis (m/s, the minor positive when the current turns anticlockwise), the
    inclination (degrees from east, 0 to below 180) and the phase (degrees, 0 to below 360),
    float32, NaN where a value is missing."""
    return _core.current_ellipse(np.ascontiguousarray(east, dtype=np.float32),
                                 np.ascontiguousarray(north, dtype=np.float32))
