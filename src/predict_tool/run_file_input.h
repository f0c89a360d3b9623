// Opening one of the files tides_predict reads (coastdata.tdb, tides.out, tides.dia, a file of
// instants) as records of records/record_input.h. A file that cannot be opened is refused with
// the reason and, for the run's own files, what to do; a directory is refused as one that
// cannot be read.
#pragma once

#include <string>
#include <string_view>

#include "records/record_input.h"

namespace tides::predict_tool {

// " (run tides_coastdata in this directory first)": the hint of a run file that is missing.
extern const std::string_view run_first;

// Opens `in` at the first record of `path`; a FileFailure naming the file, with `hint` after
// the reason, when it cannot be opened.
void open_records(RecordInput& in, const std::string& path, std::string_view hint = {});

}  // namespace tides::predict_tool
