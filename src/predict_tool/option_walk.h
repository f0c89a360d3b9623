// The arguments of a command line walked one option at a time, for the tools over the
// prediction library: "--option value" and "--option=value" alike, an option that takes a value
// given once, a flag given no value. Each misuse is a UsageError naming the option.
#pragma once

#include <optional>
#include <string>

namespace tides::predict_tool {

class OptionWalk {
public:
    OptionWalk(int argc, char** argv) : argc_(argc), argv_(argv) {}

    // Moves to the next argument; false after the last. `name()` is then the option, without
    // a value given after '='.
    bool next();
    const std::string& name() const { return name_; }

    // The option's value: after '=', or the next argument.
    std::string value();
    // The value into `slot`, which must still be empty.
    void once(std::optional<std::string>& slot);
    // A flag: true into `slot`; a value after '=' is refused.
    void flag(bool& slot);
    // The argument as given is not one of the tool's.
    [[noreturn]] void unknown() const;

private:
    int argc_;
    char** argv_;
    int k_ = 0;
    std::string name_;
    std::optional<std::string> inline_value_;
};

}  // namespace tides::predict_tool
