// Lines of a text file read in large blocks with read(2), so that a results file of hundreds
// of megabytes streams through a few megabytes of memory. A line is handed out without its
// newline (and without a carriage return before it) and stays valid until the next call.
// Relies on POSIX read and the standard library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tides::predict_tool {

class LineReader {
public:
    // Throws FileFailure naming the file when it cannot be opened; `hint` is added to that line.
    LineReader(const std::string& path, const std::string& hint = "");
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, false at the end of the file.
    bool next(std::string_view& line);
    long number() const { return line_number_; }  // of the line last handed out, from 1
    const std::string& path() const { return path_; }

private:
    bool fill();
    std::string path_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    long line_number_ = 0;
};

}  // namespace tides::predict_tool
