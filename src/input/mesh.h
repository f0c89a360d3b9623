// The mesh of coastdata.grd: a title line, a counts line (ne, np), np node lines (number,
// longitude, latitude) and ne element lines (number, a value not used, three node numbers).
// Elements are indexed by their numbers, nodes by their slots: a node's slot is its number, unless
// the numbers are far sparser than the node lines that give them; then the slots are the ranks
// of the numbers (1, 2, ...), which keeps their order, and number_of_slot gives the numbers back.
// After the element table the mesh is checked, and a broken one is refused: an element number
// from 1 to ne that no line defines, an element naming a node that no node line defines, or an
// element whose three node numbers are not distinct.
#pragma once

#include <cstdint>
#include <vector>

#include "records/blank_records.h"
#include "records/record_input.h"
#include "output/text_output.h"

namespace tides {

struct Mesh {
    std::int32_t ne = 0;
    std::int32_t np = 0;
    std::vector<float> x{0.0f};  // by node slot; entry 0 unused
    std::vector<float> y{0.0f};
    std::vector<char> node_defined{0};         // by node slot
    std::vector<std::int32_t> number_of_slot;  // empty when every slot is its node's number
    std::vector<std::int32_t> nm1{0};          // by element number: node slots; entry 0 unused
    std::vector<std::int32_t> nm2{0};
    std::vector<std::int32_t> nm3{0};

    // The slot of node `number`, or 0 when no node line defines it.
    std::int32_t node_slot(std::int32_t number) const;
    std::int32_t node_number(std::int32_t slot) const {
        return number_of_slot.empty() ? slot : number_of_slot[static_cast<std::size_t>(slot)];
    }
};

// The title line and the counts line.
void read_mesh_counts(RecordInput& grd, Mesh& mesh);

// The node and element tables with their progress lines, then the check of the mesh; each table
// is taken the way `reading` says.
void read_mesh_tables(RecordInput& grd, TextOutput& console, Mesh& mesh, const TableReading& reading);
// The same without the progress lines, for a caller that has no console of a run.
void read_mesh_tables(RecordInput& grd, Mesh& mesh, const TableReading& reading);

}  // namespace tides
