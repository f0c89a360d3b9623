// Reading and checking of coastdata.grd. A node or element number below 1 is refused at its
// line. Counts are never claimed in memory and no table is sized by a number alone: memory
// follows the lines actually read, whatever numbers they carry.
#include "input/mesh.h"

#include <algorithm>
#include <string>

#include "messages/run_messages.h"
#include "records/fixed_format.h"
#include "records/free_form_reader.h"
#include "failures/file_failure.h"
#include "parallel/parallel_for.h"
#include "parse/blank_words.h"
#include "parse/number_parse.h"
#include "records/blank_records.h"

namespace tides {

namespace {

void check_number(const RecordInput& grd, std::int64_t line, std::int32_t number, const char* kind) {
    if (number < 1) {
        fail_file(grd.name(), line, std::string(kind) + " number " + std::to_string(number) + " is below 1");
    }
}

// The node lines read, in line order, before they become the node table.
struct NodeRow {
    std::int32_t jki;
    float x, y;
};

// The element lines read, in line order, and the line of each: first_line + its place when the
// lines were read as a whole table (one line a row), else line[place].
struct ElementRow {
    std::int32_t jki, n1, n2, n3;
};
struct ElementRows {
    std::vector<ElementRow> rows;
    std::vector<std::int64_t> line;
    std::int64_t first_line = 0;
    std::int64_t line_of(std::size_t r) const {
        return line.empty() ? first_line + static_cast<std::int64_t>(r) : line[r];
    }
};

// For each element number 1 .. ne, 1 + the place of the last row that defines it; 0 when none.
using ElementPlaces = std::vector<std::uint32_t>;

// Node numbers are table indices themselves unless they are far sparser than the lines that
// give them; then each node's slot is the rank of its number, which keeps their order.
constexpr std::int64_t sparse_slack = 1024;

void build_node_table(const std::vector<NodeRow>& rows, Mesh& mesh) {
    std::int32_t largest = 0;
    for (const NodeRow& row : rows) largest = std::max(largest, row.jki);
    mesh.number_of_slot.clear();
    if (largest <= 2 * static_cast<std::int64_t>(rows.size()) + sparse_slack) {
        mesh.x.assign(static_cast<std::size_t>(largest) + 1, 0.0f);
        mesh.y.assign(static_cast<std::size_t>(largest) + 1, 0.0f);
        mesh.node_defined.assign(static_cast<std::size_t>(largest) + 1, 0);
        for (const NodeRow& row : rows) {  // a number given twice keeps its later line
            mesh.x[static_cast<std::size_t>(row.jki)] = row.x;
            mesh.y[static_cast<std::size_t>(row.jki)] = row.y;
            mesh.node_defined[static_cast<std::size_t>(row.jki)] = 1;
        }
        return;
    }
    std::vector<std::int32_t>& numbers = mesh.number_of_slot;
    numbers.reserve(rows.size() + 1);
    numbers.push_back(0);
    for (const NodeRow& row : rows) numbers.push_back(row.jki);
    std::sort(numbers.begin() + 1, numbers.end());
    numbers.erase(std::unique(numbers.begin() + 1, numbers.end()), numbers.end());
    mesh.x.assign(numbers.size(), 0.0f);
    mesh.y.assign(numbers.size(), 0.0f);
    mesh.node_defined.assign(numbers.size(), 1);
    mesh.node_defined[0] = 0;
    for (const NodeRow& row : rows) {
        const std::int32_t slot = mesh.node_slot(row.jki);
        mesh.x[static_cast<std::size_t>(slot)] = row.x;
        mesh.y[static_cast<std::size_t>(slot)] = row.y;
    }
}

// Whether element e breaks the mesh; and the report of how, the first fault found in the order
// below (undefined, a node named twice, a node no line defines).
bool element_fault(const Mesh& mesh, const ElementPlaces& places, std::int32_t e) {
    if (places[static_cast<std::size_t>(e)] == 0) return true;
    const std::int32_t nodes[3] = {mesh.nm1[e], mesh.nm2[e], mesh.nm3[e]};
    return nodes[0] == nodes[1] || nodes[0] == nodes[2] || nodes[1] == nodes[2] || mesh.node_slot(nodes[0]) == 0 ||
           mesh.node_slot(nodes[1]) == 0 || mesh.node_slot(nodes[2]) == 0;
}

[[noreturn]] void report_element_fault(const RecordInput& grd, const Mesh& mesh, const ElementRows& rows,
                                       const ElementPlaces& places, std::int32_t e) {
    const std::uint32_t place = places[static_cast<std::size_t>(e)];
    if (place == 0) {
        fail_file(grd.name(), 0,
                  "element " + std::to_string(e) + " is not defined by any element line (the counts line gives " +
                      std::to_string(mesh.ne) + " elements)");
    }
    const std::int64_t line = rows.line_of(place - 1);
    const std::int32_t nodes[3] = {mesh.nm1[e], mesh.nm2[e], mesh.nm3[e]};
    if (nodes[0] == nodes[1] || nodes[0] == nodes[2] || nodes[1] == nodes[2]) {
        fail_file(grd.name(), line,
                  "element " + std::to_string(e) + " names node " +
                      std::to_string(nodes[0] == nodes[1] || nodes[0] == nodes[2] ? nodes[0] : nodes[1]) +
                      " twice; its three node numbers must be distinct");
    }
    for (std::int32_t node : nodes) {
        if (mesh.node_slot(node) == 0) {
            fail_file(grd.name(), line,
                      "element " + std::to_string(e) + " names node " + std::to_string(node) +
                          ", which no node line defines");
        }
    }
    fail_file(grd.name(), line, "element " + std::to_string(e) + " is broken");  // not reached
}

// The elements are checked in ranges on `threads` threads; the lowest-numbered broken element is
// the one reported, as a check in element order would.
void check_mesh(const RecordInput& grd, const Mesh& mesh, const ElementRows& rows, const ElementPlaces& places,
                int threads) {
    const std::size_t ne = static_cast<std::size_t>(std::max(mesh.ne, 0));
    constexpr std::size_t range = 1 << 14;
    const std::size_t ranges = (ne + range - 1) / range;
    std::vector<std::int32_t> first_fault(ranges, 0);
    parallel_for(ranges, threads, [&](std::size_t k) {
        const std::size_t last = std::min(ne, (k + 1) * range);
        for (std::size_t e = k * range + 1; e <= last; ++e) {
            if (element_fault(mesh, places, static_cast<std::int32_t>(e))) {
                first_fault[k] = static_cast<std::int32_t>(e);
                return;
            }
        }
    });
    for (std::int32_t e : first_fault) {
        if (e != 0) report_element_fault(grd, mesh, rows, places, e);
    }
}

// A node line and an element line when they are blank-separated records (blank_records.h) and
// their numbers are 1 or more; a number below 1 is refused by the reads one by one, at its line.
// Their numbers are read a word at a time where the record holds the word (blank_words.h); the
// tokens are found one by one, which for records this short is quicker than by masks.
bool parse_node_record(std::string_view record, NodeRow& row) {
    const char* const end = record.data() + record.size();
    std::size_t pos = 0;
    std::string_view a, b, c;
    return next_blank_token(record, pos, a) && next_blank_token(record, pos, b) && next_blank_token(record, pos, c) &&
           read_blank_integer(a, end, row.jki) && row.jki >= 1 && read_blank_real(b, end, row.x) &&
           read_blank_real(c, end, row.y);
}

bool parse_element_record(std::string_view record, ElementRow& row) {
    const char* const end = record.data() + record.size();
    std::size_t pos = 0;
    std::string_view t[5];
    for (std::string_view& token : t) {
        if (!next_blank_token(record, pos, token)) return false;
    }
    std::int32_t nhy = 0;
    return read_blank_integer(t[0], end, row.jki) && row.jki >= 1 && read_blank_integer(t[1], end, nhy) &&
           read_blank_integer(t[2], end, row.n1) && read_blank_integer(t[3], end, row.n2) &&
           read_blank_integer(t[4], end, row.n3);
}

}  // namespace

std::int32_t Mesh::node_slot(std::int32_t number) const {
    if (number < 1) return 0;
    if (number_of_slot.empty()) {
        const std::size_t n = static_cast<std::size_t>(number);
        return n < node_defined.size() && node_defined[n] != 0 ? number : 0;
    }
    auto found = std::lower_bound(number_of_slot.begin() + 1, number_of_slot.end(), number);
    return found != number_of_slot.end() && *found == number ? static_cast<std::int32_t>(found - number_of_slot.begin())
                                                             : 0;
}

void read_mesh_counts(RecordInput& grd, Mesh& mesh) {
    static const FixedFormat title_line = layout::text_field(24);
    std::vector<ReadValue> title;
    read_layout(grd, title_line, "the title line", title);
    FreeFormRead counts(grd);
    mesh.ne = counts.integer("count of elements");
    mesh.np = counts.integer("count of node lines");
}

namespace {

// A progress line on the console, when there is one, at once.
void announce(TextOutput* console, std::string_view line) {
    if (console == nullptr) return;
    std::string progress;
    append_progress(progress, line);
    console->append(progress);
    console->flush();
}

void read_tables(RecordInput& grd, TextOutput* console, Mesh& mesh, const TableReading& reading) {
    announce(console, reading_nodes_progress);
    std::vector<NodeRow> node_rows;
    if (!reading.whole() || !read_blank_records(grd, mesh.np, node_rows, parse_node_record, reading.threads)) {
        node_rows.clear();  // a table given up part-way leaves the rows it had parsed
        for (std::int32_t k = 1; k <= mesh.np; ++k) {
            FreeFormRead read(grd);
            std::int32_t jki = read.integer("node number");
            check_number(grd, grd.line(), jki, "node");
            float x = read.real([jki] { return "longitude of node " + std::to_string(jki); });
            float y = read.real([jki] { return "latitude of node " + std::to_string(jki); });
            node_rows.push_back({jki, x, y});
        }
    }
    build_node_table(node_rows, mesh);
    node_rows = {};

    announce(console, reading_elements_progress);
    // Exactly ne element lines are read, so elements 1 .. ne can all be defined only when no line
    // names a number above ne; such a line is passed over, and the check below finds the element
    // of 1 .. ne that it left undefined.
    // The lines are kept in their order until the table is complete: only then is a table of
    // ne entries claimed, when ne lines are known to be there.
    ElementRows elements;
    elements.first_line = grd.line() + 1;
    if (!reading.whole() || !read_blank_records(grd, mesh.ne, elements.rows, parse_element_record, reading.threads)) {
        elements.rows.clear();  // as for the nodes: each row then has its line at the same place
        for (std::int32_t k = 1; k <= mesh.ne; ++k) {
            FreeFormRead read(grd);
            std::int32_t jki = read.integer("element number");
            check_number(grd, grd.line(), jki, "element");
            read.integer([jki] { return "second value of the line of element " + std::to_string(jki); });
            std::int32_t n1 = read.integer([jki] { return "first node of element " + std::to_string(jki); });
            std::int32_t n2 = read.integer([jki] { return "second node of element " + std::to_string(jki); });
            std::int32_t n3 = read.integer([jki] { return "third node of element " + std::to_string(jki); });
            elements.rows.push_back({jki, n1, n2, n3});
            elements.line.push_back(grd.line());
        }
    }
    const std::size_t ne = static_cast<std::size_t>(std::max(mesh.ne, 0));
    ElementPlaces places(ne + 1, 0);
    for (auto* table : {&mesh.nm1, &mesh.nm2, &mesh.nm3}) table->assign(ne + 1, 0);
    for (std::size_t r = 0; r < elements.rows.size(); ++r) {  // a number given twice keeps its later line
        const ElementRow& row = elements.rows[r];
        const std::size_t e = static_cast<std::size_t>(row.jki);
        if (e > ne) continue;
        mesh.nm1[e] = row.n1;
        mesh.nm2[e] = row.n2;
        mesh.nm3[e] = row.n3;
        places[e] = static_cast<std::uint32_t>(r + 1);
    }
    check_mesh(grd, mesh, elements, places, reading.threads);
    elements = {};
    if (!mesh.number_of_slot.empty()) {
        for (auto* table : {&mesh.nm1, &mesh.nm2, &mesh.nm3}) {
            constexpr std::size_t range = 1 << 14;
            parallel_for(ne / range + 1, reading.threads, [&](std::size_t k) {
                const std::size_t end = std::min(ne + 1, (k + 1) * range);
                for (std::size_t e = std::max<std::size_t>(1, k * range); e < end; ++e)
                    (*table)[e] = mesh.node_slot((*table)[e]);
            });
        }
    }
}

}  // namespace

void read_mesh_tables(RecordInput& grd, TextOutput& console, Mesh& mesh, const TableReading& reading) {
    read_tables(grd, &console, mesh, reading);
}

void read_mesh_tables(RecordInput& grd, Mesh& mesh, const TableReading& reading) {
    read_tables(grd, nullptr, mesh, reading);
}

}  // namespace tides
