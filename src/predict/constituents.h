// The table of tidal constituents that the predictor knows: for each, its equilibrium
// argument V as integer multiples of the astronomical arguments (T, s, h, p, p1) plus a
// constant, its nodal phase u as multiples of the lunar-orbit angles (xi, nu, nu', 2nu'', Q, R)
// and its nodal factor f as a product of powers of the basic node factors. Compound and
// shallow-water constituents are built from their components, so that their arguments are the
// components' sums by construction. Names are matched without regard to case and with their
// usual alternative spellings. Relies on the standard library only.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tides::predict {

// The basic node factors, each one of Schureman's formulas in the inclination I (and, for M1
// and L2, the perigee terms). Factor of 1 for purely solar constituents: no entry at all.
enum NodeFactor { f_Mm, f_Mf, f_O1, f_J1, f_OO1, f_M2, f_K1, f_K2, f_M1, f_L2, f_M3, node_factor_count };

// The lunar-orbit angles that make up u, in this order.
enum NodePhase { u_xi, u_nu, u_nu_prime, u_two_nu_second, u_Q, u_R, node_phase_count };

struct Constituent {
    std::string name;                        // the usual spelling, upper case (M2, RHO1, MSF)
    std::string aliases;                     // other spellings, blank-separated
    std::array<int, 5> v{};                  // multiples of T, s, h, p, p1 in V
    double v0 = 0.0;                         // constant of V, degrees
    std::array<int, node_phase_count> u{};   // multiples of xi, nu, nu', 2nu'', Q, R in u
    std::array<int, node_factor_count> f{};  // powers of the basic node factors in f
};

// All constituents, in a fixed order (the 37 of national harmonic analyses first).
std::span<const Constituent> constituent_table();

// The constituent of that name or spelling, any case, blanks around it ignored; nullptr when
// the table has none.
const Constituent* find_constituent(std::string_view name);

// The mean speed in degrees per hour: the rate of V plus the mean rate of u (for M1 the
// rate of Q, which turns with the perigee; every other u only swings about its mean).
double speed_degrees_per_hour(const Constituent& c);

// The same in radians per second, the unit of the database's frequencies.
double speed_radians_per_second(const Constituent& c);

// Whether a database's constituent of frequency `radians_per_second` is what its name says:
// the frequency is c's speed within a relative 1e-5, far below the distance between any two
// constituents of the table and far above the rounding of a frequency written with 11 digits.
bool turns_at_its_speed(const Constituent& c, double radians_per_second);

}  // namespace tides::predict
