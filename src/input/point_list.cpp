// Reading of tides.in and the position echo.
#include "input/point_list.h"

#include <algorithm>

#include "messages/run_messages.h"
#include "records/free_form_reader.h"
#include "parse/blank_words.h"
#include "parse/number_parse.h"
#include "parallel/job_thread.h"
#include "parallel/parallel_for.h"
#include "records/blank_records.h"

namespace tides {

namespace {

struct PositionRecord {
    float x, y;
};

// The two reals read a word at a time where the record holds the word (blank_words.h).
bool parse_position_record(std::string_view record, PositionRecord& row) {
    const char* const end = record.data() + record.size();
    std::size_t pos = 0;
    std::string_view a, b;
    return next_blank_token(record, pos, a) && next_blank_token(record, pos, b) && read_blank_real(a, end, row.x) &&
           read_blank_real(b, end, row.y);
}

// All positions were read at once: their blocks are rendered in parallel, a group of batches at
// a time, and each group is written in order by tides.dia's own writer while the next is
// rendered. A write that fails comes back at the next hand-over, before anything else is
// written, so tides.dia holds what a writer in this thread would have left.
void echo_positions(TextOutput& tides_dia, const PointList& points, int threads) {
    constexpr std::size_t batch = 8192;
    const std::size_t nout = static_cast<std::size_t>(points.nout);
    const std::size_t batches = (nout + batch - 1) / batch;
    // A batch for each thread: with two groups alive at once, memory holds two batches' texts
    // for each thread.
    const std::size_t group = static_cast<std::size_t>(threads);
    std::vector<std::string> texts[2];  // the group being written, the group being rendered
    std::size_t filling = 0;
    JobThread writer(threads > 1 && tides_dia.is_regular_file());
    for (std::size_t first_batch = 0; first_batch < batches; first_batch += group) {
        const std::size_t count = std::min(group, batches - first_batch);
        std::vector<std::string>& rendered = texts[filling];
        rendered.resize(count);
        parallel_for(count, threads, [&](std::size_t t) {
            std::string& text = rendered[t];
            text.clear();
            const std::size_t first = (first_batch + t) * batch;
            for (std::size_t i = first + 1; i <= std::min(nout, first + batch); ++i) {
                append_position_block(text, points.xout[i], points.yout[i]);
            }
        });
        writer.hand_over([&tides_dia, &rendered] {
            for (const std::string& text : rendered) tides_dia.append(text);
        });
        filling = 1 - filling;
    }
    writer.finish();
}

}  // namespace

void read_point_list(RecordInput& tides_in, TextOutput& tides_dia, PointList& points, const TableReading& reading) {
    points.nout = FreeFormRead(tides_in).integer("count of positions");
    std::vector<PositionRecord> records;
    if (reading.whole() && points.nout > 0 &&
        read_blank_records(tides_in, points.nout, records, parse_position_record, reading.threads)) {
        // The extra place is for entry 0: position i must land at index i, so the tables have to
        // arrive holding one unused entry.
        points.xout.reserve(records.size() + 1);
        points.yout.reserve(records.size() + 1);
        points.line.reserve(records.size() + 1);
        const std::int64_t first_line = tides_in.line() - static_cast<std::int64_t>(records.size()) + 1;
        for (std::size_t r = 0; r < records.size(); ++r) {
            points.xout.push_back(records[r].x);
            points.yout.push_back(records[r].y);
            points.line.push_back(first_line + static_cast<std::int64_t>(r));
        }
        echo_positions(tides_dia, points, reading.threads);
        return;
    }
    std::string block;
    // A count of zero or less reads nothing more.
    for (std::int32_t i = 1; i <= points.nout; ++i) {
        FreeFormRead read(tides_in);
        float x = read.real([i] { return "longitude of position " + std::to_string(i); });
        float y = read.real([i] { return "latitude of position " + std::to_string(i); });
        points.xout.push_back(x);
        points.yout.push_back(y);
        points.line.push_back(tides_in.line());
        block.clear();
        append_position_block(block, x, y);
        // Echoed before the next position is read, so a later bad line does not lose the earlier
        // echoes.
        tides_dia.append(block);
    }
}

}  // namespace tides
