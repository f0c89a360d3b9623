// Free-form reading of integers and reals over the records of a file.
#include "records/free_form_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "failures/file_failure.h"
#include "records/record_input.h"
#include "support/temp_file.h"

namespace {

using ::testing::HasSubstr;
using tides::FileFailure;
using tides::FreeFormRead;
using tides::RecordInput;

using tides_test::TempFile;

// One read per string: 'i' takes an integer, 'r' a real; an empty string is a read of no
// values. The values of all reads, in order, as doubles (exact for both kinds).
std::vector<double> read_all(RecordInput& in, const std::vector<std::string>& reads) {
    std::vector<double> got;
    for (const std::string& items : reads) {
        // A new FreeFormRead for each string: it starts on a fresh record, and whatever the
        // earlier one left on its last record, surplus repeats included, is gone.
        FreeFormRead read(in);
        for (char kind : items) {
            if (kind == 'i') {
                got.push_back(read.integer("the integer"));
            } else {
                got.push_back(read.real("the real"));
            }
        }
        // For an empty string no value has been asked for, so this call is what takes the one
        // record such a read consumes, and what fails with this description at the end of the
        // file.
        read.finish("the record");
    }
    return got;
}

struct ReadCase {
    const char* name;
    const char* content;
    std::vector<std::string> reads;
    std::vector<double> expected;
};

void run_cases(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        TempFile file(c.content);
        RecordInput in(file.path());
        // Failures are caught case by case, so that the remaining cases still run and the report
        // carries the case's name.
        try {
            EXPECT_EQ(read_all(in, c.reads), c.expected) << c.name;
        } catch (const FileFailure& failure) {
            ADD_FAILURE() << c.name << ": " << failure.what();
        }
    }
}

// A read goes on to further records until it has its values, then drops the rest of the last one.
// In the second case the first read takes 1.5 and 2.5, the 9.9 and 8.8 are lost, and the second
// read takes 7. What follows the last value is not examined, so text that would fail as a value
// does no harm there.
TEST(RecordsFreeForm, RecordsTakenAndDiscarded) {
    run_cases({
        {"words after the values", "1.5 2.5 words here\n3.5\n", {"rr", "r"}, {1.5, 2.5, 3.5}},
        {"second value on the next record", "1.5\n2.5 9.9 8.8\n7\n", {"rr", "i"}, {1.5, 2.5, 7}},
        {"comma-separated extra value", "5,6\n7\n", {"i", "i"}, {5, 7}},
        {"values over many records", "1\n2\n3 4\n5\n", {"iiii", "i"}, {1, 2, 3, 4, 5}},
        {"blank lines passed over", "\n   \n\t\n1.5\n\n \n2.5 9.9\n\n7\n", {"rr", "i"}, {1.5, 2.5, 7}},
        {"the last record has no line end", "1 2\n3", {"i", "i"}, {1, 3}},
        {"a read of a node line", "  12  -63.5  44.25  extra\n13 1 2\n", {"irr", "i"}, {12, -63.5, 44.25, 13}},
        {"anything after the values", "1 ,, / 'x' abc\n2\n", {"i", "i"}, {1, 2}},
    });
}

// Blanks, tabs and a single comma with blanks round it count as one separator. The end of a record
// parts values too, and joins with a comma on one side of it: "1," then "2", or "1" then ",2",
// gives 1 and 2. Commas on both sides make an empty value, which is a failure.
TEST(RecordsFreeForm, Separators) {
    run_cases({
        {"commas with blanks", "1.5 , 2.5,3.5 ,4.5, 5.5\n", {"rrrrr"}, {1.5, 2.5, 3.5, 4.5, 5.5}},
        {"several blanks", "1     2\n", {"ii"}, {1, 2}},
        {"tabs", "1\t2.5\t\t3\t\n", {"iri"}, {1, 2.5, 3}},
        {"tab before a comma", "1\t,\t2\n", {"ii"}, {1, 2}},
        {"carriage returns", "1.5\r\n2\r\n3 4\r\n", {"r", "i", "ii"}, {1.5, 2, 3, 4}},
        {"a blank line with a carriage return", "\r\n1\r\n", {"i"}, {1}},
        {"comma at the end of a record", "1,\n2\n", {"ii"}, {1, 2}},
        {"comma at the start of the next record", "1\n,2\n", {"ii"}, {1, 2}},
        {"E and D exponents", "1.5E2 2.5d-1 -3e0 4D+1\n", {"rrrr"}, {150, 0.25, -3, 40}},
    });
}

// A count and a star stand for that many copies of the value, dealt out one for each value asked
// for. From "1 2*4" and then "5", four integers come out as 1, 4, 4, 5: the next record is needed
// only when the copies are used up.
TEST(RecordsFreeForm, RepeatCounts) {
    run_cases({
        {"three of one value", "3*0.5 2\n", {"rrri"}, {0.5, 0.5, 0.5, 2}},
        {"repeats left over are discarded", "3*1.5\n7\n", {"rr", "i"}, {1.5, 1.5, 7}},
        {"a repeat across records", "1 2*4\n5\n", {"iiii"}, {1, 4, 4, 5}},
        {"repeated integers with commas", "2*7,8\n", {"iii"}, {7, 7, 8}},
        {"one of a value", "1*2.5 3\n", {"rr"}, {2.5, 3}},
    });
}

