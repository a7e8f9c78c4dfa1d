// Anchor blocks, message queues, posting and sending, and the loops of the
// UI thread. Posted messages wait in the UI thread's queue; a send from
// another thread is handed to the UI thread, which serves it in whichever
// loop it runs (the main loop, a dialog's, a message box's, a semaphore
// wait), while the sender waits for the result.
#include "../DosThreads.h"
#include "../qt/Presentation.h"
#include "../dos/UiWaitHooks.h"
#include "Resources.h"
#include "TestHooks.h"
#include "WindowRecord.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace win {

namespace {

struct PendingCall {
    const std::function<MRESULT()>* call;
    MRESULT result = nullptr;
    std::atomic<int> done{0};
};

std::atomic<bool> uiThreadSet{false};
std::thread::id uiThreadId;
std::atomic<bool> loopEnded{false};

std::mutex queueMutex;
std::deque<QMSG> posted;
std::deque<PendingCall*> sends;
std::atomic<int> sendsWaiting{0};

std::atomic<HMQ> nextQueue{1};
thread_local HMQ threadQueue = 0;

using Clock = std::chrono::steady_clock;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Sends come in bursts (a compare run inserts row after row), so a short
// spin on both sides saves two thread wake-ups per message.
constexpr auto SPIN = std::chrono::microseconds(60);

void answerEverySendWithZero()
{
    std::lock_guard<std::mutex> lock(queueMutex);
    while (!sends.empty()) {
        PendingCall* call = sends.front();
        sends.pop_front();
        sendsWaiting.fetch_sub(1, std::memory_order_relaxed);
        call->result = nullptr;
        call->done.store(1, std::memory_order_release);
        call->done.notify_one();
    }
}

bool popPosted(QMSG& message)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    if (posted.empty()) return false;
    message = posted.front();
    posted.pop_front();
    return true;
}

void requeueFront(const QMSG& message)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    posted.push_front(message);
}

// A semaphore wait on the UI thread keeps the screen alive: it paints and
// serves other threads' sends and message boxes, while its own windows
// take no input.
bool uiSemaphoreWait(HEV hev, ULONG timeout, APIRET* result)
{
    if (!isUiThread() || loopEnded) return false;
    auto start = Clock::now();
    present::blockInput(true);
    for (;;) {
        APIRET rc = dos::tryWaitEventSem(hev);
        if (rc != ERROR_TIMEOUT) {
            *result = rc;
            break;
        }
        serveSends();
        if (timeout == SEM_INDEFINITE_WAIT) {
            present::processEvents(true);
            continue;
        }
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (elapsed >= timeout) {
            *result = ERROR_TIMEOUT;
            break;
        }
        present::processEventsFor(static_cast<int>(timeout - elapsed));
    }
    present::blockInput(false);
    return true;
}

}  // namespace

bool isUiThread() { return uiThreadSet.load(std::memory_order_acquire) && std::this_thread::get_id() == uiThreadId; }
bool hasUiThread() { return uiThreadSet.load(std::memory_order_acquire); }

MRESULT callOnUiThread(const std::function<MRESULT()>& call)
{
    if (isUiThread()) return call();
    if (!hasUiThread() || loopEnded) return nullptr;
    PendingCall pending;
    pending.call = &call;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (loopEnded) return nullptr;
        sends.push_back(&pending);
        sendsWaiting.fetch_add(1, std::memory_order_release);
    }
    present::wakeUp();
    auto start = Clock::now();
    for (int i = 0; !pending.done.load(std::memory_order_acquire); ++i) {
        if ((i & 63) == 0 && Clock::now() - start > SPIN) {
            pending.done.wait(0, std::memory_order_acquire);
            break;
        }
        relax();
    }
    return pending.result;
}

