// tides_datums: the tidal datums at the positions of a tides_coastdata run. Reads tides.out, the
// constituent lines of coastdata.tdb and tides.dia in the current directory (and coastdata.grd
// for the distances of the positions outside the mesh), or the positions of --at and --at-file
// from the mesh and the database, as tides_predict does (the same readers), computes every position's datums over the epoch on all cores
// (datum_table/table_datums.h) and writes datums.csv (or --output) and, with --netcdf, the same
// levels as NetCDF. Every input is read and checked, and every output checked against the inputs
// and each other, before an output is touched; the outputs are staged under a temporary name and
// take theirs once complete (tidy/staged_output.h), so a run that fails or is stopped leaves no
// file passing for complete. tides.out is read in batches of positions, so memory holds one
// batch's constants and datums. Exit status 0 when done, 1 for a refusal (one line on standard
// error), 2 for a command line this tool does not take, 128 + the signal for a run stopped by
// SIGINT, SIGTERM or SIGHUP.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "datum_table/datums_columns.h"
#include "datum_table/table_datums.h"
#include "datums_tool/command_line.h"
#include "datums_tool/datums_netcdf.h"
#include "datums_tool/datums_rows.h"
#include "datums_tool/progress_line.h"
#include "driver/output_aliases.h"
#include "failures/file_failure.h"
#include "failures/interruption.h"
#include "messages/run_messages.h"
#include "output/text_output.h"
#include "parallel/job_thread.h"
#include "parallel/parallel_for.h"
#include "predict/tide_model.h"
#include "predict_tool/constituent_check.h"
#include "predict_tool/database_constituents.h"
#include "predict_tool/distance_summary.h"
#include "predict_tool/given_positions.h"
#include "predict_tool/mesh_distances.h"
#include "predict_tool/outside_reports.h"
#include "predict_tool/position_batches.h"
#include "predict_tool/run_file_input.h"
#include "tidy/staged_output.h"

#ifndef TIDES_VERSION
#error "TIDES_VERSION must be defined by the build"
#endif

