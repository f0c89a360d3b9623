// Opening an output of the run in place of an earlier run's file of the same name, as an empty
// file that this run alone writes. Opening with truncation is slow and serial for a large
// earlier file: the kernel drops its pages at the open, and ext4 starts writing back a file cut
// to nothing when it is closed. So when the name is a plain file that only this name leads to (a
// regular file, not a symbolic link, with one link, owned by the user, with no special mode bits
// and no extended attributes, in a directory the user may change) the name is given to a new
// empty file with the old file's mode and group, and the old file, held open and reachable no
// more, is let go by a thread of its own: the kernel frees it there, off the run's path. Every
// other name is opened with truncation, as a plain `fopen(name, "wb")` does: a symbolic link is
// written through to its target, a file of several links stays one file under all of them, a
// file that may not be written is refused with the error truncation gives. Either way, from the
// moment the name is opened it leads to an empty file that only this run writes, so a run killed
// at any instant leaves the earlier file whole (not yet replaced), no file, or a prefix of its own.
#pragma once

#include <string>

namespace tides {

// A descriptor open for writing on the empty output `name`, or -1 with errno set by the opening
// with truncation that failed.
int open_replacing(const std::string& name);

// Waits until every earlier file let go by open_replacing is freed; the run calls it before it
// ends (it is also called at exit).
void wait_for_replaced_files();

}  // namespace tides
