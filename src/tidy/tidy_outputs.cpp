// A batch is cut into parts of at most `part` positions, one task each; the CSV text of every
// part is rendered on its own and appended in order.
#include "tidy/tidy_outputs.h"

#include <algorithm>

#include "parallel/parallel_for.h"
#include "records/interruption.h"
#include "tidy/column_names.h"
#include "tidy/csv_rows.h"

namespace tides {

namespace {

constexpr std::int32_t part = 1024;

std::size_t parts_of(std::size_t count) { return (count + part - 1) / part; }

// Positions [first + p part, ...) of a batch of `count` positions, as offsets into the batch.
std::pair<std::size_t, std::size_t> part_range(std::size_t p, std::size_t count) {
    const std::size_t begin = p * part;
    return {begin, std::min(count, begin + part)};
}

}  // namespace

TidyOutputs::TidyOutputs(const TidyRequest& request, std::int32_t nout, const ConstituentTable& constituents,
                         int threads)
    : request_(request), threads_(threads) {
    if (!request_.csv.empty()) {
        csv_.emplace(TextOutput::create(request_.csv));
        std::string header;
        append_csv_header(header, constituent_stems(constituents));
        csv_->append(header);
    }
    if (!request_.netcdf.empty()) {
        netcdf_ = std::make_unique<NetcdfFile>(request_.netcdf, nout, constituents, request_.max_index,
                                               request_.max_index_given);
    }
}

void TidyOutputs::append(const TidyBatch& batch) {
    stop_if_interrupted();  // the NetCDF file has no other place to look
    if (csv_) {
        const std::size_t count = batch.facts.size();
        pieces_.resize(std::max(pieces_.size(), parts_of(count)));
        parallel_for(parts_of(count), threads_, [&](std::size_t p) {
            const auto [begin, end] = part_range(p, count);
            pieces_[p].clear();
            append_csv_rows(pieces_[p], batch, begin, end, request_.max_index);
        });
        for (std::size_t p = 0; p < parts_of(count); ++p) csv_->append(pieces_[p]);
    }
    if (netcdf_) netcdf_->append(batch);
}

void TidyOutputs::close() {
    if (csv_) csv_->close();
    if (netcdf_) netcdf_->close();
}

void TidyOutputs::discard() {
    if (csv_) csv_->discard();
}

void fill_batch(TidyBatch& batch, std::int32_t first, std::int32_t count, const PointList& points,
                const std::vector<ElementChoice>& choices, const HarmonicsDatabase& database, int threads) {
    const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
    const std::size_t nhc = static_cast<std::size_t>(std::max(database.constituents().nhc, 0));
    batch.first = first;
    batch.nhc = static_cast<std::int32_t>(nhc);
    batch.facts.resize(n);
    batch.harmonics.resize(n * nhc);
    batch.ellipses.resize(n * nhc);
    parallel_for(parts_of(n), threads, [&](std::size_t p) {
        const auto [begin, end] = part_range(p, n);
        for (std::size_t j = begin; j < end; ++j) {
            const std::size_t i = static_cast<std::size_t>(first) + j;  // position number
            batch.facts[j] = position_facts(points.xout[i], points.yout[i], choices[i - 1]);
        }
        if (nhc == 0) return;
        database.rows(first + static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end - begin),
                      batch.harmonics.data() + begin * nhc);
        for (std::size_t at = begin * nhc; at < end * nhc; ++at) {
            const Harmonic& h = batch.harmonics[at];
            batch.ellipses[at] = current_ellipse(h.quantities[1], h.quantities[2]);
        }
    });
}

}  // namespace tides
