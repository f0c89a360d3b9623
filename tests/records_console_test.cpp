// Free-form console lines and output text files.
#include "messages/console_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <unistd.h>

#include "failures/file_failure.h"
#include "output/text_output.h"

namespace {

using tides::append_console_line;

// Each line begins with one blank, texts follow one another with nothing between them, and an
// integer fills 12 columns, right-justified. So 7 comes out as 11 blanks and the digit, and a list
// with no items still gives a blank and a line end.
TEST(RecordsConsoleLine, Lines) {
    struct Case {
        const char* name;
        std::string line;
        const char* expected;
    };
    auto line = [](std::initializer_list<tides::ConsoleItem> items) {
        std::string out;
        append_console_line(out, items);
        return out;
    };
    // The smallest 32-bit integer takes 11 characters with its sign, so in 12 columns one blank
    // still parts it from whatever stands before it.
    const Case cases[] = {
        {"node error", line({"ERROR FINDING NODE ", 7, " PROGRAM HAS FOUND", " NODE ", 8, " IN ITS PLACE"}),
         " ERROR FINDING NODE            7 PROGRAM HAS FOUND NODE            8 IN ITS PLACE\n"},
        {"blank line", line({" "}), "  \n"},
        {"progress line", line({"COMPUTING LOCATION AND INTERPOLATING......"}),
         " COMPUTING LOCATION AND INTERPOLATING......\n"},
        {"texts run together", line({"AB", "CD", " ", "E"}), " ABCD E\n"},
        {"integers side by side", line({1, -2, 0}), "            1          -2           0\n"},
        {"widest integers", line({std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}),
         "  -2147483648  2147483647\n"},
        {"no items", line({}), " \n"},
        {"empty text", line({"", 5, ""}), "            5\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line, c.expected) << c.name;
}

TEST(RecordsConsoleLine, LongLinesAreNotSplit) {
    std::string text(300, 'X');
    std::string out = "before\n";
    // The string already holds a line, which must stay as it is. The 9 digits get 3 blanks in
    // front to make 12 columns.
    append_console_line(out, {text, 123456789, text});
    EXPECT_EQ(out, "before\n " + text + "   123456789" + text + "\n");
}

// --- Output files -----------------------------------------------------------------------------

std::string scratch_path() {
    // The process id keeps test programs that run at once apart, and the counter keeps the calls
    // within one program apart.
    static std::atomic<int> counter{0};
    return (std::filesystem::temp_directory_path() /
            ("records_output_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".txt"))
        .string();
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RecordsTextOutput, CreateEmptiesAnEarlierFileAndKeepsEveryRecord) {
    std::string path = scratch_path();
    // The temporary stream closes at the end of this statement, so its text is in the file before
    // create() has to empty it.
    std::ofstream(path) << "left by an earlier run\n";
    std::string expected;
    {
        tides::TextOutput out = tides::TextOutput::create(path);
        EXPECT_EQ(out.name(), path);
        for (int k = 0; k < 20000; ++k) {  // several flushes' worth
            std::string record = "record " + std::to_string(k) + "\n";
            if (k % 1000 == 999) {  // a piece larger than what is collected goes through at once
                const std::string large(100000, 'x');
                // The large piece goes in ahead of the small record of the same turn, while
                // earlier small records may still be waiting, so the final comparison also proves
                // that the order of the appends is kept.
                expected += large + "\n";
                out.append(large + "\n");
            }
            expected += record;
            out.append(record);
        }
        out.close();
    }
    EXPECT_EQ(contents(path), expected);

    {
        tides::TextOutput out = tides::TextOutput::create(path);
        out.close();
    }
    EXPECT_EQ(contents(path), "");
    std::filesystem::remove(path);
}

TEST(RecordsTextOutput, WhatWasWrittenStaysWithoutAClose) {
    std::string path = scratch_path();
    {
        tides::TextOutput out = tides::TextOutput::create(path);
        // No close() follows: the record must reach the file when the object goes out of scope.
        out.append("header\n");
    }
    EXPECT_EQ(contents(path), "header\n");
    std::filesystem::remove(path);
}

TEST(RecordsTextOutput, FailuresNameTheFile) {
    std::string missing_dir = scratch_path() + "_no_such_dir/tides.out";
    try {
        tides::TextOutput::create(missing_dir);
        ADD_FAILURE() << "created a file in a missing directory";
    } catch (const tides::FileFailure& failure) {
        EXPECT_THAT(failure.what(), ::testing::HasSubstr(missing_dir + ": "));
    }

    // GTEST_SKIP returns from the test here, after the missing directory has already been checked.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    try {
        tides::TextOutput out = tides::TextOutput::create("/dev/full");
        // A record this short may be held back at first, so the failure can come from append() or
        // as late as close(); either satisfies the test.
        out.append("a record that cannot be stored\n");
        out.close();
        ADD_FAILURE() << "a write to a full device looked like success";
    } catch (const tides::FileFailure& failure) {
        EXPECT_THAT(failure.what(), ::testing::HasSubstr("/dev/full: "));
    }
}

}  // namespace
