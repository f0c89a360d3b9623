// The tidy outputs a run was asked for (--csv, --netcdf, --max-index), written beside the fixed
// ones and never instead of them: opened once the constituents are known, given the positions
// a range at a time in list order (fill_batch makes a range from the run's state), and closed
// and checked before the closing line. Rendering a range is shared out over threads; the text
// is written in position order, so no byte depends on the number of threads.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harmonics/harmonics_database.h"
#include "input/point_list.h"
#include "locate/element_locator.h"
#include "records/text_output.h"
#include "tidy/netcdf_file.h"
#include "tidy/position_facts.h"

namespace tides {

struct TidyRequest {
    std::string csv;     // file names; empty when not asked for
    std::string netcdf;
    float max_index = std::numeric_limits<float>::infinity();
    bool max_index_given = false;

    bool any() const { return !csv.empty() || !netcdf.empty(); }
};

class TidyOutputs {
public:
    // Creates the files asked for, for positions 1 .. nout and constituents 1 .. nhc.
    TidyOutputs(const TidyRequest& request, std::int32_t nout, const ConstituentTable& constituents, int threads);

    void append(const TidyBatch& batch);
    void close();  // flushes and closes every file, a failure named
    void discard();  // drops the CSV text not yet written: a stopped run writes no more

private:
    TidyRequest request_;
    int threads_;
    std::optional<TextOutput> csv_;
    std::unique_ptr<NetcdfFile> netcdf_;
    std::vector<std::string> pieces_;  // CSV text of the parts of a batch
};

// Positions first .. first + count - 1 (from 1): their facts, their harmonics from the database
// and their current ellipses, on up to `threads` threads.
void fill_batch(TidyBatch& batch, std::int32_t first, std::int32_t count, const PointList& points,
                const std::vector<ElementChoice>& choices, const HarmonicsDatabase& database, int threads);

}  // namespace tides
