// The run in its fixed order, with one seam for the two designs (pipeline/designs.h): a locator
// and a database reader. All positions are located first (in parallel in the fast design: the
// locator has no effect but its choice), then every position's warning, element report and load
// follow in list order, exactly as in a run that locates each position at its turn; then the
// tables, a constituent at a time. Per position the run keeps the position, its element and
// proximity index, and what the database keeps to combine its harmonics (three rows and three
// weights); everything else is made and dropped a batch at a time. Whatever was written before a
// failure stays: every output is closed and checked on every path, and a failed output is
// reported with exit status 1.
#include "driver/run.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "pipeline/designs.h"
#include "driver/output_aliases.h"
#include "driver/step_timeline.h"
#include "pipeline/positions.h"
#include "input/point_list.h"
#include "results/results_file.h"
#include "messages/run_messages.h"
#include "failures/file_failure.h"
#include "failures/interruption.h"
#include "parallel/job_thread.h"
#include "parallel/parallel_for.h"
#include "records/record_input.h"
#include "output/replace_output.h"
#include "output/text_output.h"
#include "tidy/run_summary.h"
#include "tidy/staged_output.h"
#include "tidy/tidy_feed.h"

namespace tides {

namespace {

// The outputs of the run, created in their order; each is closed and checked on every path.
struct Outputs {
    TextOutput console = TextOutput::console();
    std::optional<TextOutput> tides_out;
    std::optional<TextOutput> tides_dia;
    std::optional<TextOutput> diag_out;
    std::optional<RunTally> tally;  // once every position is processed
};

// No element's index fell below the starting minimum. When some element has a usable area the
// position is at fault: it lies so far away that no index can be computed for it.
[[noreturn]] void refuse_unserved_position(const Mesh& mesh, const PointList& points, std::int32_t i) {
    bool usable = false;
    for (std::int32_t j = 1; j <= mesh.ne && !usable; ++j) {
        const float area = proximity_index(mesh, j, 0.0f, 0.0f).area;
        usable = std::isfinite(area) && area != 0.0f;
    }
    if (!usable) {
        fail_file("coastdata.grd", 0,
                  "no element of the mesh can serve position " + std::to_string(i) +
                      " (the mesh has no element, or none of its elements has a usable area)");
    }
    const std::size_t at = static_cast<std::size_t>(i);
    fail_file("tides.in", points.line[at], far_from_mesh(i, points.xout[at], points.yout[at]));
}

// The per-position part of the run: every position's warning block and element report, on the
// console and in tides.dia, and its load, in list order. The blocks of a group of batches of
// positions are rendered in parallel; once the group is loaded, tides.dia's own writer takes
// it, and the console's writer takes it once tides.dia has, while the next group is rendered
// and loaded. So the console never runs ahead of tides.dia, as in a run that writes each batch
// to the console and then to tides.dia: when tides.dia fails at a batch, the console gets the
// batches up to that one and the failure is thrown. A failure inside a group first settles the
// writers (a write that failed before it wins), then writes the blocks up to the failing
// position, so the outputs are those of a run that handles one position after the other. A
// quiet run leaves the blocks off the console; the node error's lines, which end the run, still
// go there. An output that is no regular file (a pipe, a terminal, a device) is written in this
// thread, where a signal cuts a blocked write short.
void process_positions(const Mesh& mesh, const PointList& points, const LocatedPositions& located,
                       HarmonicsDatabase& database, TextOutput& console, TextOutput& tides_dia, bool quiet, int threads,
                       std::size_t batch_size) {
    struct Batch {
        std::string text;
        std::vector<std::size_t> warning_end;  // by position in the batch: end of its warning block
        std::vector<std::size_t> end;          // end of its element report
        std::vector<PositionPlan> plans;
    };
    struct Group {
        std::vector<Batch> batches;
        std::size_t count = 0;
        std::size_t dia_written = 0;  // batches tides.dia has taken whole
    };
    batch_size = std::max<std::size_t>(batch_size, 1);
    const std::size_t nout = located.nne.size();
    const std::size_t batches = (nout + batch_size - 1) / batch_size;
    // A batch for each thread: with three groups alive at once, memory holds three batches'
    // texts for each thread.
    const std::size_t group = static_cast<std::size_t>(threads);
    // Three groups in turn: one rendered and loaded, one with tides.dia's writer, one with the
    // console's.
    Group work[3];
    for (Group& g : work) g.batches.resize(std::min(group, batches));
    JobThread dia_writer(threads > 1 && tides_dia.is_regular_file());
    JobThread console_writer(threads > 1 && !quiet && console.is_regular_file());
    Group* at_dia = nullptr;      // the group handed to tides.dia's writer last
    Group* at_console = nullptr;  // the group handed to the console's writer last
    auto to_console = [&](Group& g, std::size_t batch_count) {
        if (quiet) return;
        console_writer.hand_over([&console, &g, batch_count] {
            for (std::size_t t = 0; t < batch_count; ++t) console.append(g.batches[t].text);
        });
    };
    // tides.dia failed on a batch of g: the console takes the batches up to that one, as a run
    // that writes each batch to the console first would have, and the failure goes on.
    auto dia_failed = [&](Group& g) {
        to_console(g, std::min(g.dia_written + 1, g.count));
        console_writer.finish();
        throw;
    };
    // Waits for tides.dia's group; the console takes what tides.dia took of it.
    auto settle_dia = [&] {
        if (at_dia == nullptr) return;
        Group& g = *at_dia;
        at_dia = nullptr;
        try {
            dia_writer.finish();
        } catch (const FileFailure&) {
            dia_failed(g);
        }
        to_console(g, g.count);
        at_console = &g;
    };
    auto settle_all = [&] {
        settle_dia();
        console_writer.finish();
        at_console = nullptr;
    };
    auto write = [&](std::string_view text) {
        if (!quiet) console.append(text);
        tides_dia.append(text);
    };
    for (std::size_t first_batch = 0; first_batch < batches; first_batch += group) {
        Group* free = nullptr;
        for (Group& g : work) {
            if (&g != at_dia && &g != at_console) free = &g;
        }
        Group& g = *free;
        g.count = std::min(group, batches - first_batch);
        g.dia_written = 0;
        auto render = [&](std::size_t t) {
            Batch& b = g.batches[t];
            const std::size_t first = (first_batch + t) * batch_size;
            const std::size_t n = std::min(nout, first + batch_size) - first;
            b.text.clear();
            b.warning_end.resize(n);
            b.end.resize(n);
            b.plans.resize(n);
            for (std::size_t j = 0; j < n; ++j) {
                const ElementChoice choice = choice_of(mesh, located, first + j);
                if (lies_outside(choice)) append_warning_block(b.text, choice.aemin);
                b.warning_end[j] = b.text.size();
                if (choice.nne != 0) {
                    const std::size_t i = first + j + 1;
                    b.plans[j] = plan_position(mesh, choice, points.xout[i], points.yout[i]);
                    append_element_report(b.text, choice.nne, b.plans[j].order.nn);
                }
                b.end[j] = b.text.size();
            }
        };
        try {
            parallel_for(g.count, threads, render);
        } catch (...) {
            settle_all();  // a write that failed before comes first
            throw;
        }
        for (std::size_t t = 0; t < g.count; ++t) {
            const Batch& b = g.batches[t];
            const std::size_t first = (first_batch + t) * batch_size;
            for (std::size_t j = 0; j < b.end.size(); ++j) {
                const std::int32_t i = static_cast<std::int32_t>(first + j + 1);
                // The batches before this one, then this one up to the position that fails.
                auto write_up_to = [&](std::size_t bytes) {
                    settle_all();
                    for (std::size_t u = 0; u < t; ++u) write(g.batches[u].text);
                    write(std::string_view(b.text).substr(0, bytes));
                };
                if (located.nne[first + j] == 0) {
                    write_up_to(b.warning_end[j]);
                    refuse_unserved_position(mesh, points, i);
                }
                try {
                    database.load(i, b.plans[j].order, b.plans[j].weights);
                } catch (const NodeError& error) {
                    write_up_to(b.end[j]);
                    std::string lines;
                    append_node_error(lines, error.sought, error.found);
                    console.append(lines);
                    throw;
                } catch (...) {
                    write_up_to(b.end[j]);
                    throw;
                }
            }
        }
        settle_dia();
        try {  // fails here only when the job runs in this thread
            dia_writer.hand_over([&tides_dia, &g] {
                for (; g.dia_written < g.count; ++g.dia_written) tides_dia.append(g.batches[g.dia_written].text);
            });
        } catch (const FileFailure&) {
            dia_failed(g);
        }
        at_dia = &g;
    }
    settle_all();
}

// What the tidy outputs say of position i (from 1): they take the whole choice, which only they
// need; the run keeps of each only the element and its index.
PositionFactsOf facts_of(const Mesh& mesh, const PointList& points, const LocatedPositions& located) {
    return [&mesh, &points, &located](std::int32_t i) {
        const std::size_t at = static_cast<std::size_t>(i);
        return position_facts(mesh, points.xout[at], points.yout[at], choice_of(mesh, located, at - 1));
    };
}

// The tally takes of each choice only the element and its index, which the run keeps: the rest
// of the choice, which would be looked up in the mesh position by position, is not needed.
RunTally tally_run(const Mesh& mesh, const PointList& points, const LocatedPositions& located) {
    const MeshExtent extent = mesh_extent(mesh);
    RunTally tally;
    for (std::size_t i = 1; i <= located.nne.size(); ++i) {
        ElementChoice choice;
        choice.nne = located.nne[i - 1];
        choice.aemin = located.aemin[i - 1];
        tally_position(tally, extent, static_cast<std::int32_t>(i),
                       position_facts(points.xout[i], points.yout[i], choice));
    }
    return tally;
}

template <class DesignT>
void run_pipeline(Outputs& outputs, const RunOptions& options, const BatchSizes& sizes) {
    const int threads = DesignT::threads();
    TextOutput& console = outputs.console;
    TextOutput& tides_out = outputs.tides_out.emplace(TextOutput::create("tides.out"));
    TextOutput& tides_dia = outputs.tides_dia.emplace(TextOutput::create("tides.dia"));
    // Each input is let go, with its buffer, once it is read; the run's memory is then the
    // mesh, the database and a few bytes per position.
    std::optional<RecordInput> tides_in(std::in_place, "tides.in");
    std::optional<RecordInput> grd(std::in_place, "coastdata.grd");

    write_results_header(tides_out);
    mark_step("outputs created");

    PointList points;
    read_point_list(*tides_in, tides_dia, points, DesignT::table_reading());
    tides_in.reset();
    mark_step("positions read");

    Mesh mesh;
    read_mesh_counts(*grd, mesh);
    outputs.diag_out.emplace(TextOutput::create("diag.out"));
    read_mesh_tables(*grd, console, mesh, DesignT::table_reading());
    grd.reset();
    mark_step("mesh read");
    std::string lines;
    append_progress(lines, computing_progress);
    console.append(lines);
    console.flush();

    LocatedPositions located;
    {
        // Its index goes before the database comes: the database's rows take its pages.
        const typename DesignT::Locator locator(mesh);
        mark_step("element index");
        located = locate_all(locator, points, threads, sizes.locate);
        mark_step("locating");
    }
    typename DesignT::Database database(mesh, located.nne, threads);
    mark_step("database");
    // What the rows did not take goes back: a run with few positions in the mesh has few rows.
    ::malloc_trim(0);
    mark_step("trim");
    process_positions(mesh, points, located, database, console, tides_dia, options.quiet, threads, sizes.reports);
    mark_step("reports");

    // Every position is loaded: from here, position_results gives any range of positions' choices
    // and harmonics as numbers, in position order, for outputs that take them so. The tidy
    // outputs are written while the tables are.
    std::optional<TidyFeed> tidy;
    if (options.tidy.any()) tidy.emplace(options.tidy, points.nout, facts_of(mesh, points, located), database, threads);
    write_constituent_tables(
        tides_out, points, database.constituents(),
        [&database](std::int32_t k, std::int32_t first, std::int32_t count, Harmonic* out) {
            database.constituent_rows(k, first, count, out);
        },
        threads, sizes.tables);
    mark_step("tables");
    // A tidy file that failed is reported once the others are finished and the tables closed.
    std::optional<FileFailure> tidy_failure;
    if (tidy) {
        try {
            tidy->finish();
        } catch (const FileFailure& failure) {
            tidy_failure = failure;
        }
    }
    const RunTally tally = tally_run(mesh, points, located);
    mark_step("tally");

    // The closing line says that the results are stored, so every output is closed and checked
    // before it is written, and the complete tidy files take their names.
    tides_out.close();
    tides_dia.close();
    outputs.diag_out->close();
    commit_complete(options.tidy.files);
    if (tidy_failure) throw *tidy_failure;
    lines.clear();
    append_closing_lines(lines);
    console.append(lines);
    outputs.tally = tally;
    mark_step("outputs closed");
}

// A descriptor 0, 1 or 2 that the caller left closed is taken by /dev/null opened for reading,
// so that no file of the run is opened in its place and takes another stream's bytes; writes to
// it fail, so a console that cannot be written is still reported.
void occupy_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int taken = ::open("/dev/null", O_RDONLY);
            if (taken >= 0 && taken != fd) ::close(taken);
        }
    }
}

