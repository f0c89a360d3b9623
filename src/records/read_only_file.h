// A file opened for reading in parts at given offsets (pread), so that several threads can
// read parts of one file at once: the parallel reader of a file whose records all have a place
// known by arithmetic. A failure to open or read is a FileFailure naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tides {

struct ReadOnlyFile {
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    // Reads size bytes at offset into out, fewer only at the end of the file; the count read.
    std::size_t read_at(std::uint64_t offset, std::size_t size, char* out) const;
    std::uint64_t size = 0;
    std::string path;
    int fd = -1;
};

}  // namespace tides
