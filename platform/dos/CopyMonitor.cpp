// DosSetCopyMonitor: one monitor per thread, kept in thread-local storage,
// so a worker's monitor sees only the copies of its own thread.
#include "CopyMonitor.h"

#include "../DosFiles.h"

namespace {

struct CopyMonitor {
    PCOPYMONITOR monitor = nullptr;
    PVOID context = nullptr;
};

thread_local CopyMonitor threadMonitor;

}  // namespace

APIRET DosSetCopyMonitor(PCOPYMONITOR monitor, PVOID context)
{
    threadMonitor = {monitor, monitor ? context : nullptr};
    return NO_ERROR;
}

namespace dos {

bool copyMayGoOn(ULONGLONG bytesDone)
{
    return !threadMonitor.monitor || threadMonitor.monitor(bytesDone, threadMonitor.context) != FALSE;
}

}  // namespace dos
