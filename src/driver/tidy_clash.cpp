// A file that exists is known by its device and inode; one that does not, by its directory's
// and its last name. The two kinds never compare equal, which is right: a name that does not
// exist is no file that exists.
#include "driver/tidy_clash.h"

#include <sys/stat.h>

#include <array>
#include <string_view>
#include <vector>

namespace tides {

namespace {

struct FileIdentity {
    bool known = false;  // stat (of the file or of its directory) succeeded
    bool exists = false;
    bool is_device = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string last_name;  // of a file that does not exist yet
};

FileIdentity identity_of_status(const struct stat& status) {
    FileIdentity id;
    id.known = id.exists = true;
    id.is_device = S_ISCHR(status.st_mode);
    id.device = status.st_dev;
    id.inode = status.st_ino;
    return id;
}

FileIdentity identity_of(const std::string& name) {
    struct stat status;
    if (::stat(name.c_str(), &status) == 0) return identity_of_status(status);
    const std::size_t slash = name.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    FileIdentity id;
    if (::stat(directory.c_str(), &status) != 0) return id;  // creating it will fail and say so
    id.known = true;
    id.device = status.st_dev;
    id.inode = status.st_ino;
    id.last_name = slash == std::string::npos ? name : name.substr(slash + 1);
    return id;
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.exists == b.exists && !a.is_device && !b.is_device && a.device == b.device &&
           a.inode == b.inode && a.last_name == b.last_name;
}

}  // namespace

std::optional<std::string> find_tidy_clash(const TidyRequest& request) {
    struct Named {
        std::string what;
        FileIdentity id;
    };
    std::vector<Named> others;
    for (const char* name : {"tides.in", "coastdata.grd", "coastdata.tdb", "tides.out", "tides.dia", "diag.out"}) {
        others.push_back({name, identity_of(name)});
    }
    for (const auto& [fd, what] : {std::pair{1, "standard output"}, std::pair{2, "standard error"}}) {
        struct stat status;
        if (::fstat(fd, &status) == 0) others.push_back({what, identity_of_status(status)});
    }
    for (const auto& [option, name] : {std::pair{"--csv", &request.csv}, std::pair{"--netcdf", &request.netcdf}}) {
        if (name->empty()) continue;
        const FileIdentity id = identity_of(*name);
        for (const Named& other : others) {
            if (same_file(id, other.id)) {
                return *name + " (" + option + "): is the same file as " + other.what + "; no file was read or written";
            }
        }
        others.push_back({*name + " (" + option + ")", id});
    }
    return std::nullopt;
}

}  // namespace tides
