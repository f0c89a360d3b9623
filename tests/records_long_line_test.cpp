// The memory a very long record costs: the reading buffer grows to about the record's size (half
// as much again at most while the file goes on past it), and every record still reads back
// whole. The records are a few megabytes, past the initial buffer of one; the same bound holds
// at any size, since the growth follows the record and the file and nothing else.
#include "records/record_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "support/temp_file.h"

namespace {

using tides::RecordInput;
using tides_test::TempFile;

TEST(RecordsLongLine, TheBufferStaysAboutTheSizeOfTheLongestRecord) {
    struct Case {
        const char* name;
        std::size_t line;   // bytes of the long record
        std::size_t after;  // bytes of short records after it
        double bound;       // of the buffer, in units of the long record
    };
    const Case cases[] = {
        {"a long last record", (3 << 20) + 12345, 0, 1.05},
        {"a long record before three megabytes of short ones", (21 << 20) / 10, 3 << 20, 1.5},
        {"a long first line of a small rest", (5 << 20) / 2, 100, 1.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content = "first\n" + std::string(c.line, 'x') + "\n";
        std::size_t short_records = 0;
        while (content.size() < 6 + c.line + 1 + c.after) {
            content += "0.5 1.5\n";
            ++short_records;
        }
        TempFile file(content);
        RecordInput in(file.path());
        std::string_view record;
        ASSERT_TRUE(in.next(record));
        EXPECT_EQ(record, "first");
        ASSERT_TRUE(in.next(record));
        EXPECT_EQ(record.size(), c.line);
        EXPECT_EQ(record.find_first_not_of('x'), std::string_view::npos);
        for (std::size_t k = 0; k < short_records; ++k) {
            ASSERT_TRUE(in.next(record));
            ASSERT_EQ(record, "0.5 1.5");
        }
        EXPECT_FALSE(in.next(record));
        EXPECT_EQ(in.line(), static_cast<std::int64_t>(2 + short_records));
        EXPECT_LE(static_cast<double>(in.buffer_capacity()), c.bound * static_cast<double>(c.line))
            << "buffer of " << in.buffer_capacity() << " bytes";
    }
}

TEST(RecordsLongLine, ALongRecordReadsWholeFromAFifo) {
    // No size to go by: the buffer grows by halves until the record fits.
    const std::string line((5 << 20) / 2, 'y');
    const std::string content = line + "\nend";
    const std::string fifo =
        (std::filesystem::temp_directory_path() / ("tides_long_line_" + std::to_string(::getpid()) + ".fifo")).string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for the reader
        for (std::size_t done = 0; fd >= 0 && done < content.size();) {
            const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (fd >= 0) ::close(fd);
    });
    {
        RecordInput in(fifo);
        std::string_view record;
        EXPECT_TRUE(in.next(record));
        EXPECT_EQ(record, line);
        EXPECT_TRUE(in.next(record));
        EXPECT_EQ(record, "end");
        EXPECT_FALSE(in.next(record));
        EXPECT_LE(in.buffer_capacity(), 2 * line.size());
    }
    writer.join();
    std::filesystem::remove(fifo);
}

}  // namespace
