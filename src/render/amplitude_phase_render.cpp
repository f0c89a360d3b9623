// The part of amplitude_phase_render.h that is not inline: the path of the values that the fast
// one leaves out.
#include "render/amplitude_phase_render.h"

namespace tides::render {

[[gnu::noinline]] char* render_amplitude_phase_any(char* out, float amplitude, float phase) {
    render_exponent(out, amplitude, 12, amplitude_digits);
    std::memcpy(out + 12, "  ", 2);
    render_fixed(out + 14, phase, 8, 3);
    return out + amplitude_phase_columns;
}

}  // namespace tides::render
