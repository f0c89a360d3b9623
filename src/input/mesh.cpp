// Reading and checking of coastdata.grd. A node or element number below 1 is refused at its
// line, and so is a number whose table would not fit in the machine's memory; counts are never
// claimed in memory, the tables grow with the numbers actually read.
#include "input/mesh.h"

#include <algorithm>
#include <string>
#include <unistd.h>

#include "input/numbered_table.h"
#include "records/console_line.h"
#include "records/fixed_format.h"
#include "records/free_form_reader.h"
#include "records/input_failure.h"
#include "records/number_parse.h"
#include "records/plain_records.h"

namespace tides {

namespace {

// A table is refused when it alone would take more than half of the machine's memory: the
// rest of the run needs room too, and filling such a table would only end in swapping.
std::uint64_t table_memory_limit() {
    static const std::uint64_t limit = [] {
        long pages = sysconf(_SC_PHYS_PAGES);
        long page_size = sysconf(_SC_PAGE_SIZE);
        if (pages <= 0 || page_size <= 0) return std::uint64_t{1} << 34;
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / 2;
    }();
    return limit;
}

// Refuses a number below 1, or one whose tables (bytes_per_entry each) could not be held.
void check_table_number(const RecordInput& grd, std::int64_t line, std::int32_t number,
                        std::uint64_t bytes_per_entry, const char* kind) {
    if (number < 1) {
        fail_input(grd.name(), line,
                   std::string(kind) + " number " + std::to_string(number) + " is below 1");
    }
    if ((static_cast<std::uint64_t>(number) + 1) * bytes_per_entry > table_memory_limit()) {
        fail_input(grd.name(), line,
                   std::string(kind) + " number " + std::to_string(number) +
                       " is too large: its table cannot be held in memory");
    }
}

// What the check after the element table needs besides the mesh.
struct MeshLines {
    std::vector<char> node_defined{0};          // by node number
    std::vector<std::int64_t> element_line{0};  // by element number: the line that defined it, 0 if none
};

void check_mesh(const RecordInput& grd, const Mesh& mesh, const MeshLines& lines) {
    std::size_t last = std::max(lines.element_line.size() - 1, static_cast<std::size_t>(std::max(mesh.ne, 0)));
    for (std::size_t e = 1; e <= last; ++e) {
        std::int64_t line = e < lines.element_line.size() ? lines.element_line[e] : 0;
        if (line == 0) {
            if (e <= static_cast<std::size_t>(mesh.ne)) {
                fail_input(grd.name(), 0,
                           "element " + std::to_string(e) + " is not defined by any element line (the counts line gives " +
                               std::to_string(mesh.ne) + " elements)");
            }
            continue;
        }
        const std::int32_t nodes[3] = {mesh.nm1[e], mesh.nm2[e], mesh.nm3[e]};
        if (nodes[0] == nodes[1] || nodes[0] == nodes[2] || nodes[1] == nodes[2]) {
            fail_input(grd.name(), line,
                       "element " + std::to_string(e) + " names node " +
                           std::to_string(nodes[0] == nodes[1] || nodes[0] == nodes[2] ? nodes[0] : nodes[1]) +
                           " twice; its three node numbers must be distinct");
        }
        for (std::int32_t node : nodes) {
            bool defined = node >= 1 && static_cast<std::size_t>(node) < lines.node_defined.size() &&
                           lines.node_defined[static_cast<std::size_t>(node)] != 0;
            if (!defined) {
                fail_input(grd.name(), line,
                           "element " + std::to_string(e) + " names node " + std::to_string(node) +
                               ", which no node line defines");
            }
        }
    }
}

// A node line and an element line when they are plain records (plain_records.h).
struct NodeRecord {
    std::int32_t jki;
    float x, y;
};
struct ElementRecord {
    std::int32_t jki, n1, n2, n3;
};

bool parse_node_record(std::string_view record, NodeRecord& row) {
    std::size_t pos = 0;
    std::string_view a, b, c;
    return next_plain_token(record, pos, a) && next_plain_token(record, pos, b) && next_plain_token(record, pos, c) &&
           parse_free_integer(a, row.jki) == ParseStatus::ok && parse_free_real(b, row.x) == ParseStatus::ok &&
           parse_free_real(c, row.y) == ParseStatus::ok;
}

bool parse_element_record(std::string_view record, ElementRecord& row) {
    std::size_t pos = 0;
    std::string_view t[5];
    for (std::string_view& token : t) {
        if (!next_plain_token(record, pos, token)) return false;
    }
    std::int32_t nhy = 0;
    return parse_free_integer(t[0], row.jki) == ParseStatus::ok && parse_free_integer(t[1], nhy) == ParseStatus::ok &&
           parse_free_integer(t[2], row.n1) == ParseStatus::ok && parse_free_integer(t[3], row.n2) == ParseStatus::ok &&
           parse_free_integer(t[4], row.n3) == ParseStatus::ok;
}

}  // namespace

void read_mesh_counts(RecordInput& grd, Mesh& mesh) {
    static const FixedFormat title_line = layout::text_field(24);
    std::vector<ReadValue> title;
    read_layout(grd, title_line, "the title line", title);
    FreeFormRead counts(grd);
    mesh.ne = counts.integer("count of elements");
    mesh.np = counts.integer("count of node lines");
}

void read_mesh_tables(RecordInput& grd, TextOutput& console, Mesh& mesh, int threads) {
    MeshLines lines;
    append_console_line(console.buffer(), {"READING NODAL COORDINATES......"});
    append_console_line(console.buffer(), {" "});
    console.flush();
    auto store_node = [&](std::int32_t jki, float x, float y) {
        grow_to(mesh.x, jki);
        grow_to(mesh.y, jki);
        grow_to(lines.node_defined, jki);
        mesh.x[jki] = x;
        mesh.y[jki] = y;
        lines.node_defined[jki] = 1;
    };
    std::vector<NodeRecord> node_records;
    const std::int64_t first_node_line = grd.line() + 1;
    if (threads > 0 && read_plain_records(grd, mesh.np, node_records, parse_node_record, threads)) {
        for (std::size_t r = 0; r < node_records.size(); ++r) {
            const NodeRecord& n = node_records[r];
            const std::int64_t line = first_node_line + static_cast<std::int64_t>(r);
            check_table_number(grd, line, n.jki, 2 * sizeof(float) + 1, "node");
            store_node(n.jki, n.x, n.y);
        }
    } else {
        for (std::int32_t k = 1; k <= mesh.np; ++k) {
            FreeFormRead read(grd);
            std::int32_t jki = read.integer("node number");
            check_table_number(grd, grd.line(), jki, 2 * sizeof(float) + 1, "node");
            float x = read.real([jki] { return "longitude of node " + std::to_string(jki); });
            float y = read.real([jki] { return "latitude of node " + std::to_string(jki); });
            store_node(jki, x, y);
        }
    }
    node_records = {};
    append_console_line(console.buffer(), {"READING ELEMENT TABLE......"});
    append_console_line(console.buffer(), {" "});
    console.flush();
    auto store_element = [&](std::int64_t line, std::int32_t jki, std::int32_t n1, std::int32_t n2, std::int32_t n3) {
        grow_to(mesh.nm1, jki);
        grow_to(mesh.nm2, jki);
        grow_to(mesh.nm3, jki);
        grow_to(lines.element_line, jki);
        mesh.nm1[jki] = n1;
        mesh.nm2[jki] = n2;
        mesh.nm3[jki] = n3;
        lines.element_line[jki] = line;
    };
    std::vector<ElementRecord> element_records;
    const std::int64_t first_element_line = grd.line() + 1;
    if (threads > 0 && read_plain_records(grd, mesh.ne, element_records, parse_element_record, threads)) {
        for (std::size_t r = 0; r < element_records.size(); ++r) {
            const ElementRecord& e = element_records[r];
            const std::int64_t line = first_element_line + static_cast<std::int64_t>(r);
            check_table_number(grd, line, e.jki, 3 * sizeof(std::int32_t) + sizeof(std::int64_t), "element");
            store_element(line, e.jki, e.n1, e.n2, e.n3);
        }
    } else {
        for (std::int32_t k = 1; k <= mesh.ne; ++k) {
            FreeFormRead read(grd);
            std::int32_t jki = read.integer("element number");
            check_table_number(grd, grd.line(), jki, 3 * sizeof(std::int32_t) + sizeof(std::int64_t), "element");
            read.integer([jki] { return "second value of the line of element " + std::to_string(jki); });
            std::int32_t n1 = read.integer([jki] { return "first node of element " + std::to_string(jki); });
            std::int32_t n2 = read.integer([jki] { return "second node of element " + std::to_string(jki); });
            std::int32_t n3 = read.integer([jki] { return "third node of element " + std::to_string(jki); });
            store_element(grd.line(), jki, n1, n2, n3);
        }
    }
    check_mesh(grd, mesh, lines);
}

}  // namespace tides
