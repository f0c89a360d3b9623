// The file is mapped a window at a time, never copied: the line ends of a window are found on the
// pool, piece by piece, which places every block of the window. The blocks some position needs
// are parsed by one parser thread, on the pool, straight from the mapping, while the next window
// is mapped and its blocks found: a block of blank-separated records directly, any other by the
// sequential loader's own block read over its three records in memory, so a kept value is the
// very float the sequential loader reads. A window is let go once its blocks are parsed, so the
// pages the run holds of the file stay within two windows. Reading stops after the block of the
// highest node needed.
//
// Memory: a block can be kept only when its three records hold 1 + 6 nhc values. Written
// without repeat counts, each value takes a character and a separator, so such a block has at
// least 12 nhc + 1 bytes; only blocks of that length get a row before they are parsed, which
// bounds those rows by twice the bytes read. A shorter block can hold its values only through
// repeat counts ("40*0.5"); it is parsed alone into a spare row, and a row is claimed for each
// that is kept, by values the file really holds.
#include "input/indexed_database.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "parallel/job_thread.h"
#include "parallel/parallel_for.h"
#include "parse/blank_tokens.h"
#include "parse/number_parse.h"
#include "failures/file_failure.h"

namespace tides {

namespace {

constexpr std::size_t initial_window = std::size_t{8} << 20;
constexpr std::size_t count_piece = std::size_t{1} << 20;
constexpr std::size_t blocks_per_task = 256;
constexpr std::size_t replay_first_read = std::size_t{64} << 10;

struct BlockTask {
    std::int32_t node;
    std::size_t place;       // in the index's nodes
    std::size_t begin;       // in the window
    std::size_t length;      // its three records, line ends included
    std::int64_t lines_before;
    std::int32_t row = -1;   // given before the parse to a block long enough to be blank-separated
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
BlockParse parse_blank_block(const BlockTask& task, const char* window, std::int32_t nhc, Harmonic* out) {
    RecordSplitter records(std::string_view(window + task.begin, task.length));
    std::string_view record, token;
    std::int32_t node = 0;
    for (std::size_t q = 0; q < quantity_count; ++q) {
        if (!records.next(record)) return BlockParse::not_blank_separated;
        std::size_t pos = 0;
        if (q == 0 && !(next_blank_token(record, pos, token) && parse_free_integer(token, node) == ParseStatus::ok)) {
            return BlockParse::not_blank_separated;
        }
        for (std::int32_t k = 0; k < nhc; ++k) {
            AmplitudePhase& value = out[k].quantities[q];
            if (!next_blank_token(record, pos, token) || parse_free_real(token, value.amp) != ParseStatus::ok ||
                !next_blank_token(record, pos, token) || parse_free_real(token, value.pha) != ParseStatus::ok) {
                return BlockParse::not_blank_separated;
            }
        }
    }
    return node == task.node ? BlockParse::kept : BlockParse::not_kept;
}

// Parses one block with the sequential loader's block read into `out`; true when it is kept: its
// three reads took its three records and no more, and it carries its own node number.
bool parse_block(const std::string& name, const BlockTask& task, const char* window, std::int32_t nhc, Harmonic* out) {
    try {
        RecordInput block(name, std::string_view(window + task.begin, task.length), task.lines_before);
        return read_node_block(block, nhc, task.node, out) == task.node;
    } catch (const FileFailure&) {
        return false;
    }
}

// The blocks of one window, on the pool.
void parse_window(const std::string& name, const char* window, std::vector<BlockTask>& tasks, DatabaseIndex& index,
                  std::int32_t& spare_row, int threads) {
    const std::int32_t nhc = index.nhc;
    const std::size_t least_blank_bytes = 12 * static_cast<std::size_t>(nhc) + 1;
    std::vector<std::size_t> long_tasks;
    long_tasks.reserve(tasks.size());
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        if (tasks[t].length >= least_blank_bytes) long_tasks.push_back(t);
    }
    std::int32_t row = index.rows.add(static_cast<std::int32_t>(long_tasks.size()));
    for (std::size_t t : long_tasks) tasks[t].row = row++;
    const std::size_t groups = (long_tasks.size() + blocks_per_task - 1) / blocks_per_task;
    parallel_for(groups, threads, [&](std::size_t g) {
        const std::size_t last = std::min(long_tasks.size(), (g + 1) * blocks_per_task);
        for (std::size_t at = g * blocks_per_task; at < last; ++at) {
            const BlockTask& task = tasks[long_tasks[at]];
            Harmonic* out = index.rows.row(task.row);
            BlockParse parse = parse_blank_block(task, window, nhc, out);
            if (parse == BlockParse::not_blank_separated) {
                parse = parse_block(name, task, window, nhc, out) ? BlockParse::kept : BlockParse::not_kept;
            }
            index.kept[task.place] = parse == BlockParse::kept ? task.row : -1;
        }
    });
    for (const BlockTask& task : tasks) {
        if (task.row >= 0) continue;
        if (spare_row < 0) spare_row = index.rows.add(1);
        if (parse_block(name, task, window, nhc, index.rows.row(spare_row))) {
            index.kept[task.place] = spare_row;
            spare_row = -1;
        }
    }
}


// A window of the file mapped for reading, unmapped when it goes; data is null when the window
// cannot be mapped. With `populate`, its pages are all mapped at once, which one thread does
// faster than fault by fault; on several threads, the pieces' first reads take the faults in
// parallel.
struct MappedWindow {
    MappedWindow(int fd, std::int64_t from, std::size_t length, bool populate) : size(length) {
        void* at = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd,
                          static_cast<off_t>(from));
        data = at == MAP_FAILED ? nullptr : static_cast<const char*>(at);
    }
    ~MappedWindow() {
        if (data != nullptr) ::munmap(const_cast<char*>(data), size);
    }
    MappedWindow(const MappedWindow&) = delete;
    MappedWindow& operator=(const MappedWindow&) = delete;
    const char* data = nullptr;
    std::size_t size;
};

struct WindowBlocks {
    std::int32_t whole = 0;  // blocks m, m + 1, ... that the window holds whole, up to the last needed
    std::size_t cut = 0;     // where the block after them begins in the window
    std::size_t next_place = 0;  // the first needed node after them
};

// The blocks that `text` (from the start of block m; `ends_file` when the file ends with it) holds
// whole, up to block last_needed, and a task for each needed one in `tasks`, in block order: the
// needed nodes from index.nodes[next_place] on. The line ends are found on the pool, a piece of
// the text each, in one pass; a last record without a line end counts when the file ends with it.
WindowBlocks find_blocks(std::string_view text, bool ends_file, std::int32_t m, std::int32_t last_needed,
                         std::size_t next_place, const DatabaseIndex& index, std::int64_t lines_before,
                         std::vector<BlockTask>& tasks, int threads) {
    const std::size_t pieces = std::max<std::size_t>(1, (text.size() + count_piece - 1) / count_piece);
    std::vector<std::vector<std::size_t>> piece_ends(pieces);  // just past each line end
    parallel_for(pieces, threads, [&](std::size_t p) {
        const std::size_t to = std::min(text.size(), (p + 1) * count_piece);
        std::vector<std::size_t>& ends = piece_ends[p];
        for (std::size_t at = p * count_piece; at < to;) {
            const void* newline = std::memchr(text.data() + at, '\n', to - at);
            if (newline == nullptr) break;
            at = static_cast<std::size_t>(static_cast<const char*>(newline) - text.data()) + 1;
            ends.push_back(at);
        }
    });
    std::vector<std::size_t> after;  // the end of each record of the text
    for (const std::vector<std::size_t>& ends : piece_ends) after.insert(after.end(), ends.begin(), ends.end());
    if (ends_file && !text.empty() && text.back() != '\n') after.push_back(text.size());
    WindowBlocks found;
    found.whole = static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(after.size() / 3), static_cast<std::int64_t>(last_needed) - m + 1));
    found.cut = found.whole == 0 ? 0 : after[3 * static_cast<std::size_t>(found.whole) - 1];
    const std::int32_t past = m + found.whole;  // the first block not taken from this window
    tasks.clear();
    std::size_t place = next_place;
    for (; place < index.nodes.size() && index.nodes[place] < past; ++place) {
        const auto k = static_cast<std::size_t>(index.nodes[place] - m);  // blocks before it in the text
        const std::size_t begin = k == 0 ? 0 : after[3 * k - 1];
        tasks.push_back({index.nodes[place], place, begin, after[3 * k + 2] - begin,
                         lines_before + 3 * static_cast<std::int64_t>(k)});
    }
    found.next_place = place;
    return found;
}

}  // namespace

