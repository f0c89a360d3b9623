// The astronomical arguments of the tide at a UTC instant: the hour angle of the mean Sun and
// the mean longitudes of the Moon, the Sun, the lunar perigee, the lunar ascending node and
// the solar perigee (the classical T, s, h, p, N, p1), and the angles of the Moon's orbit that
// the nodal corrections are made of (I, nu, xi, nu', 2nu'', and for M1 and L2 the terms
// Q, 1/Qa and R, 1/Ra). All angles are in degrees. Relies on <cmath> only.
#pragma once

namespace tides::predict {

// Seconds since 1970-01-01T00:00:00Z to Julian centuries of 36525 days from J2000.0
// (2000-01-01T12:00), the time argument of the polynomials.
double julian_centuries(double unix_seconds);

struct MeanLongitudes {
    double T;   // hour angle of the mean Sun at Greenwich: 180 at 00:00 UTC, 15 per hour
    double s;   // mean longitude of the Moon
    double h;   // mean longitude of the Sun
    double p;   // mean longitude of the lunar perigee
    double N;   // mean longitude of the Moon's ascending node
    double p1;  // mean longitude of the solar perigee
};

// Each in [0, 360).
MeanLongitudes mean_longitudes(double unix_seconds);

// The rates of the same arguments in degrees per hour (their linear terms; the quadratic
// terms change them by a few parts per million at most within a century).
MeanLongitudes mean_rates();

// Angles of the lunar orbit against the equator that follow from the node's longitude N:
// I, the inclination of the Moon's orbit to the equator; nu, the right ascension of the
// intersection A of the Moon's orbit with the equator; xi, the longitude in the Moon's
// orbit of A; nu' and 2nu'', the phase shifts of the lunisolar K1 and K2.
struct NodeAngles {
    double I, nu, xi, nu_prime, two_nu_second;
};

NodeAngles node_angles(double N);

// M1 and L2 are each the resultant of two lunar terms whose relative phase turns with the
// perigee's longitude P = p - xi. Their phase shifts Q and R and their amplitude ratios
// 1/Qa and 1/Ra.
struct PerigeeTerms {
    double Q, inverse_Qa, R, inverse_Ra;
};

PerigeeTerms perigee_terms(const NodeAngles& node, double p);

// x reduced to [0, 360).
double wrap_degrees(double x);

}  // namespace tides::predict
