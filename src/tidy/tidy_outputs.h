// The tidy outputs a run was asked for (--csv, --netcdf, --max-index, --max-distance), written beside the fixed
// ones and never instead of them: created once the constituents are known, given the positions
// a batch at a time in list order, and closed, checked and marked complete (the run gives them
// their names, tidy/staged_output.h) before the closing line. A batch's values (harmonics from the database,
// current ellipses) and its CSV text are made part by part on the pool; then each file takes
// the batch from a writer thread of its own while the next batch is made, so a slow file holds
// up neither the other nor the pool. The text is written in position order and no byte depends
// on the number of threads. The two files are independent: one that fails takes no more, the
// other is written to its end, and close() reports every file that failed, one line each (the
// CSV's before the NetCDF file's).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harmonics/harmonics_database.h"
#include "locate/distance_limit.h"
#include "parallel/job_thread.h"
#include "output/text_output.h"
#include "tidy/netcdf_file.h"
#include "tidy/position_facts.h"
#include "tidy/staged_output.h"

namespace tides {

struct TidyRequest {
    std::string csv;  // file names; empty when not asked for
    std::string netcdf;
    float max_index = std::numeric_limits<float>::infinity();
    bool max_index_given = false;
    double max_distance_km = default_max_distance_km;
    std::string source;     // the tool and its version, and the run's arguments as given: the
    std::string arguments;  // NetCDF file's provenance
    StagedOutputs files;    // where the files are written, once staged; without, at their names

    bool any() const { return !csv.empty() || !netcdf.empty(); }
};

// What the tidy outputs say of position i (from 1) besides its harmonics; called from several
// threads at once.
using PositionFactsOf = std::function<PositionFacts(std::int32_t i)>;

class TidyOutputs {
public:
    // Creates the files asked for, for positions 1 .. nout and constituents 1 .. nhc. With
    // `threads` above 1 each file that is a regular one gets a writer thread of its own. A file
    // that cannot be created is reported at close.
    TidyOutputs(const TidyRequest& request, std::int32_t nout, const ConstituentTable& constituents, int threads);
    TidyOutputs(const TidyOutputs&) = delete;
    TidyOutputs& operator=(const TidyOutputs&) = delete;

    // Positions first .. first + count - 1, the next ones in list order.
    void append(std::int32_t first, std::int32_t count, const PositionFactsOf& facts_of,
                const HarmonicsDatabase& database);
    // Waits for the writers, flushes, closes and marks complete every file that has not failed;
    // throws a FileFailure with a line for each file that failed.
    void close();
    void discard();  // stops the writers at their next piece and drops the CSV text not yet written

    // Whether a writer's file may block it (a pipe, a FIFO, a device): its writes then stay in
    // the caller's thread.
    bool blocking_file() const { return csv_ && !csv_->is_regular_file(); }

private:
    // A batch and its CSV text, part by part: one is made while the writers take the other.
    struct Slot {
        TidyBatch batch;
        std::vector<std::string> pieces;
    };

    TidyRequest request_;
    int threads_;
    std::atomic<bool> discarding_{false};
    std::optional<TextOutput> csv_;
    std::unique_ptr<NetcdfFile> netcdf_;
    // A file's failure line; set by its writer (or at its creation), read once the writer is done.
    std::string csv_failure_;
    std::string netcdf_failure_;
    Slot slots_[2];
    int filling_ = 0;
    // Last, so that they are stopped before the files and slots they use go.
    std::optional<JobThread> csv_writer_;
    std::optional<JobThread> netcdf_writer_;
};

}  // namespace tides
