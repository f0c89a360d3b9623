// The two designs against each other on whole runs. The input is cut at the byte 0x1f into
// tides.in, coastdata.grd and coastdata.tdb (a file the input does not reach is missing); each
// design runs in-process in its own scratch directory, standard output and error caught in files
// by moving descriptors 1 and 2. Both must leave the same bytes in every output, on the console
// and on standard error, and end with the same status. Each run must also end as a run of the
// tool ends: status 0 with the closing line last and nothing on standard error, or status 1
// without the closing line and with either the node error or diagnostics that each name a file.
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fuzz_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define TIDES_FUZZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIDES_FUZZ_SANITIZED 1
#endif
#endif
#ifdef TIDES_FUZZ_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

const char* const input_names[3] = {"tides.in", "coastdata.grd", "coastdata.tdb"};
const char* const output_names[3] = {"tides.out", "tides.dia", "diag.out"};

struct Scratch {
    std::string root;
    int home = -1;  // the directory the fuzzer runs in, to come back to
    int real_stdout = -1;
    int real_stderr = -1;
};

// Made once and never destroyed, so that the handler at exit can still remove the directory.
Scratch& scratch() {
    static Scratch& s = *[] {
        Scratch* made_once = new Scratch;
        Scratch& made = *made_once;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tides_fuzz_designs_XXXXXX";
        tides_fuzz::check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
        made.root = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch().root, ignored);
        });
        for (const char* side : {"/fast", "/reference"}) ::mkdir((made.root + side).c_str(), 0755);
        made.home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        made.real_stdout = ::fcntl(1, F_DUPFD_CLOEXEC, 10);
        made.real_stderr = ::fcntl(2, F_DUPFD_CLOEXEC, 10);
#ifdef TIDES_FUZZ_SANITIZED
        // Reports of the sanitizers go to the real standard error, not into a captured one.
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(made.real_stderr)));
#endif
        return made_once;
    }();
    return s;
}

std::optional<std::string> file_bytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

void write_file(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    tides_fuzz::check(fd >= 0, "cannot create " + path);
    for (std::size_t written = 0; written < content.size();) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        tides_fuzz::check(n > 0, "cannot write " + path);
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

struct Run {
    int status = -1;
    std::optional<std::string> outputs[3];
    std::string out;
    std::string err;
};

Run run(tides::Design design, const std::vector<std::string_view>& inputs) {
    Scratch& s = scratch();
    const std::string dir = s.root + (design == tides::Design::fast ? "/fast" : "/reference");
    for (int f = 0; f < 3; ++f) {
        const std::string path = dir + "/" + input_names[f];
        ::unlink(path.c_str());
        if (static_cast<std::size_t>(f) < inputs.size()) write_file(path, inputs[static_cast<std::size_t>(f)]);
        ::unlink((dir + "/" + output_names[f]).c_str());
    }
    const std::string out_path = dir + ".stdout";
    const std::string err_path = dir + ".stderr";
    std::fflush(stdout);
    std::fflush(stderr);
    const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    tides_fuzz::check(out_fd >= 0 && err_fd >= 0, "cannot create the capture files");
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::close(out_fd);
    ::close(err_fd);
    tides_fuzz::check(::chdir(dir.c_str()) == 0, "cannot enter " + dir);

    Run result;
    result.status = tides::run_tool(design, tides::RunOptions{});

    std::fflush(stdout);
    std::fflush(stderr);
    ::fchdir(s.home);
    ::dup2(s.real_stdout, 1);
    ::dup2(s.real_stderr, 2);
    std::clearerr(stdout);
    for (int f = 0; f < 3; ++f) result.outputs[f] = file_bytes(dir + "/" + output_names[f]);
    result.out = file_bytes(out_path).value_or("");
    result.err = file_bytes(err_path).value_or("");
    return result;
}

void check_ending(const Run& r) {
    static const std::string closing = "**** RESULTS HAVE BEEN STORED IN FILE: TIDES.OUT ****\n";
    static const std::string terminated = "  PROGRAM WILL NOW BE TERMINATED\n";
    tides_fuzz::check(r.status == 0 || r.status == 1, "status " + std::to_string(r.status));
    if (r.status == 0) {
        // A completed run's standard error is empty or its summary: one line, or two with the
        // convention line.
        const bool summary =
            r.err.empty() || (r.err.starts_with("tides_coastdata: ") && r.err.ends_with("\n") &&
                              r.err.find(" outside the mesh; the largest proximity index is ") != std::string::npos &&
                              std::count(r.err.begin(), r.err.end(), '\n') <= 2);
        tides_fuzz::check(summary, "status 0 with a diagnostic: " + r.err);
        tides_fuzz::check(r.out.ends_with(closing), "status 0 without the closing line");
        return;
    }
    tides_fuzz::check(r.out.find(closing) == std::string::npos, "status 1 after the closing line");
    if (r.err.empty()) {
        tides_fuzz::check(r.out.ends_with(terminated), "status 1 with neither a diagnostic nor the node error");
        return;
    }
    static const char* const names[] = {"tides.in",  "coastdata.grd", "coastdata.tdb",   "tides.out",
                                        "tides.dia", "diag.out",      "standard output", "tides_coastdata"};
    for (std::size_t at = 0; at < r.err.size();) {
        const std::size_t end = r.err.find('\n', at);
        tides_fuzz::check(end != std::string::npos, "standard error does not end a line");
        const std::string_view line(r.err.data() + at, end - at);
        bool named = false;
        for (const char* name : names) {
            const std::string_view n(name);
            named = named || (line.starts_with(n) && line.size() > n.size() && line[n.size()] == ':');
        }
        tides_fuzz::check(named && tides_fuzz::clean_line(line),
                          "a diagnostic that names no file: " + std::string(line));
        at = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> inputs;
    for (std::size_t at = 0; inputs.size() < 3;) {
        const std::size_t cut = all.find('\x1f', at);
        inputs.push_back(all.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
        if (cut == std::string_view::npos) break;
        at = cut + 1;
    }
    const Run fast = run(tides::Design::fast, inputs);
    const Run reference = run(tides::Design::reference, inputs);
    check_ending(reference);
    tides_fuzz::check(fast.status == reference.status,
                      "statuses differ: " + std::to_string(fast.status) + " / " + std::to_string(reference.status));
    tides_fuzz::check(fast.err == reference.err, "standard error differs:\n" + fast.err + "---\n" + reference.err);
    tides_fuzz::check(fast.out == reference.out, "standard output differs");
    for (int f = 0; f < 3; ++f) {
        tides_fuzz::check(fast.outputs[f] == reference.outputs[f], std::string(output_names[f]) + " differs");
    }
    return 0;
}
