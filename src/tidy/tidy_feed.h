// The tidy outputs written while the run writes its tables: the files are created at once, and
// a job thread (parallel/job_thread.h) hands them the positions a batch at a time, in list
// order, sharing the pool with the tables; finish() waits for it. Until finish() nothing of the
// tidy outputs reaches the run: a failure to create or write them (or an interruption seen
// there) comes back from finish(), so the tables are complete when it is reported, as when the
// tidy outputs are written after them. A feed destroyed before finish() (the run failed or was
// stopped) stops at its next batch and drops what it had not written. On one core, and when the
// CSV file is not a regular file (its writes could block the feed where no signal reaches it),
// everything is written in finish(), in the caller's thread.
#pragma once

#include <atomic>
#include <exception>
#include <optional>

#include "parallel/job_thread.h"
#include "tidy/tidy_outputs.h"

namespace tides {

class TidyFeed {
public:
    // Every position 1 .. nout must be loaded in `database`; both must outlive the feed.
    TidyFeed(const TidyRequest& request, std::int32_t nout, PositionFactsOf facts_of, const HarmonicsDatabase& database,
             int threads);
    TidyFeed(const TidyFeed&) = delete;
    TidyFeed& operator=(const TidyFeed&) = delete;
    ~TidyFeed();

    // Waits until every file is written and closed; rethrows the failure, if any.
    void finish();

private:
    void write_all();

    std::int32_t nout_;
    PositionFactsOf facts_of_;
    const HarmonicsDatabase& database_;
    int threads_;
    std::optional<TidyOutputs> outputs_;
    std::atomic<bool> stopping_{false};
    bool written_ = false;
    std::exception_ptr failure_;
    std::optional<JobThread> writer_;  // last: gone first, waiting for what it writes
};

}  // namespace tides
