"""Names, units and long names of the tidy outputs' values, shared by the data frame and the
xarray views: the ten values of a constituent in the order of the tidy CSV's columns, and the
constituent names made fit for a column name as the tidy outputs make them (blanks trimmed,
characters other than letters, digits and '_' made '_', an empty name "C<number>", a repeated
one given "_<number>")."""

# (name, unit in a column name, CF unit, long name)
VALUES = (
    ("elevation_amplitude", "m", "m", "elevation amplitude"),
    ("elevation_phase", "deg", "degree", "elevation phase lag"),
    ("east_velocity_amplitude", "m_per_s", "m s-1", "east velocity amplitude"),
    ("east_velocity_phase", "deg", "degree", "east velocity phase lag"),
    ("north_velocity_amplitude", "m_per_s", "m s-1", "north velocity amplitude"),
    ("north_velocity_phase", "deg", "degree", "north velocity phase lag"),
    ("ellipse_semi_major", "m_per_s", "m s-1", "current ellipse semi-major axis"),
    ("ellipse_semi_minor", "m_per_s", "m s-1",
     "current ellipse semi-minor axis, positive when the current turns anticlockwise"),
    ("ellipse_inclination", "deg", "degree", "current ellipse inclination, anticlockwise from east"),
    ("ellipse_phase", "deg", "degree", "current ellipse phase lag of the largest current"),
)

OUTSIDE_LONG_NAME = "position outside the mesh: its values are extrapolated from the nearest element"
PROXIMITY_LONG_NAME = "proximity index of the element chosen: 0 inside it, growing with the distance from it"


def stems(names):
    """Column stems of the constituents, in order."""
    out = []
    for k, name in enumerate(names, start=1):
        stem = "".join(c if (c.isascii() and c.isalnum()) or c == "_" else "_" for c in name.strip(" "))
        if not stem:
            stem = "C%d" % k
        if stem in out:
            stem += "_%d" % k
        out.append(stem)
    return out
