#include "../DosThreads.h"

#include <mutex>

namespace {

std::recursive_mutex& criticalSection()
{
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

// Every thread that enters waits for the holder to leave. The program only
// brackets short end-of-run steps with it, so no thread is held for long.
static thread_local ULONG depth = 0;

APIRET DosEnterCritSec()
{
    criticalSection().lock();
    ++depth;
    return NO_ERROR;
}

APIRET DosExitCritSec()
{
    if (depth == 0) return ERROR_CRITSEC_UNDERFLOW;  // this thread holds nothing to leave
    --depth;
    criticalSection().unlock();
    return NO_ERROR;
}
