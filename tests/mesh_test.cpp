// The mesh tables follow the lines read, not the numbers written on them: sparse node numbers get
// slots by rank, in the order of their numbers, and an element numbered far above the count is
// no reason to claim a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/mesh.h"
#include "failures/file_failure.h"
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
        tides_test::TempFile file(
            "few lines\n1 4\n1000000000 0 0\n300000000 1 0\n7 0 1\n300000000 2 2\n"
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

// A strip of squares, two elements each, long enough to be read in several pieces of several
// megabytes; node numbers are spread `spread` apart (sparse when above 2), and every element line
// carries a fourth node number that the read passes over.
std::string strip_mesh(int squares, int spread) {
    std::string text = "strip\n" + std::to_string(2 * squares) + " " + std::to_string(2 * squares + 2) + "\n";
    for (int k = 0; k <= squares; ++k) {
        for (int row = 0; row < 2; ++row) {
            text += std::to_string((2 * k + row + 1) * spread) + " " + std::to_string(k) + ".25 " +
                    std::to_string(row) + ".5\n";
        }
    }
    for (int k = 0; k < squares; ++k) {
        const int a = (2 * k + 1) * spread, b = (2 * k + 3) * spread, c = (2 * k + 4) * spread,
                  d = (2 * k + 2) * spread;
        text += std::to_string(2 * k + 1) + " 3 " + std::to_string(a) + " " + std::to_string(b) + " " +
                std::to_string(c) + " 9\n";
        text += std::to_string(2 * k + 2) + " 3 " + std::to_string(a) + " " + std::to_string(c) + " " +
                std::to_string(d) + "\n";
    }
    return text;
}

// The mesh, or the failure line, of a text read one way.
std::string mesh_or_failure(const tides_test::TempFile& file, const TableReading& reading, Mesh& mesh) {
    tides_test::TempFile console_file("");
    TextOutput console = TextOutput::create(console_file.path());
    RecordInput grd(file.path());
    std::string failure;
    try {
        read_mesh_counts(grd, mesh);
        read_mesh_tables(grd, console, mesh, reading);
    } catch (const FileFailure& error) {
        failure = error.what();
    }
    console.close();
    return failure;
}

void expect_same_tables(const Mesh& one, const Mesh& other) {
    EXPECT_EQ(one.x, other.x);
    EXPECT_EQ(one.y, other.y);
    EXPECT_EQ(one.number_of_slot, other.number_of_slot);
    EXPECT_EQ(one.nm1, other.nm1);
    EXPECT_EQ(one.nm2, other.nm2);
    EXPECT_EQ(one.nm3, other.nm3);
}

// A whole table read on several threads against the reads one by one, on a mesh of some
// megabytes: the same tables, and for each broken mesh the same failure line, line number and
// all, wherever the fault sits among the pieces read and checked in parallel.
TEST(Mesh, WholeTablesOnThreadsReadAsRecordByRecord) {
    const std::string dense = strip_mesh(60000, 1), sparse = strip_mesh(20000, 5000);
    for (const std::string* text : {&dense, &sparse}) {
        const tides_test::TempFile file(*text);
        Mesh one, whole;
        ASSERT_EQ(mesh_or_failure(file, TableReading::record_by_record(), one), "");
        ASSERT_EQ(mesh_or_failure(file, TableReading::whole_table(4), whole), "");
        expect_same_tables(one, whole);
        EXPECT_EQ(whole.number_of_slot.empty(), text == &dense);
    }

    auto edit = [&](const std::string& from, const std::string& to) {
        std::string text = dense;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::vector<std::string> broken = {
        edit("\n110001 3 110001 110003 110004 9\n", "\n110001 3 110001 110001 110004\n"),  // a node twice
        edit("\n110001 3 110001 110003 110004 9\n", "\n110001 3 110001 110003 999999\n"),  // an undefined node
        edit("\n40002 3 40001 40004 40002\n", "\n40002 3 40001 40004 999999\n"),           // and an earlier one
        edit("\n90000 3 ", "\n1 3 "),         // element 90000 left undefined
        edit("\n70001 ", "\n0 "),             // a node number below 1
        edit("\n100001 3 ", "\n0 3 "),        // an element number below 1
        edit("\n100001 3 ", "\n100001, 3 "),  // a comma: read one by one from there, no fault
        edit("\n100001 3 100001 100003 100004 9\n", "\n100001 3 100001\n\n 100003 100004\n"),  // over lines, no fault
        edit("\n100001 3 100001 100003 100004 9\n", "\n100001 3 100001 x 100004\n"),
        dense.substr(0, dense.size() - 100000),  // the file ends inside the element table
        dense.substr(0, 1500000),                // or inside the node table
    };
    for (std::size_t k = 0; k < broken.size(); ++k) {
        SCOPED_TRACE(k);
        const tides_test::TempFile file(broken[k]);
        Mesh one, whole, single;
        const std::string expected = mesh_or_failure(file, TableReading::record_by_record(), one);
        EXPECT_EQ(mesh_or_failure(file, TableReading::whole_table(4), whole), expected);
        EXPECT_EQ(mesh_or_failure(file, TableReading::whole_table(1), single), expected);
        if (expected.empty()) {  // a comma or a read over lines: no fault, only no blank-separated table
            expect_same_tables(one, whole);
            expect_same_tables(one, single);
        }
    }
}

}  // namespace
}  // namespace tides
