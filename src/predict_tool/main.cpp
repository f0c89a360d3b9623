// tides_predict: the tide at given times from the tables of a tides_coastdata run. Reads
// tides.out, the constituent lines of coastdata.tdb and tides.dia in the current directory;
// writes the series (predict.csv or --output) and, with --extremes, the high and low waters.
// tides.out is read in batches of positions (position_batches.h), so memory holds one batch's
// constants, and each batch is written by series_writers.h. Exit status 0 when done, 1 for a
// refusal (one line on standard error), 2 for a command line this tool does not take.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "failures/file_failure.h"
#include "messages/run_messages.h"
#include "output/text_output.h"
#include "parallel/job_thread.h"
#include "parallel/parallel_for.h"
#include "predict/tide_model.h"
#include "predict_tool/command_line.h"
#include "predict_tool/constituent_check.h"
#include "predict_tool/database_constituents.h"
#include "predict_tool/instants.h"
#include "predict_tool/outside_reports.h"
#include "predict_tool/position_batches.h"
#include "predict_tool/reference_check.h"
#include "predict_tool/run_file_input.h"
#include "predict_tool/series_text.h"
#include "predict_tool/series_writers.h"

#ifndef TIDES_VERSION
#error "TIDES_VERSION must be defined by the build"
#endif

namespace tides::predict_tool {

namespace {

// The constants of one batch of positions; with the text of one unit per thread, the run
// stays well within 512 MiB.
constexpr std::size_t batch_budget_bytes = std::size_t{256} << 20;

// A file of the run's outputs, or standard output for "-".
TextOutput open_output(const std::string& path) {
    return path == "-" ? TextOutput::standard_output() : TextOutput::create(path);
}

int predict_run(const Options& o) {
    if (::access("tides.out", R_OK) != 0)
        throw FileFailure(std::string("tides.out: cannot be opened for reading: ") + std::strerror(errno) +
                          std::string(run_first));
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
    // tides.dia is read beside tides.out, by a job thread; its refusals come after those of
    // tides.out.
    OutsideReports dia;
    JobThread dia_reader(true);
    dia_reader.hand_over([&dia] { dia = scan_outside("tides.dia"); });
    PositionBatches source = open_results("tides.out", db, keep, o.positions, threads, batch_budget_bytes);
    dia_reader.finish();
    set_outside(source, outside_marks(dia, "tides.dia", source.numbers, source.total));
    const Instants instants = read_instants(o);

    TextOutput series = open_output(o.output);
    series.append(series_header);
    for (std::size_t b = 0; b < batch_count(source); ++b)
        write_series(model, read_batch(source, b, threads), instants, series, threads);
    series.close();
    if (!o.extremes.empty()) {
        double start = 0, end = 0;
        extremes_range(o, instants, start, end);
        TextOutput extremes = open_output(o.extremes);
        extremes.append(extremes_header);
        for (std::size_t b = 0; b < batch_count(source); ++b)
            write_extremes(model, read_batch(source, b, threads), start, end, extremes, threads);
        extremes.close();
    }
    return 0;
}

}  // namespace

}  // namespace tides::predict_tool

int main(int argc, char** argv) {
    using namespace tides::predict_tool;
    Options options;
    try {
        options = parse_command_line(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tides_predict: %s\n\n%s", e.what(), usage_text);
        return 2;
    } catch (const tides::FileFailure& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (options.help) {
        std::fputs(usage_text, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (options.version) {
        std::printf("tides_predict %s\n", TIDES_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    try {
        return options.check_reference ? check_reference(options) : predict_run(options);
    } catch (const tides::FileFailure& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tides_predict: %s\n", tides::out_of_memory.data());
    }
    return 1;
}
