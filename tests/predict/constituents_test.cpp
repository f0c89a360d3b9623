// The constituent table: the 37 of national harmonic analyses with their published speeds
// (degrees per hour, to the seven decimals those tables give), found under any case and under
// their alternative spellings; compounds carrying their components' arguments.
#include <gtest/gtest.h>

#include <cmath>

#include "predict/constituents.h"

namespace {

using namespace tides::predict;

// Looks up each of the 37 names and compares its computed speed with the published one. The
// tolerance, 1.5e-7, is one and a half units of the seventh decimal: half a unit for the table's
// own rounding and one to spare.
TEST(Constituents, PublishedSpeeds) {
    const struct {
        const char* name;
        double speed;
    } published[] = {
        {"M2", 28.9841042},   {"S2", 30.0},        {"N2", 28.4397295},  {"K1", 15.0410686},   {"M4", 57.9682084},
        {"O1", 13.9430356},   {"M6", 86.9523127},  {"MK3", 44.0251729}, {"S4", 60.0},         {"MN4", 57.4238337},
        {"NU2", 28.5125831},  {"S6", 90.0},        {"MU2", 27.9682084}, {"2N2", 27.8953548},  {"OO1", 16.1391017},
        {"LAM2", 29.4556253}, {"S1", 15.0},        {"M1", 14.4966939},  {"J1", 15.5854433},   {"MM", 0.5443747},
        {"SSA", 0.0821373},   {"SA", 0.0410686},   {"MSF", 1.0158958},  {"MF", 1.0980331},    {"RHO1", 13.4715145},
        {"Q1", 13.3986609},   {"T2", 29.9589333},  {"R2", 30.0410667},  {"2Q1", 12.8542862},  {"P1", 14.9589314},
        {"2SM2", 31.0158958}, {"M3", 43.4761563},  {"L2", 29.5284789},  {"2MK3", 42.9271398}, {"K2", 30.0821373},
        {"M8", 115.936417},   {"MS4", 58.9841042},
    };
    for (const auto& p : published) {
        const Constituent* c = find_constituent(p.name);
        // ASSERT rather than EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(c, nullptr) << p.name;
        EXPECT_NEAR(speed_degrees_per_hour(*c), p.speed, 1.5e-7) << p.name;
    }
}

// Each spelling must lead to the entry with the canonical name, so the test compares found->name
// and not just that something was found. Blanks around a name are ignored, as in names padded to a
// fixed width.
TEST(Constituents, SpellingsAndCase) {
    const struct {
        const char* spelling;
        const char* name;
    } cases[] = {
        {"m2", "M2"},         {"RHO", "RHO1"}, {"rho1", "RHO1"}, {"LAMBDA2", "LAM2"}, {"lda2", "LAM2"},
        {"Mm", "MM"},         {"Mf", "MF"},    {"Sa", "SA"},     {"Ssa", "SSA"},      {"MSf", "MSF"},
        {"M2        ", "M2"}, {" k1", "K1"},   {"mo3", "2MK3"},
    };
    for (const auto& c : cases) {
        const Constituent* found = find_constituent(c.spelling);
        ASSERT_NE(found, nullptr) << c.spelling;
        EXPECT_EQ(found->name, c.name) << c.spelling;
    }
    // Lookup takes whole names: neither a beginning (M) nor a longer string (M22) matches, and a
    // blank inside a name (K 1) is not skipped as those around it are.
    for (const char* unknown : {"", "X2", "M", "M22", "K 1"}) EXPECT_EQ(find_constituent(unknown), nullptr) << unknown;
}

// MK3 is M2 + K1, 2MK3 is 2 M2 - K1 and 2SM2 is 2 S2 - M2. Arguments add with the components'
// signs, while the node factor f multiplies by each component's count, whatever its sign.
TEST(Constituents, CompoundsSumTheirComponents) {
    const Constituent& M2 = *find_constituent("M2");
    const Constituent& K1 = *find_constituent("K1");
    const Constituent& mk3 = *find_constituent("MK3");
    const Constituent& two_mk3 = *find_constituent("2MK3");
    // These multipliers are whole-number sums, so they are compared exactly.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(mk3.v[k], M2.v[k] + K1.v[k]);
        EXPECT_EQ(two_mk3.v[k], 2 * M2.v[k] - K1.v[k]);
    }
    EXPECT_EQ(mk3.v0, 270.0);             // 0 + 270
    // The difference, -270, is held as the same angle one turn up, 90; a table keeping -270 would
    // fail here.
    EXPECT_EQ(two_mk3.v0, 90.0);          // 0 - 270
    EXPECT_EQ(two_mk3.u[u_nu_prime], 1);  // - (-nu')
    EXPECT_EQ(two_mk3.f[f_M2], 2);
    EXPECT_EQ(two_mk3.f[f_K1], 1);  // a component taken away still multiplies f
    const Constituent& sm2 = *find_constituent("2SM2");
    // M2 is taken away once, so its xi term turns negative, yet its factor still enters f with
    // power 1 on the next line.
    EXPECT_EQ(sm2.u[u_xi], -2);
    EXPECT_EQ(sm2.f[f_M2], 1);
}

// A database constituent is what its name says when its frequency is the table's speed
// within a relative 1e-5, whichever way it is off.
TEST(Constituents, TurnsAtItsSpeed) {
    // The cases at 0.9e-5 and 1.1e-5 bracket the limit from both sides, far enough from it that
    // rounding cannot decide them. The negated speed checks that the sign counts, and zero that a
    // constant term is no M2.
    const Constituent& m2 = *find_constituent("M2");
    const double speed = speed_radians_per_second(m2);
    struct Case {
        double frequency;
        bool matches;
    };
    const Case cases[] = {
        {speed, true},
        {speed * (1 + 0.9e-5), true},
        {speed * (1 - 0.9e-5), true},
        {speed * (1 + 1.1e-5), false},
        {speed * (1 - 1.1e-5), false},
        {speed_radians_per_second(*find_constituent("S2")), false},
        {-speed, false},
        {0.0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(turns_at_its_speed(m2, c.frequency), c.matches) << c.frequency;
}

}  // namespace
