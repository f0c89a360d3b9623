// The blocks are found by counting line ends in a window of the file that moves forward; the
// blocks some position needs are parsed by one parser thread for the whole pass, which shares
// each window's blocks out over the pool of parallel_for while the next window is read: a block
// of blank-separated records directly, any other by the sequential loader's own block read over
// its three records in memory, so a kept value is the very float the sequential loader reads.
// Reading stops after the block of the highest node needed. The reader's own share of a window
// is on the pool too: the window is read in pieces at their offsets and each piece searched for
// its line ends at once, and the tasks of the window's needed blocks are made from those.
//
// Memory: a block can be kept only when its three records hold 1 + 6 nhc values. Written
// without repeat counts, each value takes a character and a separator, so such a block has at
// least 12 nhc + 1 bytes; only blocks of that length get a row before they are parsed, which
// bounds those rows by twice the bytes read. A shorter block can hold its values only through
// repeat counts ("40*0.5"); it is parsed alone into a spare row, and a row is claimed for each
// that is kept, by values the file really holds.
#include "input/indexed_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "parallel/job_thread.h"
#include "parallel/parallel_for.h"
#include "parallel/unset_allocator.h"
#include "parse/blank_words.h"
#include "parse/blank_tokens.h"
#include "parse/number_parse.h"
#include "failures/file_failure.h"

