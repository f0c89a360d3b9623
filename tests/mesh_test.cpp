// The mesh tables follow the lines read, not the numbers written on them: sparse node numbers get
// slots by rank, in the order of their numbers, and an element numbered far above the count is
// no reason to claim a table.
#include <gtest/gtest.h>

#include <string>

#include "input/mesh.h"
#include "records/file_failure.h"
#include "support/temp_file.h"

namespace tides {
namespace {

Mesh read_mesh(const std::string& text, TextOutput& console) {
    tides_test::TempFile file(text);
    RecordInput grd(file.path());
    Mesh mesh;
    read_mesh_counts(grd, mesh);
    read_mesh_tables(grd, console, mesh, TableReading::record_by_record());
    return mesh;
}

TEST(Mesh, TablesFollowTheLinesReadWhateverTheirNumbers) {
    tides_test::TempFile console_file("");
    TextOutput console = TextOutput::create(console_file.path());
    for (const TableReading reading : {TableReading::record_by_record(), TableReading::whole_table(2)}) {
        SCOPED_TRACE(reading.whole());
        tides_test::TempFile file("few lines\n1 4\n1000000000 0 0\n300000000 1 0\n7 0 1\n300000000 2 2\n"
                                  "1 3 1000000000 300000000 7\n");
        RecordInput grd(file.path());
        Mesh mesh;
        read_mesh_counts(grd, mesh);
        read_mesh_tables(grd, console, mesh, reading);
        EXPECT_LE(mesh.x.size(), 4u);
        EXPECT_LE(mesh.nm1.size(), 2u);
        // Slots by rank: 7, 300000000, 1000000000; the later line of a number wins.
        EXPECT_EQ(mesh.node_slot(7), 1);
        EXPECT_EQ(mesh.node_slot(300000000), 2);
        EXPECT_EQ(mesh.node_slot(1000000000), 3);
        EXPECT_EQ(mesh.node_slot(8), 0);
        EXPECT_EQ(mesh.node_number(mesh.nm2[1]), 300000000);
        EXPECT_EQ(mesh.x[static_cast<std::size_t>(mesh.nm2[1])], 2.0f);
        EXPECT_EQ(mesh.node_number(mesh.nm1[1]), 1000000000);
    }
    console.close();
}

TEST(Mesh, DenseNumbersAreTheirOwnSlots) {
    tides_test::TempFile console_file("");
    TextOutput console = TextOutput::create(console_file.path());
    const Mesh mesh = read_mesh("dense\n1 3\n3 0 0\n1 1 0\n2 0 1\n1 3 3 1 2\n", console);
    EXPECT_TRUE(mesh.number_of_slot.empty());
    EXPECT_EQ(mesh.nm1[1], 3);
    EXPECT_EQ(mesh.x[1], 1.0f);
    console.close();
}

}  // namespace
}  // namespace tides
