// One end-to-end case run through one of the two executables (the tool and its reference
// design): the entries of a fresh scratch directory (files, directories, FIFOs fed by a writer,
// unreadable files, symbolic links), how standard output is connected, and everything the run
// left: exit status, standard output and error, the three output files, peak memory. Two
// outcomes compare equal when every byte and the status agree, which is what the two designs
// must give on every input.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/run_tool.h"

namespace tides_test {

// unreadable: a file nobody may read or write, of root's when the case drops to nobody;
// read_only: a file of the user who runs the case, which nobody may write; shared: a file of the
// user who runs the case, which anybody may write.
enum class Make { file, absent, directory, fifo, unreadable, read_only, shared, symlink, hard_link };

struct Entry {
    std::string name;
    Make make = Make::file;
    std::string content;  // the file's bytes, what the FIFO's writer writes, or the link's target
                          // (for a hard link, an entry made before it)
};

struct CaseSetup {
    std::vector<Entry> entries;  // later entries of the same name replace earlier ones
    std::vector<std::string> args;
    StdoutMode stdout_mode = StdoutMode::capture;
    std::string stdout_path;  // with to_path: "" for a regular file beside the directory, a
                              // relative name for a file in it
    bool stdout_append = false;
    bool unprivileged = false;   // as nobody when the tests run as root
    bool read_only_dir = false;  // the directory cannot be written (an unprivileged case only)
    std::int64_t file_size_limit = -1;
    bool read_inputs = false;       // fill CaseOutcome::inputs
    std::vector<std::string> kept;  // other files of the directory to read back (tidy outputs)
};

struct CaseOutcome {
    bool skipped = false;  // an unprivileged case where no other user can be taken
    bool timed_out = false;
    int status = -1;
    std::string out;
    std::string err;
    std::optional<std::string> tides_out;  // absent when no regular file of that name is left
    std::optional<std::string> tides_dia;
    std::optional<std::string> diag_out;
    std::map<std::string, std::string> inputs;  // tides.in, coastdata.grd, coastdata.tdb where regular
    std::map<std::string, std::string> kept;    // those of CaseSetup::kept that are regular files
    std::vector<std::string> temporaries;       // names of the directory with ".incomplete-" in them
    long max_rss_kb = 0;
};

bool same_bytes(const CaseOutcome& a, const CaseOutcome& b);

CaseOutcome run_case(const std::string& binary, const CaseSetup& setup);

// The entries with `changes` applied: an entry of the same name is replaced, a new one added.
std::vector<Entry> with_changes(std::vector<Entry> base, const std::vector<Entry>& changes);

// `text` with its first `from` replaced by `to`; `from` must occur.
std::string edited(const std::string& text, const std::string& from, const std::string& to);

}  // namespace tides_test
