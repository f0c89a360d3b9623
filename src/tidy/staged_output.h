// Where a tidy output (--csv, --netcdf) is written, so that a run that fails or is stopped never
// leaves a file that passes for complete under the name the user gave. Staged when the run
// starts, before any file is read or written (every output is checked before any earlier file
// goes): the earlier file under that name (through
// symbolic links, the file at the end of the chain) is removed and the output is written to a
// temporary "NAME.incomplete-PID", created exclusively in the same folder, which takes the final
// name by rename(2) once the output is complete and closed and the run has closed the tables
// and the log: a run that fails or is stopped before leaves no file under that name. A name that leads to a character
// device, a FIFO or a socket is written directly (a device is never renamed over), and a
// NetCDF file, which is written at random places, refuses them. A folder that cannot take a new
// file (read-only, not the user's) while the file in it may be written is the fallback: the file
// is emptied at the start and written in place, and emptied again when the run does not
// complete it. A missing folder, a directory in place of the file, an unwritable file: the run
// refuses them here, having written nothing.
#pragma once

#include <memory>
#include <string>

namespace tides {

// The name a chain of symbolic links from `path` ends at (a name that is no link is its own
// end); followed as far as the system follows links.
std::string link_end(std::string path);

class StagedOutput {
public:
    enum class Kind { temporary, in_place, direct };

    // Stages output `name`, touching no file but its temporary; a FileFailure names it when it
    // cannot be written.
    StagedOutput(std::string name, bool netcdf);
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;
    // An output not committed is removed (temporary) or emptied (in place).
    ~StagedOutput();

    // Removes the earlier file (emptied, in place), once every output of the run is staged.
    void start();

    const std::string& name() const { return name_; }        // as given, for the messages
    const std::string& writing() const { return writing_; }  // the path written
    Kind kind() const { return kind_; }
    // The descriptor open for writing on `writing()` (none, -1, for a direct output); the caller
    // owns it from here.
    int take_descriptor();
    // The file is written and closed; commit() gives it its final name.
    void mark_complete() { complete_ = true; }
    bool complete() const { return complete_; }
    void commit();

private:
    std::string name_;
    std::string target_;  // the end of the links from name_
    std::string writing_;
    Kind kind_ = Kind::direct;
    int fd_ = -1;
    bool earlier_ = false;  // a file to remove at the start
    bool complete_ = false;
    bool committed_ = false;
};

// What a run keeps of its staged outputs; empty pointers for outputs not asked for.
struct StagedOutputs {
    std::shared_ptr<StagedOutput> csv;
    std::shared_ptr<StagedOutput> netcdf;
};

// Stages the outputs named (an empty name: not asked for), then starts them: a run that cannot
// write one of them has removed no earlier file.
StagedOutputs stage_outputs(const std::string& csv, const std::string& netcdf);

// Gives each complete output its final name, once the run has closed its other files; a
// FileFailure for the first that cannot take it.
void commit_complete(const StagedOutputs& outputs);

}  // namespace tides
