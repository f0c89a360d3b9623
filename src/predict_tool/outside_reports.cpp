// Every position has an element report, preceded by its warning when it has one, so a warning
// belongs to the position whose report comes next.
#include "predict_tool/outside_reports.h"

#include "failures/file_failure.h"
#include "messages/run_messages.h"
#include "predict_tool/run_file_input.h"

namespace tides::predict_tool {

OutsideReports scan_outside(const std::string& path) {
    OutsideReports scan;
    RecordInput in;
    open_records(in, path, run_first);
    std::string_view line;
    while (in.next(line)) {
        if (line.starts_with(element_report_mark)) {
            ++scan.reports;
        } else if (line.starts_with(outside_warning_mark)) {
            const long n = static_cast<long>(scan.reports) + 1;
            if (scan.warned.empty() || scan.warned.back() != n) scan.warned.push_back(n);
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
