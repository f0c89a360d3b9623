// A batch is cut into parts of `part` positions, one task each: a task takes its positions'
// facts, their harmonics (all constituents of a position at once, from the database's rows) and
// ellipses, and renders their CSV lines while they are still in the cache. A slot is made again
// two batches later, by when each writer has taken it: handing over a batch waits for the
// writer's batch before.
#include "tidy/tidy_outputs.h"

#include <algorithm>

#include "parallel/parallel_for.h"
#include "failures/interruption.h"
#include "tidy/column_names.h"
#include "tidy/csv_rows.h"

namespace tides {

namespace {

constexpr std::size_t part = 512;

std::size_t parts_of(std::size_t count) { return (count + part - 1) / part; }

}  // namespace

TidyOutputs::TidyOutputs(const TidyRequest& request, std::int32_t nout, const ConstituentTable& constituents,
                         int threads)
    : request_(request), threads_(threads) {
    if (!request_.csv.empty()) {
        csv_.emplace(TextOutput::create(request_.csv));
        std::string header;
        append_csv_header(header, constituent_stems(constituents));
        csv_->append(header);
        csv_writer_.emplace(threads_ > 1 && csv_->is_regular_file());
    }
    if (!request_.netcdf.empty()) {
        netcdf_ = std::make_unique<NetcdfFile>(request_.netcdf, nout, constituents, request_.max_index,
                                               request_.max_index_given);
        netcdf_writer_.emplace(threads_ > 1);
    }
}

void TidyOutputs::append(std::int32_t first, std::int32_t count, const PositionFactsOf& facts_of,
                         const HarmonicsDatabase& database) {
    stop_if_interrupted();  // the NetCDF file has no other place to look
    Slot& slot = slots_[filling_];
    filling_ = 1 - filling_;
    const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
    const std::size_t nhc = static_cast<std::size_t>(std::max(database.constituents().nhc, 0));
    TidyBatch& batch = slot.batch;
    batch.first = first;
    batch.nhc = static_cast<std::int32_t>(nhc);
    batch.facts.resize(n);
    batch.harmonics.resize(n * nhc);
    batch.ellipses.resize(n * nhc);
    slot.pieces.resize(csv_ ? parts_of(n) : 0);
    parallel_for(parts_of(n), threads_, [&](std::size_t p) {
        const std::size_t begin = p * part;
        const std::size_t end = std::min(n, begin + part);
        for (std::size_t j = begin; j < end; ++j) batch.facts[j] = facts_of(first + static_cast<std::int32_t>(j));
        if (nhc > 0) {
            database.rows(first + static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end - begin),
                          batch.harmonics.data() + begin * nhc);
            for (std::size_t at = begin * nhc; at < end * nhc; ++at) {
                const Harmonic& h = batch.harmonics[at];
                batch.ellipses[at] = current_ellipse(h.quantities[1], h.quantities[2]);
            }
        }
        if (csv_) {
            slot.pieces[p].clear();
            append_csv_rows(slot.pieces[p], batch, begin, end, request_.max_index);
        }
    });
    if (csv_) {
        csv_writer_->hand_over([this, &slot] {
            for (const std::string& piece : slot.pieces) {
                if (discarding_) return;
                csv_->append(piece);
            }
        });
    }
    if (netcdf_) netcdf_writer_->hand_over([this, &slot] { netcdf_->append(slot.batch); });
}

void TidyOutputs::close() {
    if (csv_) csv_writer_->finish();
    if (netcdf_) netcdf_writer_->finish();
    if (csv_) csv_->close();
    if (netcdf_) netcdf_->close();
}

void TidyOutputs::discard() {
    discarding_ = true;
    for (std::optional<JobThread>* writer : {&csv_writer_, &netcdf_writer_}) {
        try {
            if (writer->has_value()) (*writer)->finish();
        } catch (...) {
            // a writer's failure after the run stopped is not reported
        }
    }
    if (csv_) csv_->discard();
}

}  // namespace tides
