// The constituent table. The elementary constituents are Schureman's ("Manual of Harmonic
// Analysis and Prediction of Tides", 1958, table 2): their V in T (the mean Sun's hour angle),
// s, h, p, p1 with his constant of 0, 90, 180 or 270 degrees, and the u and f that his nodal
// formulas give them. The compounds are sums and differences of them: a compound's V and u are
// the signed sums of its components', and its f is the product of theirs (a component taken
// away still modulates the amplitude by its own factor), e.g. 2MK3 = 2 M2 - K1 has
// V = 3T - 4s + 3h + 90, u = 4(xi - nu) + nu', f = f(M2)^2 f(K1). The speeds that follow from
// the table equal the published speeds to all the digits those give (tests/predict check
// this for the 37).
#include "predict/constituents.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "predict/astronomy.h"
#include "predict/degree.h"

namespace tides::predict {

namespace {

struct Term {
    const Constituent* base;
    int times;
};

Constituent elementary(std::string name, std::string aliases, std::array<int, 5> v, double v0,
                       std::array<int, node_phase_count> u, std::initializer_list<std::pair<NodeFactor, int>> f) {
    Constituent c;
    c.name = std::move(name);
    c.aliases = std::move(aliases);
    c.v = v;
    c.v0 = v0;
    c.u = u;
    for (const auto& [factor, power] : f) c.f[factor] = power;
    return c;
}

Constituent compound(std::string name, std::string aliases, std::initializer_list<Term> terms) {
    Constituent c;
    c.name = std::move(name);
    c.aliases = std::move(aliases);
    for (const Term& term : terms) {
        for (int k = 0; k < 5; ++k) c.v[k] += term.times * term.base->v[k];
        c.v0 += term.times * term.base->v0;
        for (int k = 0; k < node_phase_count; ++k) c.u[k] += term.times * term.base->u[k];
        for (int k = 0; k < node_factor_count; ++k) c.f[k] += std::abs(term.times) * term.base->f[k];
    }
    c.v0 = wrap_degrees(c.v0);
    return c;
}

std::vector<Constituent> build_table() {
    std::vector<Constituent> t;
    t.reserve(48);
    // u multiples:                      xi  nu  nu' 2nu'' Q   R
    constexpr std::array<int, 6> none{0, 0, 0, 0, 0, 0};
    constexpr std::array<int, 6> lunar_diurnal{2, -1, 0, 0, 0, 0};      // O1 and its kin
    constexpr std::array<int, 6> lunar_semidiurnal{2, -2, 0, 0, 0, 0};  // M2 and its kin
    // Long period.           V:  T   s   h   p  p1
    t.push_back(elementary("MM", "", {0, 1, 0, -1, 0}, 0, none, {{f_Mm, 1}}));
    t.push_back(elementary("MF", "", {0, 2, 0, 0, 0}, 0, {-2, 0, 0, 0, 0, 0}, {{f_Mf, 1}}));
    t.push_back(elementary("MSF", "", {0, 2, -2, 0, 0}, 0, none, {{f_Mm, 1}}));
    t.push_back(elementary("SA", "", {0, 0, 1, 0, 0}, 0, none, {}));
    t.push_back(elementary("SSA", "", {0, 0, 2, 0, 0}, 0, none, {}));
    // Diurnal.
    t.push_back(elementary("2Q1", "", {1, -4, 1, 2, 0}, 90, lunar_diurnal, {{f_O1, 1}}));
    t.push_back(elementary("Q1", "", {1, -3, 1, 1, 0}, 90, lunar_diurnal, {{f_O1, 1}}));
    t.push_back(elementary("RHO1", "RHO", {1, -3, 3, -1, 0}, 90, lunar_diurnal, {{f_O1, 1}}));
    t.push_back(elementary("O1", "", {1, -2, 1, 0, 0}, 90, lunar_diurnal, {{f_O1, 1}}));
    t.push_back(elementary("M1", "", {1, -1, 1, 0, 0}, 270, {1, -1, 0, 0, 1, 0}, {{f_M1, 1}}));
    t.push_back(elementary("J1", "", {1, 1, 1, -1, 0}, 270, {0, -1, 0, 0, 0, 0}, {{f_J1, 1}}));
    t.push_back(elementary("OO1", "", {1, 2, 1, 0, 0}, 270, {-2, -1, 0, 0, 0, 0}, {{f_OO1, 1}}));
    t.push_back(elementary("P1", "", {1, 0, -1, 0, 0}, 90, none, {}));
    t.push_back(elementary("S1", "", {1, 0, 0, 0, 0}, 0, none, {}));
    t.push_back(elementary("K1", "", {1, 0, 1, 0, 0}, 270, {0, 0, -1, 0, 0, 0}, {{f_K1, 1}}));
    // Semidiurnal.
    t.push_back(elementary("2N2", "", {2, -4, 2, 2, 0}, 0, lunar_semidiurnal, {{f_M2, 1}}));
    t.push_back(elementary("MU2", "", {2, -4, 4, 0, 0}, 0, lunar_semidiurnal, {{f_M2, 1}}));
    t.push_back(elementary("N2", "", {2, -3, 2, 1, 0}, 0, lunar_semidiurnal, {{f_M2, 1}}));
    t.push_back(elementary("NU2", "", {2, -3, 4, -1, 0}, 0, lunar_semidiurnal, {{f_M2, 1}}));
    t.push_back(elementary("M2", "", {2, -2, 2, 0, 0}, 0, lunar_semidiurnal, {{f_M2, 1}}));
    t.push_back(elementary("LAM2", "LAMBDA2 LDA2", {2, -1, 0, 1, 0}, 180, lunar_semidiurnal, {{f_M2, 1}}));
    t.push_back(elementary("L2", "", {2, -1, 2, -1, 0}, 180, {2, -2, 0, 0, 0, -1}, {{f_L2, 1}}));
    t.push_back(elementary("T2", "", {2, 0, -1, 0, 1}, 0, none, {}));
    t.push_back(elementary("S2", "", {2, 0, 0, 0, 0}, 0, none, {}));
    t.push_back(elementary("R2", "", {2, 0, 1, 0, -1}, 180, none, {}));
    t.push_back(elementary("K2", "", {2, 0, 2, 0, 0}, 0, {0, 0, 0, -1, 0, 0}, {{f_K2, 1}}));
    // Terdiurnal lunar: Schureman's M3, V = 3T - 3s + 3h, u = 3(xi - nu), f by his formula 149.
    t.push_back(elementary("M3", "", {3, -3, 3, 0, 0}, 0, {3, -3, 0, 0, 0, 0}, {{f_M3, 1}}));

    const auto base = [&t](std::string_view name) {
        for (const Constituent& c : t)
            if (c.name == name) return &c;
        std::abort();  // a compound names a component that is not above: a fault of this table
    };
    // The components are looked up before the next push_back could move them.
    std::vector<Constituent> compounds;
    const Constituent *M2 = base("M2"), *S2 = base("S2"), *N2 = base("N2"), *K1 = base("K1");
    compounds.push_back(compound("2SM2", "", {{S2, 2}, {M2, -1}}));
    compounds.push_back(compound("MK3", "", {{M2, 1}, {K1, 1}}));
    compounds.push_back(compound("2MK3", "MO3", {{M2, 2}, {K1, -1}}));
    compounds.push_back(compound("MN4", "", {{M2, 1}, {N2, 1}}));
    compounds.push_back(compound("M4", "", {{M2, 2}}));
    compounds.push_back(compound("MS4", "", {{M2, 1}, {S2, 1}}));
    compounds.push_back(compound("S4", "", {{S2, 2}}));
    compounds.push_back(compound("M6", "", {{M2, 3}}));
    compounds.push_back(compound("S6", "", {{S2, 3}}));
    compounds.push_back(compound("M8", "", {{M2, 4}}));
    // A few more of the usual shallow-water compounds.
    compounds.push_back(compound("MSN2", "", {{M2, 1}, {S2, 1}, {N2, -1}}));
    compounds.push_back(compound("MK4", "", {{M2, 1}, {base("K2"), 1}}));
    compounds.push_back(compound("SK3", "", {{S2, 1}, {K1, 1}}));
    compounds.push_back(compound("2MS6", "", {{M2, 2}, {S2, 1}}));
    compounds.push_back(compound("2MN6", "", {{M2, 2}, {N2, 1}}));
    for (Constituent& c : compounds) t.push_back(std::move(c));
    return t;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(a[k])) != std::toupper(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

std::span<const Constituent> constituent_table() {
    static const std::vector<Constituent> table = build_table();
    return table;
}

const Constituent* find_constituent(std::string_view name) {
    name = trimmed(name);
    for (const Constituent& c : constituent_table()) {
        if (same_name(c.name, name)) return &c;
        std::string_view rest = c.aliases;
        while (!rest.empty()) {
            const std::size_t blank = rest.find(' ');
            if (same_name(rest.substr(0, blank), name)) return &c;
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
    }
    return nullptr;
}

double speed_degrees_per_hour(const Constituent& c) {
    const MeanLongitudes r = mean_rates();
    const double rates[5] = {r.T, r.s, r.h, r.p, r.p1};
    double speed = 0.0;
    for (int k = 0; k < 5; ++k) speed += c.v[k] * rates[k];
    return speed + c.u[u_Q] * r.p;
}

double speed_radians_per_second(const Constituent& c) { return speed_degrees_per_hour(c) * degree / 3600.0; }

bool turns_at_its_speed(const Constituent& c, double radians_per_second) {
    const double speed = speed_radians_per_second(c);
    return !(std::abs(radians_per_second - speed) > 1e-5 * speed);
}

}  // namespace tides::predict