namespace tides::datums_tool {

namespace {

using predict_tool::DistanceTally;
using predict_tool::OutsideReports;
using predict_tool::PositionBatches;
using predict_tool::PositionTable;

// The constants of one batch of positions: a quarter of tides_predict's, since the scan of a
// position takes far longer than reading it again, and its datums are kept beside them.
constexpr std::size_t batch_budget_bytes = std::size_t{64} << 20;

std::string arguments_text(int argc, char** argv) {
    std::string text = "tides_datums";
    for (int k = 1; k < argc; ++k) text += std::string(" ") + argv[k];
    return text;
}

std::string history_line(const std::string& arguments) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = "";
    if (::gmtime_r(&now, &utc) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(stamp) + ": " + arguments;
}

// The files of the run, held to tides_coastdata's check before any is read.
void refuse_aliases(const Options& o) {
    std::vector<RunFile> inputs{{"coastdata.tdb", "coastdata.tdb"}, {"coastdata.grd", "coastdata.grd"}};
    if (o.given_positions()) {
        if (!o.at_file.empty()) inputs.push_back({o.at_file, o.at_file + " (--at-file)"});
    } else {
        inputs.push_back({"tides.out", "tides.out"});
        inputs.push_back({"tides.dia", "tides.dia"});
    }
    std::vector<RunFile> outputs;
    if (o.output != "-") outputs.push_back({o.output, o.output == "datums.csv" ? o.output : o.output + " (--output)"});
    if (!o.netcdf.empty()) outputs.push_back({o.netcdf, o.netcdf + " (--netcdf)"});
    if (const auto alias = find_alias(inputs, outputs)) throw FileFailure(*alias);
}

// Once every input is read and checked: the outputs staged (an earlier file under their names
// goes), `warnings` to standard error, and the datums of every batch that `read` gives (the
// table of batch b, distances and blank marks included) written, then the line on the
// positions outside the mesh.
template <class ReadBatch>
void write_outputs(const Options& o, const std::string& arguments, const predict::TideModel& model,
                   std::size_t positions, std::size_t batches, ReadBatch&& read, const MeshExtent& extent,
                   const std::string& warnings, int threads) {
    const bool to_stdout = o.output == "-";
    const StagedOutputs staged = stage_outputs(to_stdout ? std::string() : o.output, o.netcdf);
    std::fputs(warnings.c_str(), stderr);
    std::optional<TextOutput> csv;
    if (to_stdout)
        csv.emplace(TextOutput::standard_output());
    else if (staged.csv->kind() == StagedOutput::Kind::direct)
        csv.emplace(TextOutput::create(o.output));
    else
        csv.emplace(TextOutput::adopt(o.output, staged.csv->take_descriptor()));
    std::unique_ptr<DatumsNetcdf> netcdf;
    if (!o.netcdf.empty()) {
        DatumsNetcdfFacts facts;
        facts.positions = positions;
        facts.epoch = o.epoch;
        facts.nodal = o.nodal;
        facts.max_distance_km = o.max_distance_km;
        for (const predict::Constituent* c : model.constituents) {
            facts.constituents += (facts.constituents.empty() ? "" : " ") + c->name;
            facts.seasonal = facts.seasonal || c->name == "SA" || c->name == "SSA";
        }
        facts.source = std::string("tides_datums ") + TIDES_VERSION;
        facts.history = history_line(arguments);
        const int fd = staged.netcdf->take_descriptor();  // the library opens the file by its name
        if (fd >= 0) ::close(fd);
        netcdf = std::make_unique<DatumsNetcdf>(o.netcdf, staged.netcdf->writing(), facts);
    }

    csv->append(datums_header);
    ProgressLine progress(positions);
    DistanceTally tally;
    std::vector<predict::Datums> datums;
    for (std::size_t b = 0; b < batches; ++b) {
        const PositionTable& table = read(b);
        tally_table(tally, extent, table);
        const std::size_t npos = table.numbers.size();
        table_datums(model, o.nodal, o.epoch, npos, table.elevation().a.data(), table.elevation().b.data(), threads,
                     datums, [&progress](std::size_t n) {
                         stop_if_interrupted();
                         progress.add(n);
                     });
        // Levels left blank: beyond the distance limit, or not known (a constant tides.out does
        // not show as a number).
        std::vector<char> blank(npos, 0);
        for (std::size_t i = 0; i < npos; ++i)
            blank[i] = table.blank[i] || (std::isnan(datums[i].HAT) && std::isnan(datums[i].MSL));
        std::string text;
        for (std::size_t i = 0; i < npos; ++i) {
            append_datums_row(text, table, i, datums[i], blank[i] != 0);
            if (text.size() > (std::size_t{1} << 20)) {
                csv->append(text);
                text.clear();
            }
        }
        csv->append(text);
        if (netcdf) netcdf->append(table, datums, blank);
        stop_if_interrupted();
    }
    csv->close();
    if (netcdf) netcdf->close();
    for (StagedOutput* s : {staged.csv.get(), staged.netcdf.get()})
        if (s != nullptr) s->mark_complete();
    commit_complete(staged);
    std::fputs(predict_tool::distance_summary(tally, o.max_distance_km, "tides_datums").c_str(), stderr);
}

int datums_run(const Options& o, const std::string& arguments) {
    const bool given = o.given_positions();
    if (!given && ::access("tides.out", R_OK) != 0)
        throw FileFailure(std::string("tides.out: cannot be opened for reading: ") + std::strerror(errno) +
                          " (run tides_coastdata in this directory first, or give the positions with --at)");
    predict_tool::GivenPositions at = o.at;
    if (!o.at_file.empty()) at = predict_tool::read_position_file(o.at_file);
    const auto db = predict_tool::read_database_header("coastdata.tdb");
    std::vector<bool> keep(db.size(), true);
    const predict::TideModel model =
        predict::astronomical_model(predict_tool::predicted_constituents(db, o.skip_unknown, keep));
    const int threads = usable_cores();
    if (given) {
        const std::size_t positions = at.lon.size();
        predict_tool::GivenSource source =
            predict_tool::open_given(std::move(at), keep, o.max_distance_km, threads, batch_budget_bytes);
        write_outputs(
            o, arguments, model, positions, predict_tool::batch_count(source),
            [&](std::size_t b) -> const PositionTable& { return predict_tool::read_batch(source, b, threads); },
            source.extent, std::string(), threads);
        return 0;
    }
    OutsideReports dia;
    JobThread dia_reader(true);
    dia_reader.hand_over([&dia] { dia = predict_tool::scan_outside("tides.dia"); });
    PositionBatches source =
        predict_tool::open_results("tides.out", db, keep, o.positions, threads, batch_budget_bytes);
    dia_reader.finish();
    predict_tool::set_outside(source, predict_tool::outside_marks(dia, "tides.dia", source.numbers, source.total));
    // The distances of positions inside the mesh are 0: the mesh is read only for those outside.
    const bool any_outside = std::find(source.outside.begin(), source.outside.end(), 1) != source.outside.end();
    const predict_tool::RunMesh mesh =
        any_outside ? predict_tool::read_run_mesh("coastdata.grd") : predict_tool::RunMesh{};
    write_outputs(
        o, arguments, model, source.numbers.size(), predict_tool::batch_count(source),
        [&](std::size_t b) -> const PositionTable& {
            PositionTable& table = predict_tool::read_batch(source, b, threads);
            if (table.distance_km.size() != table.numbers.size())
                predict_tool::set_distances(mesh, table, o.max_distance_km, threads);
            return table;
        },
        mesh.extent, source.unshown.warnings(source.path, "tides_datums"), threads);
    return 0;
}

// Writes `text` to standard output; status 0, or 1 with a line when it cannot be written (a
// closed pipe: SIGPIPE is ignored).
int print_requested(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "tides_datums: standard output: cannot be written: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

}  // namespace tides::datums_tool

int main(int argc, char** argv) {
    using namespace tides::datums_tool;
    tides::ignore_broken_pipes();
    Options options;
    try {
        options = parse_command_line(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tides_datums: %s\n\n%s", e.what(), usage_text);
        return 2;
    } catch (const tides::FileFailure& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (options.help) return print_requested(usage_text);
    if (options.version) return print_requested(std::string("tides_datums ") + TIDES_VERSION + "\n");
    tides::install_interruption_handlers();
    try {
        refuse_aliases(options);
        return datums_run(options, arguments_text(argc, argv));
    } catch (const tides::FileFailure& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const tides::Interrupted& stop) {
        std::fprintf(stderr, "%s\n", tides::interruption_line(stop.signal, "tides_datums").c_str());
        return 128 + stop.signal;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tides_datums: %s\n", tides::out_of_memory.data());
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "tides_datums: %s\n", e.what());
    }
    return 1;
}
