// Device and inode of every name that exists, outputs checked against the inputs first, then
// against the outputs before them, so the line names the first pair a user would look at.
#include "driver/output_aliases.h"

#include <sys/stat.h>

#include <array>
#include <string_view>

namespace tides {

namespace {

struct FileIdentity {
    std::string_view name;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool is_device = false;
};

FileIdentity identity_of(std::string_view name) {
    FileIdentity id;
    id.name = name;
    struct stat status;
    // stat, not lstat: a link is the file it leads to. A name that does not exist, or whose
    // target does not, aliases nothing.
    if (::stat(std::string(name).c_str(), &status) != 0) return id;
    id.exists = true;
    id.device = status.st_dev;
    id.inode = status.st_ino;
    id.is_device = S_ISCHR(status.st_mode);
    return id;
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.exists && b.exists && !a.is_device && a.device == b.device && a.inode == b.inode;
}

}  // namespace

std::optional<std::string> find_output_alias() {
    const std::array<FileIdentity, 3> inputs = {identity_of("tides.in"), identity_of("coastdata.grd"),
                                                identity_of("coastdata.tdb")};
    const std::array<FileIdentity, 3> outputs = {identity_of("tides.out"), identity_of("tides.dia"),
                                                 identity_of("diag.out")};
    auto refusal = [](const FileIdentity& output, const FileIdentity& other) {
        return std::string(output.name) + ": is the same file as " + std::string(other.name) +
               "; no file was read or written";
    };
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        for (const FileIdentity& input : inputs) {
            if (same_file(outputs[k], input)) return refusal(outputs[k], input);
        }
        for (std::size_t j = 0; j < k; ++j) {
            if (same_file(outputs[k], outputs[j])) return refusal(outputs[k], outputs[j]);
        }
    }
    return std::nullopt;
}

}  // namespace tides
