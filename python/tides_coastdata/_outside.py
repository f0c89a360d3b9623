"""Positions outside the mesh: the limits past which their values become NaN (max_distance_km,
10 km by default, and max_index), the refusal of limits that mean nothing, and the one warning
a call gives when some position lies outside or has NaN values, with the counts and, when most
positions lie outside but another longitude convention (or longitude and latitude swapped)
would bring them into the box of the mesh, the convention check of tides_coastdata's run
summary with its numbers (from the compiled core, the same function the tool uses).

The values of a position outside the mesh are its nearest element's harmonics extrapolated by
the linear weights, which grow without bound with the distance: a few kilometres beyond a
coastal mesh (a harbour it does not resolve, a point just on land) they are still a fair guess,
tens of kilometres out they are no tide at all (a list 360 degrees off gives amplitudes of
hundreds of metres). The default keeps the first and blanks the second."""
import math
import numbers
import warnings

import numpy as np

DEFAULT_MAX_DISTANCE_KM = 10.0


class OutsideMeshWarning(UserWarning):
    """Some positions of a call lie outside the mesh, or have NaN values. Attributes: positions
    (of the call), outside (flagged outside the mesh, including those with a coordinate that is
    not a finite number), blanked (whose values are NaN: farther than max_distance_km, a
    proximity index above max_index, or a coordinate that is not a finite number), not_finite
    (of those with such a coordinate), farthest_km (the largest known distance from the mesh),
    convention (the convention check's sentence, or "")."""

    def __init__(self, message, positions=0, outside=0, blanked=0, not_finite=0, farthest_km=0.0, convention=""):
        super().__init__(message)
        self.positions, self.outside, self.blanked = positions, outside, blanked
        self.not_finite, self.farthest_km, self.convention = not_finite, farthest_km, convention


class ConventionWarning(OutsideMeshWarning):
    """An OutsideMeshWarning whose positions look like another convention than the mesh's:
    more than half of them lie outside, and shifting their longitudes by +360 or -360 degrees,
    or swapping longitude and latitude, would put more than half of those inside the box of
    the mesh's nodes (the check of tides_coastdata's run summary, with the same numbers)."""


def checked_max_index(max_index):
    """max_index as a float32 limit, or None; ValueError for NaN or a value that is no number."""
    if max_index is None:
        return None
    if isinstance(max_index, bool) or not isinstance(max_index, (numbers.Real, np.floating, np.integer)):
        raise ValueError("max_index must be a number, not %r" % (max_index,))
    if math.isnan(float(max_index)):
        raise ValueError("max_index must be a number, not NaN: no proximity index compares with it")
    with np.errstate(over="ignore"):  # beyond the float range: infinity, as the tool rounds it
        return np.float32(max_index)


def checked_max_distance(max_distance_km):
    """max_distance_km as a float (inf for None); ValueError for a negative value, NaN or a
    value that is no number."""
    if max_distance_km is None:
        return math.inf
    if isinstance(max_distance_km, bool) or not isinstance(max_distance_km, (numbers.Real, np.floating, np.integer)):
        raise ValueError("max_distance_km must be a distance in km, 0 or more, or inf, not %r" % (max_distance_km,))
    km = float(max_distance_km)
    if math.isnan(km) or km < 0.0:
        raise ValueError("max_distance_km must be a distance in km, 0 or more, or inf, not %r" % (max_distance_km,))
    return km


def blanked_positions(distance_km, proximity_index, not_finite, max_distance_km, max_index):
    """Which positions have NaN values: farther than the limit (inf blanks nothing), an index
    above max_index, a coordinate that is not a finite number, or no element to serve it (an
    unknown distance)."""
    blank = np.asarray(not_finite, dtype=bool) | np.isnan(distance_km)
    if not math.isinf(max_distance_km):
        # The float32 distance against the limit in double, as the tidy outputs compare them.
        blank |= ~(np.asarray(distance_km, dtype=np.float64) <= max_distance_km)
    if max_index is not None:
        blank |= proximity_index > max_index
    return blank


def warn_outside(core, x, y, outside, blanked, not_finite, distance_km, limits, stacklevel):
    """Issues the call's warning, if some position lies outside or is blanked."""
    max_distance_km, max_index = limits
    n_outside, n_blanked = int(np.count_nonzero(outside)), int(np.count_nonzero(blanked))
    if n_outside == 0 and n_blanked == 0:
        return
    n_bad = int(np.count_nonzero(not_finite))
    known = distance_km[np.isfinite(distance_km)]
    farthest = float(known.max()) if known.size else 0.0
    positions, _, convention = core.convention_check(x, y, outside)
    message = "%s of %s %s outside the mesh, up to %.1f km from it" % (
        _grouped(n_outside), _grouped(positions), "position lies" if positions == 1 else "positions lie", farthest)
    if n_bad:
        message += " (%s with a coordinate that is not a finite number)" % _grouped(n_bad)
    if n_blanked:
        reasons = [] if math.isinf(max_distance_km) else ["farther than max_distance_km=%s" % _shortest(max_distance_km)]
        reasons += [] if max_index is None else ["a proximity index above max_index=%s" % max_index]
        reasons += ["a coordinate that is not a finite number"] if n_bad else []
        message += "; %s %s NaN values (%s)" % (_grouped(n_blanked), "has" if n_blanked == 1 else "have",
                                                ", ".join(reasons) or "no element serves them")
    else:
        message += "; no value is NaN" + (" (max_distance_km=inf)" if math.isinf(max_distance_km) else "")
    if convention:
        message += ". " + convention
    category = ConventionWarning if convention else OutsideMeshWarning
    warnings.warn(category(message, positions, n_outside, n_blanked, n_bad, farthest, convention),
                  stacklevel=stacklevel + 1)


def _grouped(count):
    return "{:,}".format(count)


def _shortest(km):
    return "%d km" % km if float(km).is_integer() else "%r km" % float(km)
