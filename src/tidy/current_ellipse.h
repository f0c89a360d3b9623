// The tidal current ellipse of one constituent from its east and north velocity harmonics. The
// phases are Greenwich phase lags, u(t) = A cos(wt - g), as in tides.out. The velocity vector
// u + iv is split into an anticlockwise and a clockwise rotating part, Wp = (U + iV) / 2 and
// Wm = (conj U + i conj V) / 2 with U = Au exp(-i gu), V = Av exp(-i gv); the ellipse follows
// from their lengths and angles. New arithmetic, done in double and rounded to float once at
// the end; nothing here feeds tides.out.
#pragma once

#include "input/harmonic.h"

namespace tides {

struct CurrentEllipse {
    float semi_major;   // m/s, |Wp| + |Wm|, not negative
    float semi_minor;   // m/s, |Wp| - |Wm|: positive when the current turns anticlockwise
    float inclination;  // degrees from east, anticlockwise, 0 to below 180
    float phase;        // degrees, 0 to below 360: the current lies along the inclination,
                        // at its largest, when wt equals the phase
};

CurrentEllipse current_ellipse(AmplitudePhase east, AmplitudePhase north);

}  // namespace tides
