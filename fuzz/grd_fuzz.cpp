// coastdata.grd: the input is the whole file, held in memory (reading from a file is left to the
// designs target), read by read_mesh_counts and read_mesh_tables record by record (the
// reference design) and with tables of blank-separated records parsed at once on 3 threads (the
// fast design). Both must build the same mesh bit for bit, write the same progress lines and stop
// with the same failure, and a failure must be one clean diagnostic line naming a line of the
// file, or the file alone.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "input/mesh.h"
#include "failures/file_failure.h"
#include "records/record_input.h"
#include "output/text_output.h"

namespace {

struct Read {
    tides::Mesh mesh;
    std::string console;
    std::optional<std::string> failure;
};

Read read(std::string_view text, const tides::TableReading& reading) {
    Read result;
    const tides_fuzz::MemoryFile console("");
    try {
        tides::TextOutput out = tides::TextOutput::create(console.name());
        try {
            tides::RecordInput in("coastdata.grd", text, 0);
            tides::read_mesh_counts(in, result.mesh);
            tides::read_mesh_tables(in, out, result.mesh, reading);
        } catch (const tides::FileFailure& failure) {
            result.failure = failure.what();
        }
        out.close();
    } catch (const tides::FileFailure& failure) {
        tides_fuzz::fail(std::string("the console could not be written: ") + failure.what());
    }
    result.console = console.content();
    return result;
}

template <class T>
bool same_table(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if constexpr (std::is_same_v<T, float>) {
            if (!tides_fuzz::same_float(a[k], b[k])) return false;
        } else if (a[k] != b[k]) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Read one_by_one = read(text, tides::TableReading::record_by_record());
    const Read fast = read(text, tides::TableReading::whole_table(3));
    if (one_by_one.failure)
        tides_fuzz::check_diagnostic(*one_by_one.failure, "coastdata.grd", tides_fuzz::line_count(text));
    tides_fuzz::check(one_by_one.failure == fast.failure, "failures differ: " + one_by_one.failure.value_or("none") +
                                                              " / " + fast.failure.value_or("none"));
    tides_fuzz::check(one_by_one.console == fast.console, "progress lines differ");
    if (one_by_one.failure) return 0;  // the tables of a refused mesh are never used
    const tides::Mesh& a = one_by_one.mesh;
    const tides::Mesh& b = fast.mesh;
    tides_fuzz::check(a.ne == b.ne && a.np == b.np, "counts differ");
    tides_fuzz::check(same_table(a.x, b.x) && same_table(a.y, b.y), "node tables differ");
    tides_fuzz::check(same_table(a.nm1, b.nm1) && same_table(a.nm2, b.nm2) && same_table(a.nm3, b.nm3),
                      "element tables differ");
    return 0;
}