DatabaseIndex index_database(const std::string& name, std::vector<std::int32_t> nodes, int threads) {
    DatabaseIndex index;
    index.nodes = std::move(nodes);
    index.kept.assign(index.nodes.size(), -1);
    index.block_offset.assign(index.nodes.size(), -1);
    if (!index.nodes.empty() && index.nodes.back() <= 4 * static_cast<std::int64_t>(index.nodes.size()) + 1024) {
        index.row_of_node.assign(static_cast<std::size_t>(std::max(index.nodes.back(), 0)) + 1, -1);
        for (std::size_t p = 0; p < index.nodes.size(); ++p) {
            if (index.nodes[p] >= 0) index.row_of_node[static_cast<std::size_t>(index.nodes[p])] = static_cast<std::int32_t>(p);
        }
    }
    if (is_other_than_a_regular_file(name)) return index;  // not even opened: the sequential loader refuses it
    try {
        RecordInput tdb(name);
        read_database_header(tdb, index.constituents);
        index.header_bytes = tdb.offset();
        index.header_lines = tdb.line();
    } catch (const FileFailure&) {
        return index;
    }
    index.usable = true;
    index.nhc = std::max(index.constituents.nhc, 0);
    index.rows = HarmonicRows(index.nhc);
    index.resume_offset = index.header_bytes;

    const std::size_t place_count = index.nodes.size();
    if (place_count == 0 || index.nodes.back() < 1) return index;
    const std::int32_t last_needed = index.nodes.back();
    FileDescriptor file(name);
    struct stat status;
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return index;
    const auto file_size = static_cast<std::int64_t>(status.st_size);
    const auto page = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));

    std::size_t window_size = initial_window;
    std::int64_t offset = index.header_bytes;  // of block m in the file
    std::int64_t lines_before = index.header_lines;  // records before block m
    std::int32_t m = 1;
    std::size_t next_place = 0;  // the first needed node not yet passed
    while (next_place < place_count && index.nodes[next_place] < 1) ++next_place;
    std::int32_t spare_row = -1;
    // Two windows: while the blocks of one are parsed, the next is mapped and its blocks found.
    // The windows outlive the parser, which waits for its job when it goes.
    std::optional<MappedWindow> windows[2];
    std::vector<BlockTask> tasks[2];
    int current = 0;
    JobThread parser(threads > 1);
    while (m <= last_needed && offset < file_size) {
        const std::int64_t map_from = offset / page * page;
        const auto length = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(window_size), file_size - map_from));
        const bool ends_file = map_from + static_cast<std::int64_t>(length) == file_size;
        // The parse of the window mapped here before has finished (the hand-over after it waited).
        const MappedWindow& mapped = windows[current].emplace(file.get(), map_from, length, threads == 1);
        if (mapped.data == nullptr) break;  // the blocks from m on are left to the replay
        const auto skip = static_cast<std::size_t>(offset - map_from);
        const std::string_view text(mapped.data + skip, length - skip);
        std::vector<BlockTask>& window_tasks = tasks[current];
        const WindowBlocks found =
            find_blocks(text, ends_file, m, last_needed, next_place, index, lines_before, window_tasks, threads);
        for (BlockTask& task : window_tasks) {
            index.block_offset[task.place] = offset + static_cast<std::int64_t>(task.begin);
        }
        parser.hand_over([&name, &index, &spare_row, &window_tasks, threads, data = text.data()] {
            parse_window(name, data, window_tasks, index, spare_row, threads);
        });
        current = 1 - current;
        next_place = found.next_place;
        m += found.whole;
        lines_before += 3 * static_cast<std::int64_t>(found.whole);
        offset += static_cast<std::int64_t>(found.cut);
        if (ends_file) break;  // block m, if needed, is not whole
        if (found.whole == 0) window_size *= 2;  // a block longer than the window
    }
    parser.finish();
    index.resume_block = m;
    index.resume_offset = offset;
    return index;
}

void replay_node_harmonics(const DatabaseIndex& index, const std::string& name, const std::int32_t (&nn)[3],
                           const std::int32_t (&no)[3], RecordInput& tdb, NodeHarmonics& harmonics) {
    std::int32_t first_block = 1;
    std::int64_t offset = index.header_bytes;
    if (nn[0] >= index.resume_block) {
        first_block = index.resume_block;
        offset = index.resume_offset;
    } else if (const std::int64_t p = index.place(nn[0]);
               nn[0] > 1 && p >= 0 && index.block_offset[static_cast<std::size_t>(p)] >= 0) {
        first_block = nn[0];
        offset = index.block_offset[static_cast<std::size_t>(p)];
    }
    tdb.open_at(name, offset, index.header_lines + 3 * static_cast<std::int64_t>(first_block - 1), replay_first_read);
    std::int32_t node = 0;
    load_node_blocks(tdb, index.constituents.nhc, first_block, nn, no, node, harmonics);
    tdb.close();
}

}  // namespace tides
