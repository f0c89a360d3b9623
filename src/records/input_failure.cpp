// Builds the diagnostic lines of input failures.
#include "records/input_failure.h"

namespace tides {

// Always throws; a line of 0 or less is left out, giving "name: message" instead of "name:12:
// message".
void fail_input(std::string_view file, std::int64_t line, std::string_view message) {
    std::string text(file);
    if (line > 0) {
        text += ':';
        text += std::to_string(line);
    }
    text += ": ";
    text += message;
    throw InputFailure(text);
}

std::string quoted(std::string_view found) {
    constexpr std::size_t longest = 40;
    std::string text = "\"";
    // Keeps a long token from swamping the message: 41 characters become the first 40 plus "...",
    // while exactly 40 stay whole.
    if (found.size() > longest) {
        text += found.substr(0, longest);
        text += "...";
    } else {
        text += found;
    }
    text += '"';
    return text;
}

}  // namespace tides
