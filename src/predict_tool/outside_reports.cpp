// Every position has an element report, preceded by its warning when it has one, so a warning
// belongs to the position whose report comes next, and that report names its element; the
// line after a report lists the element's nodes.
#include "predict_tool/outside_reports.h"

#include <charconv>

#include "failures/file_failure.h"
#include "messages/run_messages.h"
#include "predict_tool/run_file_input.h"

namespace tides::predict_tool {

namespace {

// The integers of `text`, fields of blanks and digits as the report writes them; false when
// there are not exactly `count` of them or one does not read as a positive 32-bit integer.
bool read_integers(std::string_view text, std::int32_t* values, int count) {
    const char* at = text.data();
    const char* const end = at + text.size();
    for (int k = 0; k < count; ++k) {
        while (at != end && *at == ' ') ++at;
        const auto [next, error] = std::from_chars(at, end, values[k]);
        if (error != std::errc() || next == at || values[k] < 1) return false;
        at = next;
    }
    while (at != end && *at == ' ') ++at;
    return at == end;
}

}  // namespace

OutsideReports scan_outside(const std::string& path, const std::function<void(long)>& on_warned) {
    OutsideReports scan;
    RecordInput in;
    open_records(in, path, run_first);
    std::string_view line;
    bool warned = false;      // the next report is that of a warned position
    bool nodes_next = false;  // the line read before was the report of a warned position
    while (in.next(line)) {
        if (nodes_next) {
            nodes_next = false;
            ReportedElement& chosen = scan.elements.back();
            if (!line.starts_with(element_nodes_mark) ||
                !read_integers(line.substr(element_nodes_mark.size()), chosen.nodes.data(), 3) ||
                !(chosen.nodes[0] < chosen.nodes[1] && chosen.nodes[1] < chosen.nodes[2]))
                chosen.element = 0;
        }
        if (line.starts_with(element_report_mark)) {
            ++scan.reports;
            if (warned) {
                ReportedElement chosen;
                if (!read_integers(line.substr(element_report_mark.size()), &chosen.element, 1)) chosen.element = 0;
                scan.elements.back() = chosen;
                nodes_next = true;
            }
            warned = false;
        } else if (line.starts_with(outside_warning_mark)) {
            const long n = static_cast<long>(scan.reports) + 1;
            if (scan.warned.empty() || scan.warned.back() != n) {
                scan.warned.push_back(n);
                scan.elements.emplace_back();
                if (on_warned) on_warned(n);
            }
            warned = true;
        }
    }
    return scan;
}

std::vector<char> outside_marks(const OutsideReports& scan, const std::string& path, const std::vector<long>& numbers,
                                std::size_t total) {
    if (scan.reports != total)
        throw FileFailure(path + ": " + std::to_string(scan.reports) + " element reports for the " +
                          std::to_string(total) + " positions of tides.out: run tides_coastdata again");
    std::vector<char> outside(numbers.size(), 0);
    std::size_t slot = 0;
    for (const long n : scan.warned) {
        while (slot < numbers.size() && numbers[slot] < n) ++slot;
        if (slot < numbers.size() && numbers[slot] == n) outside[slot] = 1;
    }
    return outside;
}

}  // namespace tides::predict_tool