namespace tides {

namespace {

constexpr std::size_t initial_window = std::size_t{8} << 20;
constexpr std::size_t blocks_per_task = 256;
constexpr std::size_t replay_first_read = std::size_t{64} << 10;
constexpr std::size_t window_piece = std::size_t{256} << 10;
constexpr std::size_t tasks_per_group = 4096;

struct BlockTask {
    std::int32_t node;
    std::size_t place;   // in the index's nodes
    std::size_t begin;   // in the window
    std::size_t length;  // its three records, line ends included
    std::size_t second;  // where its second and third records begin, in the window
    std::size_t third;
    std::int64_t lines_before;
    std::int32_t row = -1;  // given before the parse to a block long enough to be blank-separated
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
// read separated by blanks and tabs. The tokens are found and the reals read a word at a time
// (blank_words.h), which may load any byte of the window up to `window_end`.
BlockParse parse_blank_block(const BlockTask& task, const char* window, const char* window_end, std::int32_t nhc,
                             Harmonic* out) {
    // The records as a reader splits them, from the line ends the pass found: a line end and a
    // carriage return before it dropped (the last record of the file may have neither).
    const std::size_t starts[quantity_count + 1] = {task.begin, task.second, task.third, task.begin + task.length};
    std::int32_t node = 0;
    const std::size_t pairs = 2 * static_cast<std::size_t>(nhc);
    for (std::size_t q = 0; q < quantity_count; ++q) {
        std::string_view record(window + starts[q], starts[q + 1] - starts[q]);
        if (!record.empty() && record.back() == '\n') record.remove_suffix(1);
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        const std::size_t first = q == 0 ? 1 : 0;  // the node number, before the first record's values
        const bool read = take_blank_tokens(
            record, first + pairs,
            window_end, [&](std::size_t i, std::string_view token) __attribute__((always_inline)) {
                if (i < first) return parse_free_integer(token, node) == ParseStatus::ok;
                AmplitudePhase& value = out[(i - first) >> 1].quantities[q];
                return read_blank_real(token, window_end, ((i - first) & 1) == 0 ? value.amp : value.pha);
            });
        if (!read) return BlockParse::not_blank_separated;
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

using Window = std::vector<char, UnsetAllocator<char>>;

// A piece of a window, read and searched for line ends by one task.
struct WindowPiece {
    std::size_t begin = 0;  // in the window
    std::size_t end = 0;
    std::size_t have = 0;  // bytes from `begin` on that hold the file, once read
    bool short_read = false;  // the file ended inside the piece
    bool failed = false;
    std::vector<std::size_t> line_ends;  // in the window
};

// Fills the window from `have` on with the bytes of the file from `file_offset` on, a piece per
// task, and finds the window's line ends, in order, into `line_ends`; false on a read error. The
// outcome is that of reads in sequence until the window is full or a read returns nothing: the
// first piece that comes back short is where the file ends, and the pieces after it are dropped.
bool fill(int fd, std::int64_t file_offset, Window& window, std::size_t& have, bool& eof,
          std::vector<WindowPiece>& pieces, std::vector<std::size_t>& line_ends, int threads) {
    const std::size_t filled = have;
    const std::size_t limit = eof ? filled : window.size();
    const std::size_t count = std::max<std::size_t>(1, (limit + window_piece - 1) / window_piece);
    if (pieces.size() < count) pieces.resize(count);
    char* data = window.data();
    parallel_for(count, threads, [&](std::size_t p) {
        WindowPiece& piece = pieces[p];
        piece.begin = std::min(limit, p * window_piece);
        piece.end = std::min(limit, piece.begin + window_piece);
        piece.short_read = false;
        piece.failed = false;
        piece.line_ends.clear();
        const std::size_t start = std::max(piece.begin, std::min(filled, piece.end));
        std::size_t got = 0;
        while (start + got < piece.end) {
            const ssize_t read = ::pread(fd, data + start + got, piece.end - start - got,
                                         file_offset + static_cast<std::int64_t>(start + got - filled));
            if (read < 0) {
                if (errno == EINTR) continue;
                piece.failed = true;
                return;
            }
            if (read == 0) {
                piece.short_read = true;
                break;
            }
            got += static_cast<std::size_t>(read);
        }
        piece.have = start + got - piece.begin;
        const char* at = data + piece.begin;
        const char* piece_end = at + piece.have;
        while (const void* newline = std::memchr(at, '\n', static_cast<std::size_t>(piece_end - at))) {
            at = static_cast<const char*>(newline) + 1;
            piece.line_ends.push_back(static_cast<std::size_t>(at - data) - 1);
        }
    });
    std::size_t used = 0;
    std::size_t lines = 0;
    for (; used < count; ++used) {
        const WindowPiece& piece = pieces[used];
        if (piece.failed) return false;
        lines += piece.line_ends.size();
        have = piece.begin + piece.have;
        if (piece.short_read) {
            eof = true;
            ++used;
            break;
        }
    }
    line_ends.resize(lines);
    std::size_t first = 0;
    for (std::size_t p = 0; p < used; ++p) {
        std::copy(pieces[p].line_ends.begin(), pieces[p].line_ends.end(), line_ends.begin() + first);
        first += pieces[p].line_ends.size();
    }
    return true;
}

// The blocks of one window, on the pool.
void parse_window(const std::string& name, const char* window, const char* window_end, std::vector<BlockTask>& tasks,
                  DatabaseIndex& index, std::int32_t& spare_row, int threads) {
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
            BlockParse parse = parse_blank_block(task, window, window_end, nhc, out);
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

}  // namespace

DatabaseIndex index_database(const std::string& name, std::vector<std::int32_t> nodes, int threads) {
    DatabaseIndex index;
    index.nodes = std::move(nodes);
    index.kept.assign(index.nodes.size(), -1);
    index.block_offset.assign(index.nodes.size(), -1);
    if (!index.nodes.empty() && index.nodes.back() <= 4 * static_cast<std::int64_t>(index.nodes.size()) + 1024) {
        index.row_of_node.assign(static_cast<std::size_t>(std::max(index.nodes.back(), 0)) + 1, -1);
        for (std::size_t p = 0; p < index.nodes.size(); ++p) {
            if (index.nodes[p] >= 0)
                index.row_of_node[static_cast<std::size_t>(index.nodes[p])] = static_cast<std::int32_t>(p);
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
    if (file.get() < 0 || ::lseek(file.get(), index.header_bytes, SEEK_SET) != index.header_bytes) return index;
    // Room for the needed blocks' rows, made in this thread so that it takes the pages the run
    // freed before; no more than the bytes after the header could fill, 12 nhc + 1 bytes a row.
    if (struct stat status; ::fstat(file.get(), &status) == 0 && status.st_size > index.header_bytes) {
        const std::int64_t fit = (status.st_size - index.header_bytes) / (12 * std::int64_t{index.nhc} + 1) + 1;
        index.rows.reserve(static_cast<std::int32_t>(std::min<std::int64_t>(fit, std::int64_t(place_count))));
    }

    // Two windows: while the blocks of one are parsed, the next is read and its blocks found.
    // Their bytes are left unset, so that their pages are first touched by the reads of the
    // pieces; nothing beyond the bytes read is ever looked at.
    Window windows[2] = {Window(initial_window), Window(initial_window)};
    std::vector<BlockTask> tasks[2];
    int current = 0;
    // The one parser of the pass, a job thread: parses a window's blocks while the reader fills
    // the other window.
    JobThread parser(true);
    std::int32_t spare_row = -1;
    std::vector<WindowPiece> pieces;
    std::vector<std::size_t> line_ends;

    std::size_t have = 0;
    bool eof = false;
    std::int64_t window_offset = index.header_bytes;  // of the window's first byte in the file
    std::int64_t lines_before = index.header_lines;   // records before the next block
    std::int32_t m = 1;
    std::size_t next_place = 0;  // the first needed node not yet passed
    while (next_place < place_count && index.nodes[next_place] < 1) ++next_place;
    std::size_t pos = 0;
    while (m <= last_needed) {
        Window& window = windows[current];
        if (!fill(file.get(), window_offset + static_cast<std::int64_t>(have), window, have, eof, pieces, line_ends,
                  threads))
            break;  // the blocks from m on are left to the replay
        // The window begins with a block; block j of it ends at line end 3 j + 2, and one that
        // reaches the end of the file without its third line end ends there.
        const std::size_t line_count = line_ends.size();
        const std::size_t whole = line_count / 3;
        const std::size_t wanted = static_cast<std::size_t>(last_needed - m) + 1;
        const auto block_begin = [&](std::size_t j) { return j == 0 ? std::size_t{0} : line_ends[3 * j - 1] + 1; };
        std::size_t blocks = std::min(whole, wanted);
        bool no_more_blocks = false;
        pos = blocks == 0 ? 0 : line_ends[3 * blocks - 1] + 1;
        if (blocks < wanted && eof) {
            const std::size_t lines = line_count - 3 * whole;
            const std::size_t after_lines = lines == 0 ? pos : line_ends[line_count - 1] + 1;
            if (lines == 2 && after_lines < have) {  // the last record of the file has no line end
                ++blocks;
                pos = have;
            }
            no_more_blocks = blocks < wanted;
        }
        const std::int32_t first_block = m;
        const std::int64_t first_lines_before = lines_before;
        m += static_cast<std::int32_t>(blocks);
        lines_before += 3 * static_cast<std::int64_t>(blocks);
        const std::size_t first_place = next_place;
        next_place = static_cast<std::size_t>(
            std::lower_bound(index.nodes.begin() + static_cast<std::ptrdiff_t>(first_place), index.nodes.end(), m) -
            index.nodes.begin());
        std::vector<BlockTask>& window_tasks = tasks[current];
        window_tasks.resize(next_place - first_place);
        const std::size_t task_groups = (window_tasks.size() + tasks_per_group - 1) / tasks_per_group;
        parallel_for(task_groups, threads, [&](std::size_t g) {
            const std::size_t last = std::min(window_tasks.size(), (g + 1) * tasks_per_group);
            for (std::size_t t = g * tasks_per_group; t < last; ++t) {
                const std::size_t place = first_place + t;
                const std::int32_t node = index.nodes[place];
                const std::size_t j = static_cast<std::size_t>(node - first_block);
                const std::size_t begin = block_begin(j);
                const std::size_t end = j < whole ? line_ends[3 * j + 2] + 1 : have;
                index.block_offset[place] = window_offset + static_cast<std::int64_t>(begin);
                window_tasks[t] = {node,
                                   place,
                                   begin,
                                   end - begin,
                                   line_ends[3 * j] + 1,
                                   line_ends[3 * j + 1] + 1,
                                   first_lines_before + 3 * static_cast<std::int64_t>(j)};
            }
        });
        parser.finish();  // the other window is free again
        parser.hand_over([&name, &index, &spare_row, threads, data = window.data(), have, tasks = &window_tasks] {
            parse_window(name, data, data + have, *tasks, index, spare_row, threads);
        });
        if (no_more_blocks || (eof && pos == have)) break;
        // The rest of this window, a block begun, opens the other one.
        Window& next = windows[1 - current];
        const std::size_t rest = have - pos;
        if (next.size() < 2 * rest) next.resize(std::max(next.size(), 2 * rest));
        std::memcpy(next.data(), window.data() + pos, rest);
        window_offset += static_cast<std::int64_t>(pos);
        pos = 0;
        have = rest;
        current = 1 - current;
    }
    parser.finish();
    index.resume_block = m;
    index.resume_offset = window_offset + static_cast<std::int64_t>(pos);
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
