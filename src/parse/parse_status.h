// The outcome of parsing one number from text, shared by every parser of the parse room and
// the readers that report it: the text is a number of the expected form, it is not, or it is
// one whose value the type cannot hold (an integer beyond 32 bits, a real beyond the largest
// 32-bit float).
#pragma once

namespace tides {

enum class ParseStatus { ok, bad_form, out_of_range };

}  // namespace tides
