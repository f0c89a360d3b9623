// A batch holds 1024 positions per thread: small enough that two batches and their text stay a
// few tens of MiB however many positions the run has, large enough that every thread has
// parts to take while the tables' loops share the pool.
#include "tidy/tidy_feed.h"

#include <algorithm>

#include "failures/interruption.h"

namespace tides {

TidyFeed::TidyFeed(const TidyRequest& request, std::int32_t nout, PositionFactsOf facts_of,
                   const HarmonicsDatabase& database, int threads)
    : nout_(std::max(nout, 0)), facts_of_(std::move(facts_of)), database_(database), threads_(threads) {
    try {
        outputs_.emplace(request, nout_, database_.constituents(), threads_);
    } catch (...) {
        failure_ = std::current_exception();
        return;
    }
    if (threads_ > 1 && !outputs_->blocking_file()) {
        writer_.emplace(true);
        writer_->hand_over([this] { write_all(); });
    }
}

TidyFeed::~TidyFeed() {
    stopping_ = true;
    writer_.reset();
    if (outputs_ && !written_) outputs_->discard();
}

void TidyFeed::finish() {
    if (writer_) {
        writer_->finish();  // write_all keeps its failure in failure_: nothing comes back here
    } else if (outputs_ && !failure_) {
        write_all();
    }
    if (failure_) std::rethrow_exception(failure_);
}

void TidyFeed::write_all() {
    const std::int32_t batch = 1024 * std::max(threads_, 1);
    try {
        for (std::int32_t first = 1; first <= nout_; first += batch) {
            if (stopping_) return;
            outputs_->append(first, std::min(batch, nout_ - first + 1), facts_of_, database_);
        }
        outputs_->close();
        written_ = true;
    } catch (const Interrupted&) {
        outputs_->discard();  // a stopped run writes no more, in these files too
        written_ = true;
        failure_ = std::current_exception();
    } catch (...) {
        written_ = true;
        failure_ = std::current_exception();
    }
}

}  // namespace tides
