// The blocks are found by counting line ends in a window of the file that moves forward; the
// blocks some position needs are parsed in parallel: a block of blank-separated records directly, any other
// by the sequential loader's own block read over its three records in memory, so a kept value is the
// very float the sequential loader reads.
// Reading stops after the block of the highest node needed.
#include "input/indexed_database.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

#include "records/file_failure.h"
#include "parse/number_parse.h"
#include "parallel/parallel_for.h"
#include "parse/blank_tokens.h"

namespace tides {

namespace {

// More than this for the kept blocks and the run loads every position sequentially instead.
constexpr std::uint64_t largest_rows_bytes = std::uint64_t{1} << 30;
constexpr std::size_t initial_window = std::size_t{8} << 20;
constexpr std::size_t blocks_per_task = 256;

struct BlockTask {
    std::int32_t node;
    std::size_t row;
    std::size_t begin;       // in the window
    std::size_t length;      // its three records, line ends included
    std::int64_t lines_before;
};

class FileDescriptor {
public:
    explicit FileDescriptor(const std::string& name) : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

enum class BlockParse { kept, not_kept, not_blank_separated };

// The block when its three records are blank-separated (blank_tokens.h): each holds the values of its
// read separated by blanks and tabs.
BlockParse parse_blank_block(const BlockTask& task, const char* window, DatabaseIndex& index) {
    RecordSplitter records(std::string_view(window + task.begin, task.length));
    std::string_view record, token;
    std::int32_t node = 0;
    const std::int32_t row = static_cast<std::int32_t>(task.row);
    for (std::size_t q = 0; q < quantity_count; ++q) {
        if (!records.next(record)) return BlockParse::not_blank_separated;
        std::size_t pos = 0;
        if (q == 0 && !(next_blank_token(record, pos, token) && parse_free_integer(token, node) == ParseStatus::ok)) {
            return BlockParse::not_blank_separated;
        }
        for (std::int32_t k = 0; k < index.nhc; ++k) {
            AmplitudePhase& value = index.harmonic(k, row).quantities[q];
            if (!next_blank_token(record, pos, token) || parse_free_real(token, value.amp) != ParseStatus::ok ||
                !next_blank_token(record, pos, token) || parse_free_real(token, value.pha) != ParseStatus::ok) {
                return BlockParse::not_blank_separated;
            }
        }
    }
    return node == task.node ? BlockParse::kept : BlockParse::not_kept;
}

// Parses one block with the sequential loader's block read; on success copies its values into `row`
// and returns true.
bool parse_block(const std::string& name, const BlockTask& task, const char* window, DatabaseIndex& index) {
    thread_local std::vector<Harmonic> slot;
    try {
        RecordInput block(name, std::string_view(window + task.begin, task.length), task.lines_before);
        if (read_node_block(block, index.nhc, task.node, slot) != task.node) return false;
    } catch (const FileFailure&) {
        return false;
    }
    for (std::int32_t k = 0; k < index.nhc; ++k) {
        index.harmonic(k, static_cast<std::int32_t>(task.row)) = slot[static_cast<std::size_t>(k) + 1];
    }
    return true;
}

void advise_large_pages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + large_page - 1) & ~(large_page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(large_page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Reads as much as fits; false on a read error.
bool fill(int fd, std::vector<char>& window, std::size_t& have, bool& eof) {
    while (have < window.size() && !eof) {
        ssize_t got = ::read(fd, window.data() + have, window.size() - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) eof = true;
        have += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

DatabaseIndex index_database(const std::string& name, std::vector<std::int32_t> nodes, int threads) {
    DatabaseIndex index;
    index.nodes = std::move(nodes);
    index.kept.assign(index.nodes.size(), 0);
    if (!index.nodes.empty() && index.nodes.back() <= 4 * static_cast<std::int64_t>(index.nodes.size()) + 1024) {
        index.row_of_node.assign(static_cast<std::size_t>(index.nodes.back()) + 1, -1);
        for (std::size_t r = 0; r < index.nodes.size(); ++r) {
            if (index.nodes[r] >= 0) index.row_of_node[static_cast<std::size_t>(index.nodes[r])] = static_cast<std::int32_t>(r);
        }
    }
    if (is_other_than_a_regular_file(name)) return index;  // not even opened: the sequential loader refuses it
    std::int64_t header_bytes = 0;
    std::int64_t header_lines = 0;
    try {
        RecordInput tdb(name);
        read_database_header(tdb, index.constituents);
        header_bytes = tdb.offset();
        header_lines = tdb.line();
    } catch (const FileFailure&) {
        return index;
    }
    index.nhc = std::max(index.constituents.nhc, 0);

    const std::size_t row_count = index.nodes.size();
    if (row_count == 0) {
        index.usable = true;
        return index;
    }
    const std::int32_t last_needed = index.nodes.back();
    if (static_cast<std::uint64_t>(row_count) * static_cast<std::uint64_t>(index.nhc) * sizeof(Harmonic) >
        largest_rows_bytes) {
        return index;
    }
    FileDescriptor file(name);
    if (file.get() < 0 || ::lseek(file.get(), header_bytes, SEEK_SET) != header_bytes) return index;
    // The tables are read in random order, node after node: large pages keep that from being a
    // page-table walk per read.
    // Not cleared: the parse writes every kept row, on many threads, and nothing reads another.
    index.values.reset(new Harmonic[row_count * static_cast<std::size_t>(index.nhc)]);
    advise_large_pages(index.values.get(), row_count * static_cast<std::size_t>(index.nhc) * sizeof(Harmonic));

    // Two windows: while the blocks of one are parsed, the next is read and its blocks found.
    std::vector<char> windows[2] = {std::vector<char>(initial_window), std::vector<char>(initial_window)};
    std::vector<BlockTask> tasks[2];
    int current = 0;
    std::thread parser;
    std::exception_ptr parse_failure;
    auto finish_parse = [&] {
        if (parser.joinable()) parser.join();
        if (parse_failure) std::rethrow_exception(parse_failure);
    };
    auto start_parse = [&](const std::vector<char>& window, const std::vector<BlockTask>& window_tasks) {
        parser = std::thread([&index, &name, &window, &window_tasks, &parse_failure, threads] {
            try {
                const std::size_t task_groups = (window_tasks.size() + blocks_per_task - 1) / blocks_per_task;
                parallel_for(task_groups, threads, [&](std::size_t g) {
                    const std::size_t first = g * blocks_per_task;
                    const std::size_t last = std::min(window_tasks.size(), first + blocks_per_task);
                    for (std::size_t t = first; t < last; ++t) {
                        const BlockTask& task = window_tasks[t];
                        BlockParse parse = parse_blank_block(task, window.data(), index);
                        if (parse == BlockParse::not_blank_separated) {
                            parse = parse_block(name, task, window.data(), index) ? BlockParse::kept : BlockParse::not_kept;
                        }
                        index.kept[task.row] = parse == BlockParse::kept ? 1 : 0;
                    }
                });
            } catch (...) {
                parse_failure = std::current_exception();
            }
        });
    };

    std::size_t have = 0;
    bool eof = false;
    std::int64_t lines_before = header_lines;  // records before the next block
    std::int32_t m = 1;
    std::size_t next_row = 0;  // the first needed node not yet passed
    while (next_row < row_count && index.nodes[next_row] < 1) ++next_row;
    while (m <= last_needed) {
        std::vector<char>& window = windows[current];
        if (!fill(file.get(), window, have, eof)) break;  // the blocks from m on are left to the sequential loader
        std::size_t pos = 0;
        bool no_more_blocks = false;
        std::vector<BlockTask>& window_tasks = tasks[current];
        window_tasks.clear();
        while (m <= last_needed) {
            std::size_t end = pos;
            int lines = 0;
            while (lines < 3 && end < have) {
                const void* newline = std::memchr(window.data() + end, '\n', have - end);
                if (newline == nullptr) break;
                end = static_cast<std::size_t>(static_cast<const char*>(newline) - window.data()) + 1;
                ++lines;
            }
            if (lines < 3) {
                if (!eof) break;  // the block runs past the window: read on
                if (end < have) {  // the last record of the file has no line end
                    end = have;
                    ++lines;
                }
                if (lines < 3) {
                    no_more_blocks = true;
                    break;
                }
            }
            if (next_row < row_count && index.nodes[next_row] == m) {
                window_tasks.push_back({m, next_row++, pos, end - pos, lines_before});
            }
            lines_before += 3;
            pos = end;
            ++m;
        }
        finish_parse();  // the other window is free again
        start_parse(window, window_tasks);
        if (no_more_blocks || (eof && pos == have)) break;
        // The rest of this window, a block begun, opens the other one.
        std::vector<char>& next = windows[1 - current];
        const std::size_t rest = have - pos;
        if (next.size() < 2 * rest) next.resize(std::max(next.size(), 2 * rest));
        std::memcpy(next.data(), window.data() + pos, rest);
        have = rest;
        current = 1 - current;
    }
    finish_parse();
    index.usable = true;
    return index;
}

}  // namespace tides
