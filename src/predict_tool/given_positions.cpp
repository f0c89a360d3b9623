// The model stops at a position no element serves; the positions before it are complete, and
// the call is made again from the one after it.
#include "predict_tool/given_positions.h"

#include <algorithm>
#include <cmath>

#include "failures/file_failure.h"
#include "locate/distance_limit.h"
#include "locate/element_distance.h"
#include "messages/run_messages.h"
#include "predict/harmonic_sum.h"
#include "predict_tool/run_file_input.h"
#include "predict_tool/table_lines.h"

namespace tides::predict_tool {

namespace {

const std::string_view mesh_and_database =
    " (--at and --at-file predict from the mesh and the database of this directory)";

}  // namespace

GivenPositions read_position_file(const std::string& path) {
    GivenPositions given;
    RecordInput file;
    open_records(file, path);
    std::string_view line;
    while (file.next(line)) {
        // Trimming comes first, so a line of blanks alone counts as empty and an indented '#'
        // still marks a line to pass over.
        line = trim_blanks(line);
        if (line.empty() || line.front() == '#') continue;
        float lon = 0.0f, lat = 0.0f;
        if (!parse_lon_lat(line, lon, lat))
            throw FileFailure(path + ":" + std::to_string(file.line()) +
                              ": expected a longitude and a latitude in degrees such as -69.72 41.84, found \"" +
                              std::string(line) + "\"");
        given.lon.push_back(lon);
        given.lat.push_back(lat);
    }
    if (given.lon.empty()) throw FileFailure(path + ": no position in it");
    return given;
}

GivenSource open_given(GivenPositions positions, const std::vector<bool>& keep, double max_distance_km, int threads,
                       std::size_t budget_bytes) {
    // Both files are probed before the model opens them, so that one that cannot be opened is
    // refused with the hint on --at and --at-file.
    for (const char* path : {"coastdata.grd", "coastdata.tdb"}) {
        RecordInput probe;
        open_records(probe, path, mesh_and_database);
    }
    GivenSource s;
    s.model = std::make_unique<Model>("coastdata.grd", "coastdata.tdb", threads);
    // The caller built keep from its own earlier read of coastdata.tdb. Its entries are matched to
    // the model's constituents by index, so a different count means they no longer correspond.
    if (static_cast<std::size_t>(s.model->nhc()) != keep.size())
        throw FileFailure("coastdata.tdb: changed while it was read: run tides_predict again");
    s.positions = std::move(positions);
    s.keep = keep;
    s.max_distance_km = max_distance_km;
    const std::size_t nhc = static_cast<std::size_t>(s.model->nhc());
    // The model's harmonics of a batch beside its components.
    const std::size_t per_position = (6 * sizeof(double) + sizeof(Harmonic)) * nhc + 2 * sizeof(std::string) + 64;
    // At least one position per batch, even when the budget is smaller than one position needs;
    // batch_count also divides by this value.
    s.per_batch = std::max<std::size_t>(1, budget_bytes / per_position);
    s.extent = mesh_extent(s.model->mesh());
    return s;
}

std::size_t batch_count(const GivenSource& source) {
    // Rounds up so that a partly filled last batch is counted: 10 positions at 4 per batch give
    // (10 + 3) / 4 = 3.
    return (source.positions.lon.size() + source.per_batch - 1) / source.per_batch;
}

PositionTable& read_batch(GivenSource& s, std::size_t b, int threads) {
    // The last batch may be short: with 10 positions at 4 per batch, batch 2 starts at 8 and holds
    // min(10, 12) - 8 = 2.
    const std::size_t first = b * s.per_batch, count = std::min(s.positions.lon.size(), first + s.per_batch) - first;
    const std::size_t nhc = static_cast<std::size_t>(s.model->nhc());
    const float* x = s.positions.lon.data() + first;
    const float* y = s.positions.lat.data() + first;
    std::vector<ElementChoice> choices(count);
    std::vector<Harmonic> harmonics(count * nhc);
    std::vector<char> unserved(count, 0);
    // Each pass hands the model the positions from done onwards, and the outputs are shifted by
    // the same amount. The harmonics shift by nhc entries per position.
    for (std::size_t done = 0; done < count;) {
        try {
            s.model->constants(x + done, y + done, count - done, choices.data() + done, harmonics.data() + done * nhc,
                               threads);
            break;
        } catch (const UnservedPosition& at) {
            // at.at counts from the start of this call, not of the batch. With 5 positions, a stop
            // at 1 marks position 1 and resumes at 2; a stop at 2 in that second call marks
            // position 4 and sets done to 5, which ends the loop.
            unserved[done + at.at] = 1;
            done += at.at + 1;
        } catch (const NodeError& error) {
            std::string lines;
            append_node_error(lines, error.sought, error.found);
            // Only the first line of the message is kept, because a refusal is one line on
            // standard error.
            const std::string first_line = lines.substr(0, lines.find('\n'));
            throw FileFailure("coastdata.tdb: " + std::string(trim_blanks(first_line)));
        }
    }

    PositionTable& t = s.current;
    // The columns below are appended to, so the previous batch must go first. This also drops its
    // datum levels, whose presence write_outputs takes to mean that the levels are already set.
    t = PositionTable{};
    t.total = s.positions.lon.size();
    t.nhc = static_cast<std::size_t>(std::count(s.keep.begin(), s.keep.end(), true));
    t.resize_components(count);
    const Mesh& mesh = s.model->mesh();
    for (std::size_t i = 0; i < count; ++i) {
        // Numbers run on across batches from 1: the first position of a batch starting at index 8
        // is number 9.
        t.numbers.push_back(static_cast<long>(first + i + 1));
        t.lon.push_back(shortest(x[i]));
        t.lat.push_back(shortest(y[i]));
        t.x.push_back(x[i]);
        t.y.push_back(y[i]);
        const bool lost = unserved[i] != 0;
        // lost is tested first, since the model stopped at that position and its choice is not to
        // be relied on.
        t.outside.push_back(lost || lies_outside(choices[i]) ? 1 : 0);
        // A 32-bit float, as the module keeps it: both blank the same positions.
        const double distance =
            lost ? std::nan("") : static_cast<float>(distance_from_mesh_km(mesh, choices[i], x[i], y[i]));
        t.distance_km.push_back(distance);
        t.blank.push_back(lost || beyond_limit(distance, s.max_distance_km) ? 1 : 0);
        // k walks all the database's constituents, kept only the retained ones. With keep true,
        // false, true, constituent 2 lands in column 1, so harmonics are indexed by nhc and the
        // table by the smaller t.nhc.
        for (std::size_t k = 0, kept = 0; k < nhc; ++k) {
            if (!s.keep[k]) continue;
            const Harmonic& h = harmonics[i * nhc + k];
            for (std::size_t q = 0; q < quantity_count; ++q) {
                // An unserved position gets zero components in place of its unfilled harmonics;
                // its blank mark is set above.
                const predict::Components c = lost ? predict::Components{0.0, 0.0}
                                                   : predict::to_components({h.quantities[q].amp, h.quantities[q].pha});
                t.quantities[q].a[i * t.nhc + kept] = c.a;
                t.quantities[q].b[i * t.nhc + kept] = c.b;
            }
            ++kept;
        }
    }
    return t;
}

}  // namespace tides::predict_tool
