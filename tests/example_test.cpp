// The bundled example case against its expected outputs, which come from the independent model
// in tests/oracle, not from this tool.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_tool.h"

namespace tides_test {
namespace {

TEST(ExampleCase, MatchesItsExpectedOutputs) {
    const std::filesystem::path examples = std::filesystem::path(TIDES_SOURCE_DIR) / "examples";
    ScratchDir dir;
    for (const char* input : {"tides.in", "coastdata.grd", "coastdata.tdb"}) {
        dir.write(input, read_file(examples / input));
    }
    RunResult run = run_tool(dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, read_file(examples / "expected" / "stderr"));
    EXPECT_EQ(run.out, read_file(examples / "expected" / "stdout"));
    EXPECT_EQ(dir.read("tides.out"), read_file(examples / "expected" / "tides.out"));
    EXPECT_EQ(dir.read("tides.dia"), read_file(examples / "expected" / "tides.dia"));
    EXPECT_EQ(dir.read("diag.out"), "");
}

}  // namespace
}  // namespace tides_test
