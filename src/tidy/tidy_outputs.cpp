// A batch is cut into parts of `part` positions, one task each: a task takes its positions'
// facts, their harmonics (all constituents of a position at once, from the database's rows) and
// ellipses, and renders their CSV lines while they are still in the cache. A slot is made again
// two batches later, by when each writer has taken it: handing over a batch waits for the
// writer's batch before.
#include "tidy/tidy_outputs.h"

#include <algorithm>
#include <ctime>
#include <unistd.h>

#include "parallel/parallel_for.h"
#include "failures/file_failure.h"
#include "failures/interruption.h"
#include "tidy/column_names.h"
#include "tidy/csv_rows.h"

namespace tides {

namespace {

constexpr std::size_t part = 512;

std::size_t parts_of(std::size_t count) { return (count + part - 1) / part; }

// "2027-01-02T09:55:12Z: " and the command: the history line of a file written now.
std::string history_line(const TidyRequest& request) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = "";
    if (::gmtime_r(&now, &utc) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(stamp) + ": " + request.arguments;
}

}  // namespace

TidyOutputs::TidyOutputs(const TidyRequest& request, std::int32_t nout, const ConstituentTable& constituents,
                         int threads)
    : request_(request), threads_(threads) {
    const StagedOutputs& files = request_.files;
    if (!request_.csv.empty()) {
        try {
            const bool staged = files.csv && files.csv->kind() != StagedOutput::Kind::direct;
            csv_.emplace(staged ? TextOutput::adopt(request_.csv, files.csv->take_descriptor())
                                : TextOutput::create(request_.csv));
            std::string header;
            append_csv_header(header, constituent_stems(constituents));
            csv_->append(header);
        } catch (const FileFailure& failure) {
            csv_failure_ = failure.what();
        }
        csv_writer_.emplace(threads_ > 1 && csv_ && csv_->is_regular_file());
    }
    if (!request_.netcdf.empty()) {
        try {
            std::string path = request_.netcdf;
            if (files.netcdf) {
                path = files.netcdf->writing();
                const int fd = files.netcdf->take_descriptor();  // the library opens the file by its name
                if (fd >= 0) ::close(fd);
            }
            netcdf_ = std::make_unique<NetcdfFile>(request_.netcdf, path, nout, constituents, request_.max_index,
                                                   request_.max_index_given, request_.max_distance_km, request_.source,
                                                   history_line(request_), threads_);
        } catch (const FileFailure& failure) {
            netcdf_.reset();
            netcdf_failure_ = failure.what();
        }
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
            append_csv_rows(slot.pieces[p], batch, begin, end, request_.max_index, request_.max_distance_km);
        }
    });
    // A writer's job keeps its file's failure, so the other file goes on; an interruption stops both.
    if (csv_) {
        csv_writer_->hand_over([this, &slot] {
            for (const std::string& piece : slot.pieces) {
                if (discarding_ || !csv_failure_.empty()) return;
                try {
                    csv_->append(piece);
                } catch (const FileFailure& failure) {
                    csv_failure_ = failure.what();
                }
            }
        });
    }
    if (netcdf_) {
        netcdf_writer_->hand_over([this, &slot] {
            if (!netcdf_failure_.empty()) return;
            try {
                netcdf_->append(slot.batch);
            } catch (const FileFailure& failure) {
                netcdf_failure_ = failure.what();
            }
        });
    }
}

void TidyOutputs::close() {
    if (csv_) csv_writer_->finish();
    if (netcdf_) netcdf_writer_->finish();
    auto finish_file = [](auto& close_file, const std::shared_ptr<StagedOutput>& staged, std::string& failure) {
        if (!failure.empty()) return;
        try {
            close_file();
            if (staged) staged->mark_complete();
        } catch (const FileFailure& error) {
            failure = error.what();
        }
    };
    auto close_csv = [this] { csv_->close(); };
    auto close_netcdf = [this] { netcdf_->close(); };
    if (csv_) finish_file(close_csv, request_.files.csv, csv_failure_);
    if (netcdf_) finish_file(close_netcdf, request_.files.netcdf, netcdf_failure_);
    std::string lines;
    for (const std::string* failure : {&csv_failure_, &netcdf_failure_}) {
        if (failure->empty()) continue;
        if (!lines.empty()) lines += '\n';
        lines += *failure;
    }
    if (!lines.empty()) throw FileFailure(lines);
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