// The allocator gives each thread that allocates at the same time as another an arena of its
// own and reserves 64 MiB of address space for each, up to eight per core, and each thread's
// stack reserves the stack limit (8 MiB as a rule): under a limit on the address space (ulimit
// -v, as on login nodes and in batch systems) those reservations, not the memory the run uses,
// would end it. Under such a limit the arenas are bounded, so that their reservations take at
// most a quarter of it, and the threads the run starts get stacks of 2 MiB, far more than any of
// them uses (no thread's work recurses deeper than a few levels); without one both are left
// as they are.
void bound_reservations() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    const rlim_t arena_reservation = rlim_t{64} << 20;
    const rlim_t arenas = std::clamp<rlim_t>(limit.rlim_cur / 4 / arena_reservation, 1, 64);
    ::mallopt(M_ARENA_MAX, static_cast<int>(arenas));
    pthread_attr_t attributes;
    if (::pthread_getattr_default_np(&attributes) != 0) return;
    std::size_t stack = 0;
    const std::size_t bounded = std::size_t{2} << 20;
    if (::pthread_attr_getstacksize(&attributes, &stack) == 0 && stack > bounded &&
        ::pthread_attr_setstacksize(&attributes, bounded) == 0) {
        ::pthread_setattr_default_np(&attributes);
    }
    ::pthread_attr_destroy(&attributes);
}

