/*
 * Starts each thread detached, running the caller's function with its one argument. Hands out
 * thread ids from a counter, ends either the calling thread or the whole process, and answers the
 * hard-error switch with success.
 */
#include "../DosThreads.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

struct ThreadStart {
    PFNTHREAD function;
    ULONG argument;
};

// Ids are counted from 2, one per thread started; they are not pthread ids.
std::atomic<TID> nextThreadId{2};

void* runThread(void* data)
{
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(data));
    PFNTHREAD function = start->function;
    ULONG argument = start->argument;
    // Freed before the call, since the function may end its thread through DosExit and never
    // return here.
    start.reset();
    function(argument);
    return nullptr;
}

}  // namespace

APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG /*flag*/, ULONG cbStack)
{
    if (!pfn) return ERROR_INVALID_PARAMETER;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return ERROR_NOT_ENOUGH_MEMORY;
    // A smaller request is raised to 1 MiB: cbStack 8192 gives 1048576.
    size_t stack = std::max<size_t>(cbStack, 1024 * 1024);
    pthread_attr_setstacksize(&attributes, stack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* start = new ThreadStart{pfn, param};
    pthread_t thread;
    int rc = pthread_create(&thread, &attributes, runThread, start);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        delete start;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (ptid) *ptid = nextThreadId++;
    return NO_ERROR;
}

void DosExit(ULONG action, ULONG result)
{
    if (action == EXIT_PROCESS) {
        // _exit skips stdio's own flush at exit, so buffered output is written here first.
        std::fflush(nullptr);
        _exit(static_cast<int>(result));
    }
    pthread_exit(nullptr);
}

APIRET DosError(ULONG /*error*/)
{
    // Hard errors reach the program as return codes on this platform; there
    // are no system pop-ups to switch.
    return NO_ERROR;
}
