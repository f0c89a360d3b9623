// Whatever was written before a failure stays: the outputs are flushed by their destructors as
// the failure leaves the scope that owns them.
#include "driver/run.h"

#include <cstdio>
#include <new>
#include <string>

#include "harmonics/interpolate.h"
#include "harmonics/result_table.h"
#include "input/constituent_database.h"
#include "input/mesh.h"
#include "input/point_list.h"
#include "locate/element_locator.h"
#include "locate/node_order.h"
#include "output/results_file.h"
#include "records/console_line.h"
#include "records/fixed_format.h"
#include "records/input_failure.h"
#include "records/record_input.h"
#include "records/text_output.h"

namespace tides {

namespace {

void write_to_both(TextOutput& console, TextOutput& tides_dia, const std::string& block) {
    console.write(block);
    tides_dia.write(block);
}

void run_pipeline(TextOutput& console, TextOutput& tides_out, TextOutput& tides_dia) {
    RecordInput tides_in("tides.in");
    RecordInput grd("coastdata.grd");

    write_results_header(tides_out);

    PointList points;
    read_point_list(tides_in, tides_dia, points);

    Mesh mesh;
    read_mesh_counts(grd, mesh);
    TextOutput diag_out = TextOutput::create("diag.out");
    read_mesh_tables(grd, console, mesh);

    append_console_line(console.buffer(), {"COMPUTING LOCATION AND INTERPOLATING......"});
    append_console_line(console.buffer(), {" "});
    console.flush();

    ResultTable results(points.nout);
    ConstituentTable constituents;
    NodeHarmonics harmonics;
    ElementChoice choice;
    RecordInput tdb;
    std::string block;
    for (std::int32_t i = 1; i <= points.nout; ++i) {
        const float xo = points.xout[static_cast<std::size_t>(i)];
        const float yo = points.yout[static_cast<std::size_t>(i)];
        const bool found = locate_by_scan(mesh, xo, yo, choice);
        if (lies_outside(choice)) {
            block.clear();
            append_warning_block(block, choice.aemin);
            write_to_both(console, tides_dia, block);
        }
        if (!found) {
            fail_input(grd.name(), 0,
                       "no element of the mesh can serve position " + std::to_string(i) +
                           " (the mesh has no element, or none of its elements has a usable area)");
        }
        const Weights weights = compute_weights(mesh, choice, xo, yo);
        const NodeOrder order = order_nodes(choice);
        block.clear();
        append_element_report(block, choice.nne, order);
        write_to_both(console, tides_dia, block);

        load_node_harmonics(tdb, "coastdata.tdb", order, constituents, harmonics, console);
        interpolate_position(i, constituents.nhc, harmonics, weights, results);
    }

    write_constituent_tables(tides_out, points, constituents, results);

    append_console_line(console.buffer(), {" "});
    static const FixedFormat closing_line = layout::text("**** RESULTS HAVE BEEN STORED IN FILE: TIDES.OUT ****");
    write_layout(console.buffer(), closing_line, {});
    grd.close();
    tides_out.close();
}

}  // namespace

int run_tool() {
    TextOutput console = TextOutput::console();
    int status = 0;
    try {
        TextOutput tides_out = TextOutput::create("tides.out");
        TextOutput tides_dia = TextOutput::create("tides.dia");
        run_pipeline(console, tides_out, tides_dia);
    } catch (const NodeError&) {
        status = 1;
    } catch (const InputFailure& failure) {
        console.flush();
        std::fprintf(stderr, "%s\n", failure.what());
        status = 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tides_coastdata: out of memory\n");
        status = 1;
    }
    try {
        console.flush();
    } catch (const InputFailure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        status = 1;
    }
    return status;
}

}  // namespace tides
