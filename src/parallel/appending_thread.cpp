// The pieces go to the output through the ordered hand-over of parallel/job_thread.h, one piece
// in flight; the interruption is checked before each, in the caller's thread.
#include "parallel/appending_thread.h"

#include "failures/interruption.h"

namespace tides {

void AppendingThread::hand_over(std::string_view bytes) {
    stop_if_interrupted();
    writer_.hand_over([this, bytes] { append_(bytes); });
}

}  // namespace tides