// Each step's large buffers are freed before the next step's are made (the readers' buffers
// before the element index, the index and its scratch before the database's rows), so the heap
// keeps what is freed and hands it out again rather than giving it back to the system, which
// would hand out fresh pages for it, each to be faulted in and cleared: blocks up to 32 MiB come
// from the heap, and nothing is given back but by the one trim after the database step. The
// peak falls too: the rows, the run's largest block, fill the index's pages instead of pages of
// their own.
void keep_freed_memory() {
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

void report(const FileFailure& failure) { std::fprintf(stderr, "%s\n", failure.what()); }

// The run and the closing of every output; an interruption goes through to the caller.
int run_and_close(Design design, const RunOptions& options, const BatchSizes& sizes, Outputs& outputs) {
    int status = 0;
    try {
        if (design == Design::fast) {
            run_pipeline<FastDesign>(outputs, options, sizes);
        } else {
            run_pipeline<ReferenceDesign>(outputs, options, sizes);
        }
    } catch (const NodeError&) {
        status = 1;
    } catch (const FileFailure& failure) {
        outputs.console.flush();  // the console lines before the diagnostic
        report(failure);
        status = 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tides_coastdata: %s\n", out_of_memory.data());
        status = 1;
    } catch (const std::system_error& error) {
        // A thread the system cannot start (address space or processes exhausted).
        std::fprintf(stderr, "tides_coastdata: cannot start a thread: %s\n", error.code().message().c_str());
        status = 1;
    }
    // Whatever was written before a failure stays; an output that cannot take it is reported.
    for (std::optional<TextOutput>* output : {&outputs.tides_out, &outputs.tides_dia, &outputs.diag_out}) {
        if (!output->has_value()) continue;
        try {
            (*output)->close();
        } catch (const FileFailure& failure) {
            report(failure);
            status = 1;
        }
    }
    outputs.console.flush();
    if (!outputs.console.lost().empty()) {
        std::fprintf(stderr, "%s\n", outputs.console.lost().c_str());
        status = 1;
    }
    if (status == 0 && outputs.tally) {
        std::fputs(run_summary(*outputs.tally).c_str(), stderr);
        if (options.strict && outputs.tally->outside > 0) status = strict_status;
    }
    return status;
}

}  // namespace

