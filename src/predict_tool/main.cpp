// tides_predict: the tide at given times, from the tables of a tides_coastdata run or straight
// from the mesh and the database. Without --at or --at-file it reads tides.out, the constituent
// lines of coastdata.tdb, tides.dia and, for the distances of the positions outside the mesh,
// coastdata.grd in the current directory; with them, coastdata.grd and coastdata.tdb alone. It
// writes the series (predict.csv or --output) and, with --extremes, the high and low waters;
// --extremes alone writes only them. Before any file is read, the files are held to the check
// of tides_coastdata's (no output is an input, another output, or where standard output or error
// goes); before the first byte, the size of every output to --max-rows, and every output to
// whether it can be written. The positions come in batches (position_batches.h,
// given_positions.h), so memory holds one batch's constants, and each batch is written by
// series_writers.h. Standard error gets one line on the positions outside the mesh, when there
// are any. Exit status 0 when done, 1 for a refusal (one line on standard error), 2 for a
// command line this tool does not take.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "datum_table/datum_levels.h"
#include "datum_table/table_datums.h"
#include "driver/output_aliases.h"
#include "driver/step_timeline.h"
#include "failures/file_failure.h"
#include "failures/interruption.h"
#include "messages/run_messages.h"
#include "output/text_output.h"
#include "parallel/job_thread.h"
#include "parallel/parallel_for.h"
#include "predict/tide_model.h"
#include "predict_tool/command_line.h"
#include "predict_tool/constituent_check.h"
#include "predict_tool/database_constituents.h"
#include "predict_tool/distance_summary.h"
#include "predict_tool/given_positions.h"
#include "predict_tool/instants.h"
#include "predict_tool/mesh_distances.h"
#include "predict_tool/output_size.h"
#include "predict_tool/outside_reports.h"
#include "predict_tool/position_batches.h"
#include "predict_tool/reference_check.h"
#include "predict_tool/run_file_input.h"
#include "predict_tool/series_text.h"
#include "predict_tool/series_writers.h"
#include "tidy/staged_output.h"

#ifndef TIDES_VERSION
#error "TIDES_VERSION must be defined by the build"
#endif

namespace tides::predict_tool {

namespace {

// The constants of one batch of positions; with the text of one unit per thread, the run
// stays well within 512 MiB.
constexpr std::size_t batch_budget_bytes = std::size_t{256} << 20;

// An output of the run: standard output for "-"; otherwise staged (tidy/staged_output.h), so
// that a run that fails or is stopped leaves nothing under its name that passes for complete.
struct RunOutput {
    std::string path;
    std::unique_ptr<StagedOutput> staged;  // none for "-"