// Such a read takes one record whether it is blank or not, whereas a read of values passes over
// blank records to find its first.
TEST(RecordsFreeForm, ReadOfNoValuesConsumesOneRecord) {
    run_cases({
        {"a text record", "TITLE OF THE MESH 1 2\n42\n", {"", "i"}, {42}},
        {"an empty record", "\n42\n", {"", "i"}, {42}},
        {"a blank record", "   \n42\n", {"", "i"}, {42}},
        {"two in a row", "a\nb\n42\n", {"", "", "i"}, {42}},
        {"after values, nothing more", "1\n2\n", {"i", "i"}, {1, 2}},
    });
}

TEST(RecordsFreeForm, LaterReadsContinueAfterAFixedColumnRead) {
    TempFile file("skip me\n  3\n");
    RecordInput in(file.path());
    EXPECT_EQ(in.skip(1), 1);
    FreeFormRead read(in);
    EXPECT_EQ(read.integer("n"), 3);
    EXPECT_EQ(in.line(), 2);
}

TEST(RecordsFreeForm, DescriptionIsBuiltOnlyOnFailure) {
    TempFile file("5\n");
    RecordInput in(file.path());
    int calls = 0;
    FreeFormRead read(in);
    // The description may also be a callable, run only if the read fails, so a detailed
    // description costs no string building for values that are good.
    EXPECT_EQ(read.integer([&] {
        ++calls;
        return std::string("count");
    }),
              5);
    EXPECT_EQ(calls, 0);
}

struct FailureCase {
    const char* name;
    const char* content;
    std::vector<std::string> reads;
    std::vector<const char*> fragments;  // each in the message, after "file:"
};

TEST(RecordsFreeForm, Failures) {
    // The line number in a message is that of the record where the read failed. At the end of the
    // file it is one past the last record: "1" and two blank lines give 4, and an empty file gives
    // 1. Of the range cases, 2147483648 is one more than the largest 32-bit integer, and 1e39 is
    // beyond the largest 32-bit real, about 3.4e38.
    const std::vector<FailureCase> cases = {
        {"end of file", "1.5\n", {"rr"}, {":2:", "a real number (the real)", "end of the file"}},
        {"end of file on an empty file", "", {"i"}, {":1:", "an integer (the integer)", "end of the file"}},
        {"end of file after blank lines", "1\n\n\n", {"i", "i"}, {":4:", "end of the file"}},
        {"end of file for a read of no values", "1\n", {"i", ""}, {":2:", "the record", "end of the file"}},
        {"null value", "1.5,,2.5\n", {"rr"}, {":1:", "a real number", "empty value"}},
        {"null value with blanks", "\n1 ,  , 2\n", {"iii"}, {":2:", "empty value"}},
        {"null value across records", "1,\n,2\n", {"ii"}, {":2:", "empty value"}},
        {"leading comma", "\n\n,1\n", {"i"}, {":3:", "empty value"}},
        {"slash after a number", "1.0\n\n1.5/\n", {"r", "r"}, {":3:", "a real number (the real)", "\"1.5/\""}},
        {"slash alone", "1.5 /\n", {"rr"}, {":1:", "\"/\""}},
        {"quoted string", "1.0\n'abc'\n", {"rr"}, {":2:", "'abc'"}},
        {"double-quoted string", "\"7\"\n", {"i"}, {":1:", "\"\"7\"\""}},
        {"letters in an integer", "1\n2 12x\n", {"i", "ii"}, {":2:", "an integer (the integer)", "\"12x\""}},
        {"point in an integer", "3.0\n", {"i"}, {":1:", "an integer", "\"3.0\""}},
        {"exponent in an integer", "1e3\n", {"i"}, {":1:", "\"1e3\""}},
        {"lone point", "\n.\n", {"r"}, {":2:", "\".\""}},
        {"lone sign", "-\n", {"r"}, {":1:", "\"-\""}},
        {"integer out of range", "2147483648\n", {"i"}, {":1:", "\"2147483648\"", "32-bit integer"}},
        {"real out of range", "1 1e39\n", {"ir"}, {":1:", "\"1e39\"", "32-bit real"}},
        {"repeat count without a value", "3*\n", {"r"}, {":1:", "\"3*\""}},
        {"failure after a repeat", "2*1.5 x\n", {"rrr"}, {":1:", "\"x\""}},
    };
    for (const FailureCase& c : cases) {
        TempFile file(c.content);
        RecordInput in(file.path());
        try {
            read_all(in, c.reads);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const FileFailure& failure) {
            std::string message = failure.what();
            // With a start position of 0, rfind can match only at the beginning, so the message
            // must open with the path and a colon.
            EXPECT_EQ(message.rfind(file.path() + ":", 0), 0u) << c.name << ": " << message;
            for (const char* fragment : c.fragments) {
                EXPECT_THAT(message, HasSubstr(fragment)) << c.name;
            }
        }
    }
}

