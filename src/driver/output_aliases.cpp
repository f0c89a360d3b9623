// A file that exists is known by its device and inode; a name that does not exist yet, by its
// directory's device and inode and its last component; a link whose target does not exist yet is
// that target's name, since the output will be created there (two such names alias each other).
// The two kinds never compare equal, which is right: a name that does not exist is no file that
// exists. Outputs are checked in the order they are opened (the fixed ones, then
// --csv, then --netcdf), each against the inputs first and then the outputs before it, so the
// line names the first pair a user would look at.
#include "driver/output_aliases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tidy/staged_output.h"

namespace tides {

namespace {

struct FileIdentity {
    std::string name;    // as the refusal line names it
    bool known = false;  // stat of the file or of its directory succeeded
    bool exists = false;
    bool is_device = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string last_name;  // of a name that does not exist yet
};

FileIdentity identity_of_status(std::string name, const struct stat& status) {
    FileIdentity id;
    id.name = std::move(name);
    id.known = id.exists = true;
    id.is_device = S_ISCHR(status.st_mode);
    id.device = status.st_dev;
    id.inode = status.st_ino;
    return id;
}

// stat, not lstat: a link is the file it leads to.
FileIdentity identity_of(const std::string& given, std::string name) {
    struct stat status;
    if (::stat(given.c_str(), &status) == 0) return identity_of_status(std::move(name), status);
    const std::string path = link_end(given);
    FileIdentity id;
    id.name = std::move(name);
    const std::size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(directory.c_str(), &status) != 0) return id;  // creating it will fail and say so
    id.known = true;
    id.device = status.st_dev;
    id.inode = status.st_ino;
    id.last_name = slash == std::string::npos ? path : path.substr(slash + 1);
    return id;
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.exists == b.exists && !a.is_device && !b.is_device && a.device == b.device &&
           a.inode == b.inode && a.last_name == b.last_name;
}

}  // namespace

std::optional<std::string> find_alias(const std::vector<RunFile>& input_files,
                                      const std::vector<RunFile>& output_files) {
    std::vector<FileIdentity> inputs;
    for (const RunFile& f : input_files) inputs.push_back(identity_of(f.path, f.name));
    // The console of the run, which must not be one of the files either: the run would write
    // its lines into an output, or over an input.
    std::vector<FileIdentity> streams;
    for (const auto& [fd, what] : {std::pair{1, "standard output"}, std::pair{2, "standard error"}}) {
        struct stat status;
        if (::fstat(fd, &status) == 0) streams.push_back(identity_of_status(what, status));
    }
    std::vector<FileIdentity> outputs;
    for (const RunFile& f : output_files) {
        struct stat status;
        if (f.path != "-")
            outputs.push_back(identity_of(f.path, f.name));
        else if (::fstat(1, &status) == 0)
            outputs.push_back(identity_of_status(f.name, status));
        else
            outputs.emplace_back();  // no standard output: writing to it fails and says so
    }

    auto refusal = [](const FileIdentity& output, const FileIdentity& other) {
        return output.name + ": is the same file as " + other.name + "; no file was read or written";
    };
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        for (const FileIdentity& input : inputs) {
            if (same_file(outputs[k], input)) return refusal(outputs[k], input);
        }
        for (std::size_t j = 0; j < k; ++j) {
            if (same_file(outputs[k], outputs[j])) return refusal(outputs[k], outputs[j]);
        }
        for (std::size_t s = 0; s < streams.size(); ++s) {
            // Standard output named "-" is that stream itself.
            if (output_files[k].path == "-" && s == 0) continue;
            if (same_file(outputs[k], streams[s])) return refusal(outputs[k], streams[s]);
        }
    }
    for (const FileIdentity& stream : streams) {
        for (const FileIdentity& input : inputs) {
            if (same_file(stream, input)) return refusal(stream, input);
        }
    }
    return std::nullopt;
}

std::optional<std::string> find_output_alias(const TidyRequest& tidy) {
    std::vector<RunFile> inputs, outputs;
    for (const char* name : {"tides.in", "coastdata.grd", "coastdata.tdb"}) inputs.push_back({name, name});
    for (const char* name : {"tides.out", "tides.dia", "diag.out"}) outputs.push_back({name, name});
    for (const auto& [option, path] : {std::pair{" (--csv)", &tidy.csv}, std::pair{" (--netcdf)", &tidy.netcdf}}) {
        if (!path->empty()) outputs.push_back({*path, *path + option});
    }
    return find_alias(inputs, outputs);
}

}  // namespace tides
