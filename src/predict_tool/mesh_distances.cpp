// Coordinates that do not read as numbers (a field of asterisks) have no distance: NaN, which
// every finite limit leaves blank. The distance to a reported element is distance_from_mesh_km's
// own (distance_to_element_km), on the same floats, so that it gives the same value whenever the
// locator finds the element the run chose.
#include "predict_tool/mesh_distances.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "locate/distance_limit.h"
#include "locate/element_distance.h"
#include "parallel/parallel_for.h"
#include "parse/number_parse.h"
#include "predict_tool/run_file_input.h"

namespace tides::predict_tool {

namespace {

float coordinate(const std::string& text) {
    float value = 0.0f;
    return parse_free_real(text, value) == ParseStatus::ok ? value : std::nanf("");
}

// Whether every reported element is an element of `mesh` made of the nodes reported with it
// (the report gives their numbers; the slots keep the order of the numbers).
bool fits(const Mesh& mesh, const OutsideReports& reports) {
    return std::all_of(reports.elements.begin(), reports.elements.end(), [&](const ReportedElement& r) {
        if (r.element < 1 || r.element > mesh.ne) return false;
        const auto e = static_cast<std::size_t>(r.element);
        std::array<std::int32_t, 3> nodes = {mesh.node_number(mesh.nm1[e]), mesh.node_number(mesh.nm2[e]),
                                             mesh.node_number(mesh.nm3[e])};
        std::sort(nodes.begin(), nodes.end());
        return nodes == r.nodes;
    });
}

}  // namespace

RunMesh read_mesh_alone(const std::string& path) {
    RunMesh run;
    run.mesh = std::make_unique<Mesh>();
    RecordInput input;
    open_records(input, path,
                 " (tides_predict locates the positions on the mesh of the run, for their distance from it)");
    read_mesh_counts(input, *run.mesh);
    read_mesh_tables(input, *run.mesh, FastDesign::table_reading());
    run.extent = mesh_extent(*run.mesh);
    return run;
}

void choose_elements(RunMesh& run, const OutsideReports* reports) {
    if (reports && fits(*run.mesh, *reports)) {
        run.warned = reports->warned;
        run.element.reserve(reports->elements.size());
        for (const ReportedElement& r : reports->elements) run.element.push_back(r.element);
    } else {
        run.locator = std::make_unique<FastDesign::Locator>(*run.mesh);
    }
}

RunMesh read_run_mesh(const std::string& path, const OutsideReports* reports) {
    RunMesh run = read_mesh_alone(path);
    choose_elements(run, reports);
    return run;
}

void set_distances(const RunMesh& run, PositionTable& table, double max_distance_km, int threads) {
    const std::size_t n = table.numbers.size();
    table.x.resize(n);
    table.y.resize(n);
    table.distance_km.resize(n);
    table.blank.resize(n);
    constexpr std::size_t chunk = 1024;
    parallel_for((n + chunk - 1) / chunk, threads, [&](std::size_t c) {
        for (std::size_t i = c * chunk; i < std::min(n, (c + 1) * chunk); ++i) {
            const float x = coordinate(table.lon[i]), y = coordinate(table.lat[i]);
            table.x[i] = x;
            table.y[i] = y;
            if (std::isnan(x) || std::isnan(y)) {
                table.distance_km[i] = std::nan("");
            } else if (table.outside[i] == 0) {
                table.distance_km[i] = 0.0;
            } else if (!run.locator) {
                const auto at = std::lower_bound(run.warned.begin(), run.warned.end(), table.numbers[i]);
                const std::int32_t element = run.element[static_cast<std::size_t>(at - run.warned.begin())];
                table.distance_km[i] = static_cast<float>(distance_to_element_km(*run.mesh, element, x, y));
            } else {
                ElementChoice choice;
                run.locator->locate(x, y, choice);
                // Kept as a 32-bit float, as the tidy outputs and the module keep it, so that every
                // output blanks the same positions under the same limit.
                table.distance_km[i] = static_cast<float>(distance_from_mesh_km(*run.mesh, choice, x, y));
            }
            table.blank[i] = beyond_limit(table.distance_km[i], max_distance_km);
        }
    });
}

}  // namespace tides::predict_tool
