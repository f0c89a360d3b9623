// Writing and reading fixed-column layouts.
#include "records/fixed_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "records/free_form_reader.h"
#include "failures/file_failure.h"
#include "records/record_input.h"
#include "support/temp_file.h"

namespace {

using ::testing::HasSubstr;
using tides::FieldValue;
using tides::FileFailure;
using tides::FixedFormat;
using tides::ReadValue;
using tides::RecordInput;
using namespace tides::layout;

using tides_test::TempFile;

std::string write(const FixedFormat& format, std::vector<FieldValue> values) {
    std::string out;
    tides::write_layout(out, format, values);
    return out;
}

// --- Writing ----------------------------------------------------------------------------------

TEST(RecordsLayoutWrite, RecordCountFollowsTheRecordBreaks) {
    struct Case {
        const char* name;
        FixedFormat format;
        std::vector<FieldValue> values;
        const char* expected;
    };
    // A break ends the record it stands in, and the end of the layout ends the last one, so n
    // breaks give n + 1 line ends. The heading has two breaks before the name and one after it,
    // hence two empty records, the name, and another empty record. A layout without items still
    // writes one empty record.
    const Case cases[] = {
        {"two breaks at the start", record_break() + record_break() + text(" TITLE"), {}, "\n\n TITLE\n"},
        {"a break at the end", text("A") + record_break(), {}, "A\n\n"},
        {"two breaks in a row", text("A") + record_break() + record_break() + text("B"), {}, "A\n\nB\n"},
        {"constituent heading",
         record_break() + record_break() + blanks(1) + text_field(10) + record_break(),
         {std::string_view("M2        ")},
         "\n\n M2        \n\n"},
        {"no items at all", FixedFormat{}, {}, "\n"},
        {"only a break", record_break(), {}, "\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(write(c.format, c.values), c.expected) << c.name;
}

TEST(RecordsLayoutWrite, ItemsAfterTheLastValueFieldAreWritten) {
    // No values remain after the second field, yet the text and both breaks still come out: the
    // write stops only at a value field that has nothing to fill it.
    FixedFormat position = blanks(5) + real_fixed(11, 6) + text(" E LONGITUDE , ") + real_fixed(11, 6) +
                           text(" N LATITUDE") + record_break() + record_break();
    EXPECT_EQ(write(position, {-63.5f, 44.25f}),
              "      -63.500000 E LONGITUDE ,   44.250000 N LATITUDE\n"
              "\n"
              "\n");
}

TEST(RecordsLayoutWrite, BlankSkips) {
    struct Case {
        const char* name;
        FixedFormat format;
        std::vector<FieldValue> values;
        const char* expected;
    };
    // A skip is held back until something follows it in the same record, so a skip at the end of a
    // record leaves no trailing blanks, while skips of 2 and 3 in a row add up to 5. A text made
    // of blanks is written as it is: 2 skipped and 2 of text leave 4 after the "a".
    const Case cases[] = {
        {"between fields", real_fixed(5, 1) + blanks(3) + integer_field(2), {1.5f, 7}, "  1.5    7\n"},
        {"at the start", blanks(2) + text("x"), {}, "  x\n"},
        {"at the end of the layout", real_fixed(8, 3) + blanks(3), {45.5f}, "  45.500\n"},
        {"before a record break", text("abc") + blanks(3) + record_break() + text("d"), {}, "abc\nd\n"},
        {"two in a row", text("a") + blanks(2) + blanks(3) + text("b"), {}, "a     b\n"},
        {"blank record", blanks(4) + record_break() + blanks(4), {}, "\n\n"},
        {"before a text of blanks", text("a") + blanks(2) + text("  "), {}, "a    \n"},
        {"longer than eight", text("a") + blanks(11) + text("b"), {}, "a           b\n"},
        {"eight before a one-column field", blanks(8) + integer_field(1), {4}, "        4\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(write(c.format, c.values), c.expected) << c.name;
}

TEST(RecordsLayoutWrite, DataLineEndsAtItsLastField) {
    // Two positions and three amplitude-phase pairs, then a blank skip: 99 characters.
    FixedFormat data = blanks(1) + real_fixed(11, 6) + blanks(1) + real_fixed(11, 6) +
                       repeat(3, blanks(3) + real_exponent(12, 5) + blanks(2) + real_fixed(8, 3)) + blanks(3);
    // The exponent form puts the first significant digit straight after the point, so 0.0012345678
    // with 5 decimals becomes 0.12346E-02, rounded in the last place.
    std::string line = write(data, {-63.5f, 44.25f, 0.5f, 45.5f, 0.0012345678f, 360.0f, -0.0012345678f, 0.0f});
    EXPECT_EQ(line,
              "  -63.500000   44.250000    0.50000E+00    45.500    0.12346E-02   360.000"
              "   -0.12346E-02     0.000\n");
    // The positions take 1 + 11 + 1 + 11 = 24 columns and the pairs 3 * (3 + 12 + 2 + 8) = 75,
    // which makes 99. The closing skip of 3 adds nothing, and the line end adds 1.
    EXPECT_EQ(line.size(), 99u + 1u);
}

TEST(RecordsLayoutWrite, Repetition) {
    struct Case {
        const char* name;
        FixedFormat format;
        std::vector<FieldValue> values;
        const char* expected;
    };
    // A repeated group acts as if it were written out that many times, breaks included: text and
    // break taken twice hold two breaks, so three records, the last one empty. Groups nest, here
    // for 2 * 2 = 4 integers, and a count of 0 drops the group.
    const Case cases[] = {
        {"3I8", text(" NODES") + repeat(3, integer_field(8)), {12, 13, 15}, " NODES      12      13      15\n"},
        {"a group with a break", repeat(2, text("a") + record_break()), {}, "a\na\n\n"},
        {"nested", repeat(2, text("<") + repeat(2, integer_field(2)) + text(">")), {1, 2, 3, 4}, "< 1 2>< 3 4>\n"},
        {"no repetition", text("x") + repeat(0, integer_field(3)) + text("y"), {}, "xy\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(write(c.format, c.values), c.expected) << c.name;
}

TEST(RecordsLayoutWrite, StopsAtTheFirstValueFieldWithoutAValue) {
    struct Case {
        const char* name;
        FixedFormat format;
        std::vector<FieldValue> values;
        const char* expected;
    };
    // Texts and breaks ahead of the unfilled field are written and what comes after it is not: in
    // the first case B appears and C does not. The current record still gets its line end, but a
    // skip waiting for the unfilled field is lost.
    const Case cases[] = {
        {"one of two values", text("A") + integer_field(3) + text("B") + integer_field(3) + text("C"), {1}, "A  1B\n"},
        {"no values", text("x") + record_break() + integer_field(3) + text("y") + record_break(), {}, "x\n\n"},
        {"pending blanks dropped", integer_field(2) + blanks(4) + integer_field(2) + text("z"), {9}, " 9\n"},
        {"texts and breaks before the field",
         integer_field(1) + text("a") + record_break() + text("b") + real_fixed(4, 1),
         {3},
         "3a\nb\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(write(c.format, c.values), c.expected) << c.name;
}

TEST(RecordsLayoutWrite, AppendsToWhatIsAlreadyThere) {
    std::string out = "earlier\n";
    std::vector<FieldValue> values{std::int32_t{5}};
    tides::write_layout(out, text("N=") + integer_field(3), values);
    EXPECT_EQ(out, "earlier\nN=  5\n");
}

TEST(RecordsLayoutWrite, AValueOfTheWrongKindStopsTheWriteAndKeepsWhatCameBefore) {
    std::string out = "earlier\n";
    std::vector<FieldValue> values{std::int32_t{5}, 1.5f};
    // The real 1.5 meets the second integer field. The mistake is the caller's and not the file's,
    // so a logic_error is expected and not the FileFailure that bad input raises.
    EXPECT_THROW(tides::write_layout(out, text("N=") + integer_field(3) + blanks(2) + integer_field(3), values),
                 std::logic_error);
    // The 2 skipped blanks are there because the field after them was reached with a value in
    // hand. There is no line end, since the write broke off inside the record.
    EXPECT_EQ(out, "earlier\nN=  5  ");
}

// --- Reading ----------------------------------------------------------------------------------

const FixedFormat constituent_line =
    real_exponent(21, 10) + real_fixed(11, 7) + real_fixed(13, 8) + blanks(2) + text_field(10);

struct Constituent {
    float freq;
    float nfact;
    float eqarg;
    std::string name;
};

Constituent as_constituent(const std::vector<ReadValue>& values) {
    EXPECT_EQ(values.size(), 4u);
    // EXPECT goes on after a mismatch, and ASSERT cannot be used in a function that returns a
    // value. Without this return a short list would be indexed past its end.
    if (values.size() != 4u) return {};
    return {std::get<float>(values[0]), std::get<float>(values[1]), std::get<float>(values[2]),
            std::get<std::string>(values[3])};
}

// The next record after a read, taken free-form as one integer.
std::int32_t next_integer(RecordInput& in) {
    tides::FreeFormRead read(in);
    return read.integer("the marker");
}

// A constituent line from its four fields, each right-justified in its columns (1-21, 22-32,
// 33-45, 48-57), cut after `length` columns when given.
std::string constituent_record(const std::string& freq, const std::string& nfact, const std::string& eqarg,
                               const std::string& name, std::size_t length = std::string::npos) {
    // A field must be no longer than its width: the difference is unsigned, so a longer one would
    // ask for an enormous string.
    auto right = [](const std::string& field, std::size_t width) {
        return std::string(width - field.size(), ' ') + field;
    };
    std::string line = right(freq, 21) + right(nfact, 11) + right(eqarg, 13) + "  " + name;
    return line.substr(0, length);
}

TEST(RecordsLayoutRead, ConstituentLines) {
    struct Case {
        const char* name;
        std::string line;
        Constituent expected;
    };
    // Without a point the last digits count as decimals: 1405189026E-03 with 10 decimals is
    // 0.1405189026E-03, and 19322736 with 7 is 1.9322736. Columns past the end of a line read as
    // blank and do not turn into zeros: cut after column 39, the third field keeps only 12, which
    // with 8 decimals is 0.00000012. Each name comes back ten characters long, filled up with
    // blanks or cut.
    const Case cases[] = {
        {"full line",
         constituent_record("0.1405189026E-03", "1.0000000", "45.12345678", "M2        "),
         {0.1405189026E-03f, 1.0f, 45.12345678f, "M2        "}},
        {"name without its trailing blanks",
         constituent_record("0.1405189026E-03", "1.0000000", "45.12345678", "M2"),
         {0.1405189026E-03f, 1.0f, 45.12345678f, "M2        "}},
        {"no point: implied decimals",
         constituent_record("1405189026E-03", "19322736", "12345678", "K1        "),
         {0.1405189026E-03f, 1.9322736f, 0.12345678f, "K1        "}},
        {"line ends inside the third field",
         constituent_record("0.1405189026E-03", "1.0000000", "12      ", "", 39),
         {0.1405189026E-03f, 1.0f, 0.00000012f, "          "}},
        {"line ends before the name",
         constituent_record("-0.5E-1", "1.0", "-2.5", "", 46),
         {-0.05f, 1.0f, -2.5f, "          "}},
        {"longer line",
         constituent_record("0.1405189026E-03", "1.0000000", "45.12345678", "S2        and more"),
         {0.1405189026E-03f, 1.0f, 45.12345678f, "S2        "}},
        {"blank fields read 0", constituent_record("", "", "", "2N2       "), {0.0f, 0.0f, 0.0f, "2N2       "}},
        {"name keeps its blanks", constituent_record("1.0", "1.0", "1.0", " M 2 x"), {1.0f, 1.0f, 1.0f, " M 2 x    "}},
        {"the skip is not examined",
         constituent_record("1.0", "1.0", "1.0", "").substr(0, 45) + "xyM2",
         {1.0f, 1.0f, 1.0f, "M2        "}},
    };
    for (const Case& c : cases) {
        // A marker record follows the line, so that taking too many or too few records shows up in
        // the integer read next.
        TempFile file(c.line + "\n7\n");
        RecordInput in(file.path());
        std::vector<ReadValue> values;
        tides::read_layout(in, constituent_line, "the constituent line", values);
        Constituent got = as_constituent(values);
        // The reals are compared exactly: reading must give the same 32-bit value as the literal
        // in the case.
        EXPECT_EQ(got.freq, c.expected.freq) << c.name;
        EXPECT_EQ(got.nfact, c.expected.nfact) << c.name;
        EXPECT_EQ(got.eqarg, c.expected.eqarg) << c.name;
        EXPECT_EQ(got.name, c.expected.name) << c.name;
        EXPECT_EQ(next_integer(in), 7) << c.name << ": the read takes exactly one record";
    }
}

TEST(RecordsLayoutRead, BadFieldNamesFileLineAndColumns) {
    struct Case {
        std::string line;
        const char* columns;
        const char* found;
    };
    // The columns in the message are those of the whole field, not of the bad character. In the
    // last case the minus sign stands in column 26 and the line ends at 28, which leaves a sign
    // without digits. The 1e50 is well formed but too large for a 32-bit real.
    const Case cases[] = {
        {constituent_record("abc", "1.0000000", "45.12345678", "M2"), "columns 1-21", "abc"},
        {constituent_record("0.1405189026E-03", "1.00.0000", "45.12345678", "M2"), "columns 22-32", "1.00.0000"},
        {constituent_record("0.1405189026E-03", "1.0000000", "1e50", "M2"), "columns 33-45", "1e50"},
        {constituent_record("0.1405189026E-03", "-      ", "", "", 28), "columns 22-32", "-"},
    };
    for (const Case& c : cases) {
        TempFile file("first\n" + c.line + "\n");
        RecordInput in(file.path());
        // Passing over a first record puts the bad line at 2, so the reported number is checked
        // against more than the starting value.
        in.skip(1);
        std::vector<ReadValue> values;
        try {
            tides::read_layout(in, constituent_line, "the constituent line", values);
            ADD_FAILURE() << "no failure for \"" << c.line << "\"";
        } catch (const FileFailure& failure) {
            std::string message = failure.what();
            EXPECT_THAT(message, HasSubstr(file.path() + ":2:"));
            EXPECT_THAT(message, HasSubstr(c.columns));
            EXPECT_THAT(message, HasSubstr(c.found));
            EXPECT_THAT(message, HasSubstr("the constituent line"));
        }
    }
}

TEST(RecordsLayoutRead, NodeSkipConsumesExactlyThreeRecords) {
    // Reading counts records as writing does: two breaks cover three records. There is no value
    // field, so nothing is converted and the contents do not matter.
    const FixedFormat node_skip = record_break() + record_break();
    struct Case {
        const char* name;
        const char* records;
    };
    const Case cases[] = {
        {"a node block", "1 0.5 10.0 0.1 20.0\n0.01 5.0 0.02 6.0\n0.03 7.0 0.04 8.0\n"},
        {"empty records", "\n\n\n"},
        {"anything at all", "abc,,/'\n\t\r\n***\n"},
        {"windows line ends", "1 2\r\n3 4\r\n5 6\r\n"},
    };
    for (const Case& c : cases) {
        TempFile file(std::string(c.records) + "42\n");
        RecordInput in(file.path());
        std::vector<ReadValue> values;
        tides::read_layout(in, node_skip, "node block 1", values);
        EXPECT_TRUE(values.empty()) << c.name;
        EXPECT_EQ(in.line(), 3) << c.name;
        EXPECT_EQ(next_integer(in), 42) << c.name;
    }
}

TEST(RecordsLayoutRead, FieldsAcrossRecords) {
    TempFile file("  1.5\n\n   25 tail\n9\n");
    RecordInput in(file.path());
    std::vector<ReadValue> values;
    // The first field takes columns 1 to 5, where the written point decides and gives 1.5. The two
    // breaks pass over the empty record. Then columns 1 and 2 are skipped, and columns 3 to 5 hold
    // a blank and 25, which without a point reads 2.5 at one decimal. The tail is dropped with its
    // record.
    tides::read_layout(in, real_fixed(5, 1) + record_break() + record_break() + blanks(2) + real_fixed(3, 1),
                       "the test", values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(std::get<float>(values[0]), 1.5f);
    EXPECT_EQ(std::get<float>(values[1]), 2.5f);
    EXPECT_EQ(next_integer(in), 9);
}

TEST(RecordsLayoutRead, EndOfFileInsideTheLayoutFails) {
    struct Case {
        const char* name;
        const char* content;
        FixedFormat format;
    };
    // Each layout needs one record more than its file has: three against two, one against none,
    // two against one. A short record is filled up with blanks, but a missing record is a failure.
    const Case cases[] = {
        {"node skip on two records", "1 2\n3 4\n", record_break() + record_break()},
        {"constituent line on an empty file", "", constituent_line},
        {"field after a break at the end", "1.0\n", real_fixed(3, 1) + record_break() + real_fixed(3, 1)},
    };
    for (const Case& c : cases) {
        TempFile file(c.content);
        RecordInput in(file.path());
        std::vector<ReadValue> values;
        try {
            tides::read_layout(in, c.format, "node block 3", values);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const FileFailure& failure) {
            std::string message = failure.what();
            EXPECT_THAT(message, HasSubstr(file.path() + ":")) << c.name;
            EXPECT_THAT(message, HasSubstr("end of the file")) << c.name;
            EXPECT_THAT(message, HasSubstr("node block 3")) << c.name;
        }
    }
}

}  // namespace
