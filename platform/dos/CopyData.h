// The data of one open file into a new, empty one. Only the stretches that
// hold data are copied, each at its own offset, so the holes of a sparse
// file stay holes; then the copy is cut to the source's size. The data goes
// in pieces of at most 8 MiB, and after each the calling thread's copy
// monitor (CopyMonitor.h) is told the bytes done and may stop the copy.
#pragma once

#include "../PlatformTypes.h"

#include <sys/stat.h>

namespace dos {

// Copies the data of `in` (described by `source`) into `out`. NO_ERROR,
// ERROR_INTERRUPT when the monitor stopped it, or the code of the failure;
// `out` is left partly written on failure, for its owner to remove.
APIRET copyData(int in, const struct stat& source, int out);

}  // namespace dos