    explicit RunOutput(std::string p) : path(std::move(p)) {
        if (path != "-") staged = std::make_unique<StagedOutput>(path, false);
    }
    TextOutput open() {
        if (!staged) return TextOutput::standard_output();
        if (staged->kind() == StagedOutput::Kind::direct) return TextOutput::create(path);
        return TextOutput::adopt(path, staged->take_descriptor());
    }
    // Closes `out` and gives a complete file its name.
    void finish(TextOutput& out) {
        out.close();
        if (staged) {
            staged->mark_complete();
            staged->commit();
        }
    }
};

// The files of the run, held to the check of tides_coastdata's before any is read.
void refuse_aliases(const Options& o) {
    std::vector<RunFile> inputs = {{"coastdata.tdb", "coastdata.tdb"}};
    std::vector<RunFile> outputs;
    if (!o.check_reference) {
        inputs.push_back({"coastdata.grd", "coastdata.grd"});
        if (o.given_positions()) {
            if (!o.at_file.empty()) inputs.push_back({o.at_file, o.at_file + " (--at-file)"});
        } else {
            inputs.push_back({"tides.out", "tides.out"});
            inputs.push_back({"tides.dia", "tides.dia"});
        }
        if (!o.times_file.empty()) inputs.push_back({o.times_file, o.times_file + " (--times)"});
        if (!o.datums_file.empty()) inputs.push_back({o.datums_file, o.datums_file + " (--datums)"});
        const auto named = [](const std::string& path, const char* option) {
            return RunFile{
                path, path == "-" ? std::string("standard output (") + option + " -)" : path + " (" + option + ")"};
        };
        if (!o.output.empty())
            outputs.push_back(o.output == "predict.csv" ? RunFile{o.output, o.output} : named(o.output, "--output"));
        if (!o.extremes.empty()) outputs.push_back(named(o.extremes, "--extremes"));
    }
    if (const auto alias = find_alias(inputs, outputs)) throw FileFailure(*alias);
}

// Whether position n is in the ranges of --positions (all are when there are none).
bool chosen(long n, const std::vector<PositionRange>& ranges) {
    return ranges.empty() || std::any_of(ranges.begin(), ranges.end(),
                                         [n](const PositionRange& r) { return r.first <= n && n <= r.last; });
}

long position_of(long n) { return n; }
long position_of(const DatumLevelRow& row) { return row.position; }

// A header with its elevation column named after the datum the elevations are above.
std::string header_above(std::string_view header, const Options& o) {
    std::string text(header);
    if (o.datum) {
        const std::size_t at = text.find("elevation_m");
        text.replace(at, std::string_view("elevation_m").size(),
                     "elevation_above_" + std::string(chart_datum_name(*o.datum)) + "_m");
    }
    return text;
}

// The levels of the chart datum at the batch's positions: none for MSL (the constants' own mean
// level), from the --datums file, or computed over the default epoch.
void set_datum_levels(const Options& o, const predict::TideModel& model, const std::optional<DatumLevels>& file,
                      PositionTable& table, int threads) {
    if (!o.datum || *o.datum == ChartDatum::MSL) return;
    const std::size_t npos = table.numbers.size();
    table.datum_level.resize(npos);
    if (file) {
        for (std::size_t i = 0; i < npos; ++i)
            table.datum_level[i] = file->level_of(table.numbers[i], table.lon[i], table.lat[i]);
        return;
    }
    std::vector<predict::Datums> datums;
    table_datums(model, o.nodal, predict::DatumEpoch{}, npos, table.elevation().a.data(), table.elevation().b.data(),
                 threads, datums);
    // Each level as datums.csv writes it (0.1 mm), so that a run with --datums gives the same bytes.
    std::string text;
    for (std::size_t i = 0; i < npos; ++i) {
        const double level = chart_datum_level(datums[i], *o.datum);
        text.clear();
        if (std::isfinite(level)) append_value(text, level);
        table.datum_level[i] = std::numeric_limits<double>::quiet_NaN();
        std::from_chars(text.data(), text.data() + text.size(), table.datum_level[i]);
    }
}

// Every output can be written, or the run ends here having written nothing; then the earlier
// files under their names go, `warnings` go to standard error, and the series and the extremes
// of every batch that `read_table` gives (the table of batch b) are written, then the line on
// the positions outside the mesh. With --datum the levels of a batch are set on its table as it
// is read (set_datum_levels); those of the only batch, or the rows of the --datums file for
// every position, come before any output is touched, so that a file that does not fit leaves
// every file as it was.
template <class ReadBatch>
void write_outputs(const Options& o, const predict::TideModel& model, const Instants& instants, double start,
                   double end, const std::vector<long>& numbers, std::size_t batches, ReadBatch&& read_table,
                   const MeshExtent& extent, const std::string& warnings, int threads) {
    std::optional<DatumLevels> levels;
    if (!o.datums_file.empty()) levels = read_datum_levels(o.datums_file, *o.datum);
    // The levels of the only batch are kept for the tables read again; with several batches
    // those of each are found again for the extremes.
    std::optional<std::vector<double>> only_levels;
    const auto read = [&](std::size_t b) -> const PositionTable& {
        PositionTable& table = read_table(b);
        if (table.datum_level.size() == table.numbers.size()) return table;
        if (only_levels) {
            table.datum_level = *only_levels;
        } else {
            set_datum_levels(o, model, levels, table, threads);
            if (batches == 1) only_levels = table.datum_level;
        }
        return table;
    };
    if (batches == 1) {
        read(0);
    } else if (levels) {
        for (const long n : numbers)
            if (!std::binary_search(levels->rows.begin(), levels->rows.end(), n,
                                    [](const auto& x, const auto& y) { return position_of(x) < position_of(y); }))
                levels->level_of(n, {}, {});
    }
    std::optional<RunOutput> series_file, extremes_file;
    if (!o.output.empty()) series_file.emplace(o.output);
    if (!o.extremes.empty()) extremes_file.emplace(o.extremes);
    for (RunOutput* f : {series_file ? &*series_file : nullptr, extremes_file ? &*extremes_file : nullptr})
        if (f && f->staged) f->staged->start();
    std::fputs(warnings.c_str(), stderr);

    DistanceTally tally;
    if (series_file) {
        TextOutput series = series_file->open();
        series.append(header_above(series_header, o));
        for (std::size_t b = 0; b < batches; ++b) {
            const PositionTable& table = read(b);
            tally_table(tally, extent, table);
            mark_step("batch ready");
            write_series(model, o.nodal, table, instants, series, threads);
            mark_step("series written");
        }
        series_file->finish(series);
        mark_step("series closed");
    }
    if (extremes_file) {
        TextOutput extremes = extremes_file->open();
        extremes.append(header_above(extremes_header, o));
        for (std::size_t b = 0; b < batches; ++b) {
            const PositionTable& table = read(b);
            if (!series_file) tally_table(tally, extent, table);
            write_extremes(model, o.nodal, table, start, end, extremes, threads);
        }
        extremes_file->finish(extremes);
    }
    std::fputs(distance_summary(tally, o.max_distance_km).c_str(), stderr);
}

int predict_run(const Options& o) {
    mark_step("run started");
    const bool given = o.given_positions();
    if (!given && ::access("tides.out", R_OK) != 0)
        throw FileFailure(std::string("tides.out: cannot be opened for reading: ") + std::strerror(errno) +
                          " (run tides_coastdata in this directory first, or give the positions with --at)");
    GivenPositions at = o.at;
    if (!o.at_file.empty()) at = read_position_file(o.at_file);
    const auto db = read_database_header("coastdata.tdb");
    std::vector<bool> keep(db.size(), true);
    predict::TideModel model;
    if (o.reference_time) {
        std::vector<double> freq, nfact, eqarg;
        for (const auto& c : db) {
            freq.push_back(c.freq);
            nfact.push_back(c.nfact);
            eqarg.push_back(c.eqarg);
        }
        model = predict::reference_model(*o.reference_time, freq, nfact, eqarg);
    } else {
        model = predict::astronomical_model(predicted_constituents(db, o.skip_unknown, keep));
    }
    const int threads = usable_cores();
    if (given) {
        const Instants instants = read_instants(o);
        double start = 0, end = 0;
        extremes_range(o, instants, start, end);
        std::vector<long> numbers(at.lon.size());
        std::uint64_t coordinate_bytes = 0;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            numbers[i] = static_cast<long>(i + 1);
            coordinate_bytes += shortest(at.lon[i]).size() + shortest(at.lat[i]).size();
        }
        const OutputSize size = output_size(numbers, coordinate_bytes, {}, instants, !o.extremes.empty(), start, end);
        if (const auto refusal = size_refusal(size, o.max_rows)) throw FileFailure(*refusal);
        GivenSource source = open_given(std::move(at), keep, o.max_distance_km, threads, batch_budget_bytes);
        write_outputs(
            o, model, instants, start, end, numbers, batch_count(source),
            [&](std::size_t b) -> PositionTable& { return read_batch(source, b, threads); }, source.extent,
            std::string(), threads);
        return 0;
    }
    // tides.dia is read beside tides.out, by a job thread, and the mesh by another from the
    // moment tides.dia warns of a chosen position; the refusals of tides.dia come after those of
    // tides.out, and those of the mesh after both.
    OutsideReports dia;
    RunMesh mesh;
    std::exception_ptr mesh_failure;
    JobThread mesh_reader(true);
    bool mesh_asked = false;  // by the thread of tides.dia alone
    JobThread dia_reader(true);
    dia_reader.hand_over([&] {
        dia = scan_outside("tides.dia", [&](long n) {
            if (mesh_asked || !chosen(n, o.positions)) return;
            mesh_asked = true;
            mesh_reader.hand_over([&] {
                try {
                    mesh = read_mesh_alone("coastdata.grd");
                } catch (...) {
                    mesh_failure = std::current_exception();
                }
            });
        });
    });
    mark_step("model made");
    PositionBatches source = open_results("tides.out", db, keep, o.positions, threads, batch_budget_bytes);
    mark_step("tides.out read");
    dia_reader.finish();
    mesh_reader.finish();
    mark_step("tides.dia and mesh read");
    set_outside(source, outside_marks(dia, "tides.dia", source.numbers, source.total));
    // The distances of positions inside the mesh are 0: the mesh is needed only for those outside.
    // Once tides.dia's count is held to tides.out's, a warned position is chosen exactly when it
    // is in the ranges, so the mesh has been read exactly when it is needed.
    const bool any_outside = std::find(source.outside.begin(), source.outside.end(), 1) != source.outside.end();
    if (any_outside && mesh_failure) std::rethrow_exception(mesh_failure);
    if (any_outside)
        choose_elements(mesh, &dia);
    else
        mesh = RunMesh{};
    const Instants instants = read_instants(o);
    double start = 0, end = 0;
    extremes_range(o, instants, start, end);
    const OutputSize size =
        output_size(source.numbers, source.coordinate_bytes, source.outside, instants, !o.extremes.empty(), start, end);
    if (const auto refusal = size_refusal(size, o.max_rows)) throw FileFailure(*refusal);
    write_outputs(
        o, model, instants, start, end, source.numbers, batch_count(source),
        [&](std::size_t b) -> PositionTable& {
            PositionTable& table = read_batch(source, b, threads);
            if (table.distance_km.size() != table.numbers.size())
                set_distances(mesh, table, o.max_distance_km, threads);
            return table;
        },
        mesh.extent, source.unshown.warnings(source.path), threads);
    return 0;
}

// Writes `text` to standard output; status 0, or 1 with a line when it cannot be written (a
// closed pipe: SIGPIPE is ignored).
int print_requested(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "tides_predict: standard output: cannot be written: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

}  // namespace tides::predict_tool

int main(int argc, char** argv) {
    using namespace tides::predict_tool;
    tides::ignore_broken_pipes();
    Options options;
    try {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        options = parse_command_line(argc, argv, std::chrono::duration<double>(now).count());
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tides_predict: %s\n\n%s", e.what(), usage_text);
        return 2;
    } catch (const tides::FileFailure& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (options.help) return print_requested(usage_text);
    if (options.version) return print_requested(std::string("tides_predict ") + TIDES_VERSION + "\n");
    tides::install_interruption_handlers();
    try {
        refuse_aliases(options);
        return options.check_reference ? check_reference(options) : predict_run(options);
    } catch (const tides::FileFailure& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tides_predict: %s\n", tides::out_of_memory.data());
    } catch (const tides::Interrupted& stop) {
        std::fprintf(stderr, "%s\n", tides::interruption_line(stop.signal, "tides_predict").c_str());
        return 128 + stop.signal;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "tides_predict: %s\n", e.what());
    }
    return 1;
}
