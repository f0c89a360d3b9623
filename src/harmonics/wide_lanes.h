// The eight-lane path of the fast design's interpolation, for processors with AVX2: amplitude and
// phase of many phasors at once (harmonics/amplitude_phase_lanes.h on AVX2 lanes) and the arc
// cosine alone, for its checks. harmonics/wide_lanes.cpp is the only file built for AVX2; call
// nothing else here unless wide_lanes_available() is true (it is defined in
// harmonics/interpolate.cpp, which is built for every x86-64). The interface is plain floats and
// sizes, so that no inline function of another header is built there for AVX2 and taken by the
// linker for the whole program.
#pragma once

#include <cstddef>

namespace tides {

// True where the lane arc cosine is built, the processor has AVX2 and the system keeps its registers.
bool wide_lanes_available();

// amplitude_phase of phasors 0 .. n (n a multiple of 8), real parts re and imaginary parts im,
// into amp and pha; true if any phase is NaN.
bool amplitude_phase_wide(const float* re, const float* im, float* amp, float* pha, std::size_t n);

// acosf of x[0 .. 8) into out[0 .. 8).
void arc_cosine_wide(const float* x, float* out);

}  // namespace tides
