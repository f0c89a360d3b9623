// Harmonic interpolation: for every constituent and every quantity the three slots' amplitude
// and phase are taken as phasors, weighted by the position's weights, summed, and turned back
// into an amplitude and a phase from 0 to 360 degrees by the arc cosine of real part over
// amplitude. A node's phasors are computed from its phases in degrees as read (the conversion to
// radians is the first step here); the sequential path (interpolate_position, from the
// harmonics of one load) and the indexed path (from phasors computed once per node) share
// node_phasors. The sequential path, which the reference design takes, interpolates one value at
// a time with the C library's arc cosine; the indexed path takes interpolate_many, which does
// several values at once with the same operations in the same order and an arc cosine of the
// same bits (harmonics/arc_cosine.h), so both give the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/constituent_database.h"
#include "input/harmonic.h"
#include "locate/node_order.h"

namespace tides {

struct Phasor {
    float r;
    float i;
};

// The phasors of one constituent at one node, by quantity.
struct HarmonicPhasors {
    std::array<Phasor, quantity_count> quantities;
};

// amp cos(pha), amp sin(pha), the phase in radians.
Phasor node_phasor(float amp, float pha);

// Each quantity's amplitude and phase in degrees, the phase turned into radians first.
HarmonicPhasors node_phasors(const Harmonic& harmonic);

// (p1 w1 + p2 w2) + p3 w3, each part on its own.
inline Phasor weighted_sum(Phasor p1, Phasor p2, Phasor p3, const Weights& w) {
    return {(p1.r * w.sta1 + p2.r * w.sta2) + p3.r * w.sta3, (p1.i * w.sta1 + p2.i * w.sta2) + p3.i * w.sta3};
}

// Amplitude and phase in degrees of a combined phasor (zero amplitude gives phase 0).
AmplitudePhase amplitude_phase(Phasor total);

// One constituent at a position whose element slots 1, 2, 3 hold nodes with phasors s1, s2, s3.
Harmonic interpolate(const HarmonicPhasors& s1, const HarmonicPhasors& s2, const HarmonicPhasors& s3, const Weights& w);

// One constituent at one position: the phasors of its element slots 1, 2, 3 and the position's
// weights.
struct PhasorTriple {
    const HarmonicPhasors* s1;
    const HarmonicPhasors* s2;
    const HarmonicPhasors* s3;
    const Weights* w;
};

// out[t] = interpolate(*triples[t].s1, *triples[t].s2, *triples[t].s3, *triples[t].w) for t in
// 0 .. count, bit for bit, several values at a time where the platform has the lane arc cosine:
// on eight lanes where the processor has AVX2, unless `eight_lanes` is false (which the tests
// use to take the four lanes there too).
void interpolate_many(const PhasorTriple* triples, std::size_t count, Harmonic* out, bool eight_lanes = true);

// Constituents 1 .. nhc of one load into out[0 .. nhc); nothing when nhc is below 1.
void interpolate_position(std::int32_t nhc, const NodeHarmonics& harmonics, const Weights& w, Harmonic* out);

}  // namespace tides
