// Scratch directories made from entries and runs of the tool in them.
#include "support/tool_case.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "support/run_tool.h"

namespace tides_test {

namespace fs = std::filesystem;

namespace {

// A missing name, a directory or a FIFO gives no value, so a FIFO is not opened, which would wait
// for a writer; an empty regular file gives "", which compares unequal to none.
std::optional<std::string> regular_file(const fs::path& path) {
    std::error_code ignored;
    if (!fs::is_regular_file(path, ignored)) return std::nullopt;
    return read_file(path);
}

void give_to_nobody(const fs::path& path) {
    const passwd* user = ::getpwnam("nobody");
    if (user == nullptr || ::chown(path.c_str(), user->pw_uid, static_cast<gid_t>(-1)) != 0) {
        throw std::runtime_error("cannot give " + path.string() + " to nobody");
    }
}

}  // namespace

// Temporaries are compared by number and not by name. The inputs, peak memory and skipped are left
// out, so two skipped outcomes compare equal.
bool same_bytes(const CaseOutcome& a, const CaseOutcome& b) {
    return a.timed_out == b.timed_out && a.status == b.status && a.out == b.out && a.err == b.err &&
           a.tides_out == b.tides_out && a.tides_dia == b.tides_dia && a.diag_out == b.diag_out && a.kept == b.kept &&
           a.temporaries.size() == b.temporaries.size();
}

std::vector<Entry> with_changes(std::vector<Entry> base, const std::vector<Entry>& changes) {
    for (const Entry& change : changes) {
        bool replaced = false;
        // A replaced entry keeps its place and a new one goes to the end, so a hard link added
        // this way comes after the base entry it names.
        for (Entry& entry : base) {
            if (entry.name == change.name) {
                entry = change;
                replaced = true;
            }
        }
        if (!replaced) base.push_back(change);
    }
    return base;
}

std::string edited(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // Throws so that a case whose text has drifted cannot run unedited and pass for the edited
    // one.
    if (at == std::string::npos) throw std::logic_error("edited: \"" + from + "\" does not occur");
    std::string result = text;
    result.replace(at, from.size(), to);
    return result;
}

CaseOutcome run_case(const std::string& binary, const CaseSetup& setup) {
    CaseOutcome outcome;
    // A test run that is not root is unprivileged as it is, so nothing is dropped and nothing
    // skipped.
    const bool drop_to_nobody = setup.unprivileged && ::geteuid() == 0;
    if (drop_to_nobody && !can_run_as_nobody(binary)) {
        outcome.skipped = true;
        return outcome;
    }
    ScratchDir dir;
    // Declared after dir, so on an exception the writers are killed and reaped before dir is
    // destroyed.
    std::vector<std::unique_ptr<FifoWriter>> writers;
    for (const Entry& entry : setup.entries) {
        const fs::path path = dir.path() / entry.name;
        switch (entry.make) {
            case Make::file: dir.write(entry.name, entry.content); break;
            case Make::absent: break;
            case Make::directory: fs::create_directory(path); break;
            case Make::fifo: writers.push_back(std::make_unique<FifoWriter>(path, entry.content)); break;
            case Make::unreadable:
                dir.write(entry.name, entry.content);
                fs::permissions(path, fs::perms::none);
                break;
            case Make::read_only:
                dir.write(entry.name, entry.content);
                fs::permissions(path, fs::perms(0444));
                if (drop_to_nobody) give_to_nobody(path);
                break;
            case Make::shared:
                dir.write(entry.name, entry.content);
                fs::permissions(path, fs::perms(0666));
                break;
            // The target is stored as given: it need not exist, and a relative one is resolved
            // from the link's own directory.
            case Make::symlink: fs::create_symlink(entry.content, path); break;
            case Make::hard_link: fs::create_hard_link(dir.path() / entry.content, path); break;
        }
    }
    // Set after the entries are made, since 0555 would refuse new names to a user who is not root.
    // 0777 lets nobody create the outputs in a directory that belongs to root.
    if (drop_to_nobody) {
        fs::permissions(dir.path(), setup.read_only_dir ? fs::perms(0555) : fs::perms(0777));
    } else if (setup.read_only_dir) {
        fs::permissions(dir.path(), fs::perms(0555));
    }
    ProcessOptions options;
    options.binary = binary;
    options.args = setup.args;
    options.dir = dir.path();
    options.stdout_mode = setup.stdout_mode;
    options.stdout_append = setup.stdout_append;
    const fs::path stdout_file = dir.path().parent_path() / "stdout";
    // An empty path gives the file beside the directory, "/dev/full" stays as it is, and
    // "tides.out" becomes that name in the scratch directory. The directory is joined on here
    // because the child opens the path before its chdir.
    options.stdout_path = setup.stdout_path.empty()          ? stdout_file.string()
                          : setup.stdout_path.front() == '/' ? setup.stdout_path
                                                             : (dir.path() / setup.stdout_path).string();
    options.as_nobody = drop_to_nobody;
    options.file_size_limit = setup.file_size_limit;
    // Far more than any case needs, far less than a table claimed for a count or a number.
    options.address_space_limit = std::int64_t{1} << 30;
    options.deadline_seconds = 20;
    ProcessResult run = run_process(options);
    // A writer whose FIFO the tool did not open would still be waiting for a reader; this ends it.
    writers.clear();
    outcome.timed_out = run.timed_out;
    outcome.status = run.status;
    outcome.out = run.out;
    // Nothing came through the pipe in this mode, so standard output is read from the file; with a
    // path of the case's own, out stays empty.
    if (setup.stdout_mode == StdoutMode::to_path && setup.stdout_path.empty()) {
        outcome.out = read_file(stdout_file);
    }
    outcome.err = run.err;
    outcome.max_rss_kb = run.max_rss_kb;
    fs::permissions(dir.path(), fs::perms(0755));
    outcome.tides_out = regular_file(dir.path() / "tides.out");
    outcome.tides_dia = regular_file(dir.path() / "tides.dia");
    outcome.diag_out = regular_file(dir.path() / "diag.out");
    for (const std::string& name : setup.kept) {
        if (auto content = regular_file(dir.path() / name)) outcome.kept[name] = std::move(*content);
    }
    std::error_code listing;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path(), listing)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".incomplete-") != std::string::npos) outcome.temporaries.push_back(name);
    }
    for (const char* input : {"tides.in", "coastdata.grd", "coastdata.tdb"}) {
        if (!setup.read_inputs) break;
        if (auto content = regular_file(dir.path() / input)) outcome.inputs[input] = std::move(*content);
    }
    return outcome;
}

}  // namespace tides_test
