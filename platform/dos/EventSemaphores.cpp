/*
 * Implements event semaphores as a process-wide table from handles to shared EventSem objects,
 * guarded by tableMutex. Each semaphore has its own mutex and condition variable. Posting raises
 * the count and wakes waiters, resetting sets it to zero, and waiting blocks until the count is
 * above zero without lowering it. An installed UI wait hook may take over a wait entirely, and the
 * post hook runs after every post.
 */
#include "../DosThreads.h"
#include "UiWaitHooks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct EventSem {
    std::mutex mutex;
    std::condition_variable posted;
    ULONG postCount = 0;
};

std::mutex tableMutex;
// Lookups return a shared_ptr, so a semaphore closed while another thread holds it stays alive
// until that thread is done with it.
std::map<HEV, std::shared_ptr<EventSem>> semaphores;
// Handles start at 1 and count upward, so 0 never names a semaphore.
HEV nextHandle = 1;

std::atomic<dos::UiWaitHook> uiWaitHook{nullptr};
std::atomic<dos::PostHook> postHook{nullptr};

std::shared_ptr<EventSem> find(HEV hev)
{
    std::lock_guard<std::mutex> lock(tableMutex);
    auto found = semaphores.find(hev);
    return found == semaphores.end() ? nullptr : found->second;
}

}  // namespace

APIRET DosCreateEventSem(PCSZ /*pszName*/, PHEV phev, ULONG /*flAttr*/, BOOL32 fState)
{
    if (!phev) return ERROR_INVALID_PARAMETER;
    auto sem = std::make_shared<EventSem>();
    sem->postCount = fState ? 1 : 0;
    std::lock_guard<std::mutex> lock(tableMutex);
    HEV handle = nextHandle++;
    semaphores[handle] = std::move(sem);
    *phev = handle;
    return NO_ERROR;
}

APIRET DosCloseEventSem(HEV hev)
{
    std::lock_guard<std::mutex> lock(tableMutex);
    return semaphores.erase(hev) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosPostEventSem(HEV hev)
{
    std::shared_ptr<EventSem> sem = find(hev);
    if (!sem) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(sem->mutex);
    bool wasPosted = sem->postCount > 0;
    ++sem->postCount;
    sem->posted.notify_all();
    // The hook runs while this semaphore's mutex is still held.
    if (dos::PostHook wake = postHook.load()) wake();  // a waiting UI thread looks again
    // The count still rises on a repeated post: two posts leave it at 2, and the second post
    // returns ERROR_ALREADY_POSTED.
    return wasPosted ? ERROR_ALREADY_POSTED : NO_ERROR;
}

APIRET DosResetEventSem(HEV hev, PULONG pulPostCt)
{
    std::shared_ptr<EventSem> sem = find(hev);
    if (!sem) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(sem->mutex);
    ULONG count = sem->postCount;
    sem->postCount = 0;
    if (pulPostCt) *pulPostCt = count;
    // The old count is reported even when it was 0, which returns ERROR_ALREADY_RESET.
    return count == 0 ? ERROR_ALREADY_RESET : NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout)
{
    APIRET hooked;
    // When the hook returns true, it has handled the wait and its result in `hooked` is returned
    // as is.
    if (dos::UiWaitHook wait = uiWaitHook.load(); wait && wait(hev, ulTimeout, &hooked)) return hooked;
    std::shared_ptr<EventSem> sem = find(hev);
    if (!sem) return ERROR_INVALID_HANDLE;
    std::unique_lock<std::mutex> lock(sem->mutex);
    // The predicate protects against spurious wakeups, and the count is left as it is for other
    // waiters.
    auto isPosted = [&] { return sem->postCount > 0; };
    if (ulTimeout == SEM_INDEFINITE_WAIT) {
        sem->posted.wait(lock, isPosted);
        return NO_ERROR;
    }
    // A timeout of 0 only checks the current state.
    return sem->posted.wait_for(lock, std::chrono::milliseconds(ulTimeout), isPosted) ? NO_ERROR
                                                                                       : ERROR_TIMEOUT;
}

namespace dos {

void setUiWaitHooks(UiWaitHook wait, PostHook post)
{
    uiWaitHook = wait;
    postHook = post;
}

APIRET tryWaitEventSem(HEV hev)
{
    std::shared_ptr<EventSem> sem = find(hev);
    if (!sem) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(sem->mutex);
    // Checks the state without blocking and without going through the UI wait hook.
    return sem->postCount > 0 ? NO_ERROR : ERROR_TIMEOUT;
}

}  // namespace dos