void serveSends()
{
    for (;;) {
        PendingCall* call = nullptr;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            if (!sends.empty()) {
                call = sends.front();
                sends.pop_front();
                sendsWaiting.fetch_sub(1, std::memory_order_relaxed);
            }
        }
        if (!call) {
            // Wait a moment for the next send of a burst before going back to sleep.
            auto start = Clock::now();
            bool more = false;
            for (int i = 0;; ++i) {
                if (sendsWaiting.load(std::memory_order_acquire) > 0) {
                    more = true;
                    break;
                }
                if ((i & 63) == 0 && Clock::now() - start > SPIN) break;
                relax();
            }
            if (!more) return;
            continue;
        }
        call->result = loopEnded ? nullptr : (*call->call)();
        call->done.store(1, std::memory_order_release);
        call->done.notify_one();
    }
}

bool postToUi(const QMSG& message)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        posted.push_back(message);
    }
    present::wakeUp();
    return true;
}

MRESULT sendOnUi(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WindowRecord* record = findWindow(hwnd);
    if (!record || !record->proc) return nullptr;
    return record->proc(hwnd, msg, mp1, mp2);
}

bool runModalLoop(const std::function<bool()>& done, HWND modalWindow)
{
    bool announced = false;
    while (!done()) {
        serveSends();
        QMSG message;
        if (popPosted(message)) {
            if (message.msg == WM_QUIT) {
                requeueFront(message);
                return false;
            }
            sendOnUi(message.hwnd, message.msg, message.mp1, message.mp2);
            continue;
        }
        if (!announced && modalWindow) {
            // The test desktop's responder runs once, inside the loop.
            announced = true;
            testhooks::modalLoopStarted(modalWindow);
            continue;
        }
        present::processEvents(true);
    }
    return true;
}

bool pumpOnce(int waitMilliseconds)
{
    serveSends();
    QMSG message;
    if (popPosted(message)) {
        if (message.msg == WM_QUIT) {
            requeueFront(message);
            present::processEventsFor(waitMilliseconds);
            return false;
        }
        sendOnUi(message.hwnd, message.msg, message.mp1, message.mp2);
        return true;
    }
    present::processEventsFor(waitMilliseconds);
    return false;
}

}  // namespace win

using namespace win;

HAB WinInitialize(ULONG /*flOptions*/)
{
    if (!uiThreadSet.load(std::memory_order_acquire)) {
        uiThreadId = std::this_thread::get_id();
        uiThreadSet.store(true, std::memory_order_release);
        present::startApplication();
        registerFrameClass();
        registerControlClasses();
        dos::setUiWaitHooks(uiSemaphoreWait, present::wakeUp);
    }
    return 1;
}

BOOL WinTerminate(HAB /*hab*/) { return TRUE; }

HMQ WinCreateMsgQueue(HAB /*hab*/, LONG /*cmsg*/)
{
    if (threadQueue == 0) threadQueue = nextQueue++;
    return threadQueue;
}

BOOL WinDestroyMsgQueue(HMQ hmq)
{
    if (hmq == 0 || hmq != threadQueue) return FALSE;
    threadQueue = 0;
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND /*hwnd*/) { return 1; }

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (isUiThread()) return sendOnUi(hwnd, msg, mp1, mp2);
    if (!isLiveWindow(hwnd)) return nullptr;
    return callOnUiThread([=]() { return sendOnUi(hwnd, msg, mp1, mp2); });
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (!hasUiThread() || !isLiveWindow(hwnd)) return FALSE;
    QMSG message{hwnd, msg, mp1, mp2, 0, {0, 0}, 0};
    return postToUi(message) ? TRUE : FALSE;
}

BOOL WinGetMsg(HAB /*hab*/, PQMSG pqmsg, HWND /*hwndFilter*/, ULONG /*msgFirst*/, ULONG /*msgLast*/)
{
    if (!isUiThread() || loopEnded) return FALSE;
    for (;;) {
        serveSends();
        if (popPosted(*pqmsg)) {
            if (pqmsg->msg != WM_QUIT) return TRUE;
            loopEnded = true;
            answerEverySendWithZero();
            testhooks::messageLoopEnded();
            return FALSE;
        }
        present::processEvents(true);
    }
}

MRESULT WinDispatchMsg(HAB /*hab*/, PQMSG pqmsg)
{
    if (!isUiThread()) return nullptr;
    return sendOnUi(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}
