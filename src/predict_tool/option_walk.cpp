// The walk over a command line's options; the texts of its refusals.
#include "predict_tool/option_walk.h"

#include "predict_tool/command_line.h"

namespace tides::predict_tool {

// Advances the one cursor, k_, that value() also moves past a separate value, so each option's
// value is to be taken once, before the next call.
bool OptionWalk::next() {
    if (++k_ >= argc_) return false;
    name_ = argv_[k_];
    inline_value_.reset();
    if (name_.rfind("--", 0) == 0 && name_.find('=') != std::string::npos) {
        // Splits at the first '=', so "--out=a=b" gives "--out" and "a=b"; the value is copied
        // before name_ is cut.
        inline_value_ = name_.substr(name_.find('=') + 1);
        name_ = name_.substr(0, name_.find('='));
    }
    return true;
}

std::string OptionWalk::value() {
    if (inline_value_) return *inline_value_;
    if (k_ + 1 >= argc_) throw UsageError("option " + name_ + " needs a value");
    // Taken whatever it looks like, so "-5" can be a value.
    return argv_[++k_];
}

void OptionWalk::once(std::optional<std::string>& slot) {
    if (slot) throw UsageError("option " + name_ + " given twice");
    slot = value();
}

void OptionWalk::flag(bool& slot) {
    if (inline_value_) throw UsageError("option " + name_ + " takes no value");
    slot = true;
}

// Uses argv_ because name_ has lost any "=value"; call it before value() moves k_.
void OptionWalk::unknown() const { throw UsageError("unknown argument " + std::string(argv_[k_])); }

}  // namespace tides::predict_tool