TEST(RecordsFreeForm, DiagnosticLine) {
    TempFile file("1 2 3 4 5\n7 12x\n");
    RecordInput in(file.path());
    try {
        read_all(in, {"i", "ii"});
        ADD_FAILURE() << "no failure";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), file.path() + ":2: expected an integer (the integer), found \"12x\"");
    }
}

TEST(RecordsFreeForm, MissingFileFailsAtOpening) {
    std::string path = (std::filesystem::temp_directory_path() / "records_free_form_no_such_file.txt").string();
    // Clears away a file of this fixed name should there be one; removing a file that does not
    // exist is no error.
    std::filesystem::remove(path);
    try {
        RecordInput in(path);
        ADD_FAILURE() << "opened a missing file";
    } catch (const FileFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr(path + ": "));
    }
}

// --- The records underneath ----------------------------------------------------------------

TEST(RecordsRecordInput, LongFilesAndLongRecords) {
    // Many records of mixed line ends, and one record far longer than any read buffer, so that
    // records straddle every refill.
    std::string content;
    const int count = 30000;
    for (int k = 1; k <= count; ++k) {
        content += std::to_string(k) + " " + std::to_string(-k) + (k % 3 == 0 ? "\r\n" : "\n");
        // After record 15000 comes the extra record: 300000 blanks, the number, then a long tail.
        // The value has to be found far into the record and the tail dropped.
        if (k == count / 2) content += std::string(300000, ' ') + "123456 tail" + std::string(70000, 'x') + "\n";
    }
    content += "-1";  // no line end
    TempFile file(content);
    RecordInput in(file.path());
    for (int k = 1; k <= count; ++k) {
        // There is no finish() in this loop, yet the next read must still begin on the next
        // record; after the long record that means its tail is dropped without being asked for.
        FreeFormRead read(in);
        ASSERT_EQ(read.integer("first"), k);
        ASSERT_EQ(read.integer("second"), -k) << "record " << k;
        if (k == count / 2) {
            FreeFormRead long_record(in);
            ASSERT_EQ(long_record.integer("long"), 123456);
        }
    }
    FreeFormRead last(in);
    EXPECT_EQ(last.integer("last"), -1);
    // The 30000 numbered records, the long one and the final -1 make 30002.
    EXPECT_EQ(in.line(), count + 2);
    std::string_view record;
    EXPECT_FALSE(in.next(record));
}

TEST(RecordsRecordInput, ReopeningStartsAgainAtTheFirstRecord) {
    TempFile a("a1\na2\na3\n");
    TempFile b("b1\r\nb2\n");
    RecordInput in(a.path());
    std::string_view record;
    ASSERT_TRUE(in.next(record));
    ASSERT_TRUE(in.next(record));
    EXPECT_EQ(record, "a2");
    // Opened again with a3 still unread: the name, the count and the position must all belong to
    // the new file from here on.
    in.open(b.path());
    EXPECT_EQ(in.name(), b.path());
    EXPECT_EQ(in.line(), 0);
    ASSERT_TRUE(in.next(record));
    EXPECT_EQ(record, "b1");
    in.open(a.path());
    ASSERT_TRUE(in.next(record));
    EXPECT_EQ(record, "a1");
    EXPECT_EQ(in.line(), 1);
    // Only a2 and a3 are left, so skip() returns the 2 records it passed over, not the 5 asked
    // for, and does not fail.
    EXPECT_EQ(in.skip(5), 2);
    EXPECT_FALSE(in.next(record));
}

TEST(RecordsRecordInput, LineEnds) {
    struct Case {
        const char* name;
        const char* content;
        std::vector<std::string> records;
    };
    // A carriage return is dropped only as the last character of a record, even where the file
    // ends without a line end, as after the "b"; inside a record it stays. A line end closes a
    // record and does not open another, so a lone one makes one empty record, while an empty file
    // has none.
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"one line end", "\n", {""}},
        {"no line end at the end", "a\nb", {"a", "b"}},
        {"carriage return before the line end", "a\r\n\r\nb\r", {"a", "", "b"}},
        {"carriage return inside a record", "a\rb\n", {"a\rb"}},
        {"trailing blanks kept", "a  \n  \n", {"a  ", "  "}},
    };
    for (const Case& c : cases) {
        TempFile file(c.content);
        RecordInput in(file.path());
        std::vector<std::string> got;
        std::string_view record;
        while (in.next(record)) got.emplace_back(record);
        EXPECT_EQ(got, c.records) << c.name;
    }
}

TEST(RecordsRecordInput, AFileThatCannotBeReadFails) {
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("records_free_form_dir_" + std::to_string(::getpid()));
    std::filesystem::create_directory(directory);
    try {
        // Some systems let a directory be opened and refuse only the read, so the failure may come
        // from the constructor or from next(); both are accepted.
        RecordInput in(directory.string());
        std::string_view record;
        in.next(record);
        ADD_FAILURE() << "a directory read as a file of records";
    } catch (const FileFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr(directory.string() + ":"));
    }
    std::filesystem::remove(directory);
}

}  // namespace