int run_tool(Design design, const RunOptions& options, const BatchSizes& sizes) {
    mark_step("start");
    install_interruption_handlers();
    occupy_standard_descriptors();
    bound_reservations();
    keep_freed_memory();
    if (const auto alias = find_output_alias(options.tidy)) {
        std::fprintf(stderr, "%s\n", alias->c_str());
        return 1;
    }
    // The tidy outputs can be written, or the run ends here having written nothing; their files
    // are removed, or named, when run_options goes.
    RunOptions run_options = options;
    try {
        run_options.tidy.files = stage_outputs(options.tidy.csv, options.tidy.netcdf);
    } catch (const FileFailure& failure) {
        report(failure);
        return 1;
    }
    Outputs outputs;
    try {
        const int status = run_and_close(design, run_options, sizes, outputs);
        wait_for_replaced_files();
        mark_step("files replaced");
        return status;
    } catch (const Interrupted& stop) {
        // Nothing more is written: what the buffers hold is dropped, the files are closed as they are.
        outputs.console.discard();
        for (std::optional<TextOutput>* output : {&outputs.tides_out, &outputs.tides_dia, &outputs.diag_out}) {
            if (output->has_value()) (*output)->discard();
        }
        std::fprintf(stderr, "%s\n", interruption_line(stop.signal).c_str());
        wait_for_replaced_files();
        return 128 + stop.signal;
    }
}

}  // namespace tides
