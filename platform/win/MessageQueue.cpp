// Anchor blocks, message queues, posting and sending, and the loops of the
// UI thread. Posted messages wait in the UI thread's queue; a send from
// another thread is handed to the UI thread, which serves it in whichever
// loop it runs (the main loop, a dialog's, a message box's, a semaphore
// wait), while the sender waits for the result.
#include "../DosThreads.h"
#include "../dos/UiWaitHooks.h"
#include "Presentation.h"
#include "Resources.h"
#include "TestHooks.h"
#include "WindowRecord.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace win {

namespace {

// A send waiting for the UI thread: a message for a window, or any call.
struct PendingCall {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    const std::function<MRESULT()>* call = nullptr;
    MRESULT result = nullptr;
    std::atomic<int> done{0};
};

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The queues are held for a few instructions at a time by two threads on
// two cores: spinning costs less than putting either thread to sleep. A
// holder that lost its core is waited for by yielding.
class SpinLock {
public:
    void lock()
    {
        for (int spins = 0; flag_.test_and_set(std::memory_order_acquire);)
            while (flag_.test(std::memory_order_relaxed))
                if (++spins < 1000)
                    relax();
                else
                    std::this_thread::yield();
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

std::atomic<bool> uiThreadSet{false};
std::thread::id uiThreadId;
std::atomic<bool> loopEnded{false};

SpinLock queueMutex;
std::deque<QMSG> posted;
std::deque<PendingCall*> sends;
std::atomic<int> sendsWaiting{0};
std::atomic<int> postsWaiting{0};
// Set while the UI thread sleeps in Qt's event wait: only then does a new
// message need to wake it.
std::atomic<bool> uiSleeping{false};

std::atomic<HMQ> nextQueue{1};
thread_local HMQ threadQueue = 0;

using Clock = std::chrono::steady_clock;

// Sends come in bursts (a compare run inserts row after row), so a short
// spin on both sides saves two thread wake-ups per message. It pays only
// when the other thread can run meanwhile: a thread allowed on one core
// alone never spins, as the thread it waits for could not run until the
// spin ended.
constexpr auto SPIN = std::chrono::microseconds(60);

bool spinningPays()
{
    thread_local const bool pays = [] {
        cpu_set_t allowed;
        return sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) > 1;
    }();
    return pays;
}

// Gives the waiting sender its result and wakes it.
void answer(PendingCall& call, MRESULT result)
{
    call.result = result;
    call.done.store(1, std::memory_order_release);
    call.done.notify_one();
}

void answerEverySendWithZero()
{
    std::lock_guard<SpinLock> lock(queueMutex);
    while (!sends.empty()) {
        PendingCall* call = sends.front();
        sends.pop_front();
        sendsWaiting.fetch_sub(1, std::memory_order_relaxed);
        answer(*call, nullptr);
    }
}

bool popPosted(QMSG& message)
{
    if (postsWaiting.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<SpinLock> lock(queueMutex);
    if (posted.empty()) return false;
    message = posted.front();
    posted.pop_front();
    postsWaiting.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void requeueFront(const QMSG& message)
{
    std::lock_guard<SpinLock> lock(queueMutex);
    posted.push_front(message);
    postsWaiting.fetch_add(1, std::memory_order_release);
}

// Wakes the UI thread when it sleeps; the message was queued before.
void wakeUi()
{
    if (uiSleeping.load(std::memory_order_seq_cst)) present::wakeUp();
}

// Sleeps in Qt's event wait, at most `milliseconds` when not negative,
// unless a message came in meanwhile.
void waitForEvents(int milliseconds = -1)
{
    uiSleeping.store(true, std::memory_order_seq_cst);
    if (sendsWaiting.load(std::memory_order_seq_cst) != 0 || postsWaiting.load(std::memory_order_seq_cst) != 0)
        present::processEvents(false);
    else if (milliseconds < 0)
        present::processEvents(true);
    else
        present::processEventsFor(milliseconds);
    uiSleeping.store(false, std::memory_order_seq_cst);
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
            waitForEvents();
            continue;
        }
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (elapsed >= timeout) {
            *result = ERROR_TIMEOUT;
            break;
        }
        waitForEvents(static_cast<int>(timeout - elapsed));
    }
    present::blockInput(false);
    return true;
}

}  // namespace

bool isUiThread() { return uiThreadSet.load(std::memory_order_acquire) && std::this_thread::get_id() == uiThreadId; }
bool hasUiThread() { return uiThreadSet.load(std::memory_order_acquire); }

namespace {

MRESULT handToUiThread(PendingCall& pending)
{
    if (!hasUiThread() || loopEnded) return nullptr;
    {
        std::lock_guard<SpinLock> lock(queueMutex);
        if (loopEnded) return nullptr;
        sends.push_back(&pending);
        sendsWaiting.fetch_add(1, std::memory_order_seq_cst);
    }
    wakeUi();
    auto start = Clock::now();
    const bool spin = spinningPays();
    for (int i = 0; !pending.done.load(std::memory_order_acquire); ++i) {
        if (!spin || ((i & 63) == 0 && Clock::now() - start > SPIN)) {
            pending.done.wait(0, std::memory_order_acquire);
            break;
        }
        relax();
    }
    return pending.result;
}

}  // namespace

MRESULT callOnUiThread(const std::function<MRESULT()>& call)
{
    if (isUiThread()) return call();
    PendingCall pending;
    pending.call = &call;
    return handToUiThread(pending);
}

MRESULT sendFromOtherThread(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    PendingCall pending;
    pending.hwnd = hwnd;
    pending.msg = msg;
    pending.mp1 = mp1;
    pending.mp2 = mp2;
    return handToUiThread(pending);
}

namespace {

// The next send waiting for the UI thread, or null.
PendingCall* takeSend()
{
    if (sendsWaiting.load(std::memory_order_acquire) <= 0) return nullptr;
    std::lock_guard<SpinLock> lock(queueMutex);
    if (sends.empty()) return nullptr;
    PendingCall* call = sends.front();
    sends.pop_front();
    sendsWaiting.fetch_sub(1, std::memory_order_relaxed);
    return call;
}

// Waits a moment for the next send of a burst before going back to sleep:
// whether one came.
bool nextSendComes()
{
    auto start = Clock::now();
    for (int i = 0;; ++i) {
        if (sendsWaiting.load(std::memory_order_acquire) > 0) return true;
        if ((i & 63) == 0 && Clock::now() - start > SPIN) return false;
        relax();
    }
}

// The call run here or the message sent to its window; 0 once the loop has ended.
MRESULT serve(const PendingCall& call)
{
    if (loopEnded) return nullptr;
    if (call.call) return (*call.call)();
    return sendOnUi(call.hwnd, call.msg, call.mp1, call.mp2);
}

}  // namespace

void serveSends()
{
    bool served = false;
    for (;;) {
        PendingCall* call = takeSend();
        if (!call) {
            if (served && spinningPays() && nextSendComes()) continue;
            return;
        }
        served = true;
        answer(*call, serve(*call));
    }
}

bool postToUi(const QMSG& message)
{
    {
        std::lock_guard<SpinLock> lock(queueMutex);
        posted.push_back(message);
        postsWaiting.fetch_add(1, std::memory_order_seq_cst);
    }
    wakeUi();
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
        waitForEvents();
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
            waitForEvents(waitMilliseconds);
            return false;
        }
        sendOnUi(message.hwnd, message.msg, message.mp1, message.mp2);
        return true;
    }
    waitForEvents(waitMilliseconds);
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
    return sendFromOtherThread(hwnd, msg, mp1, mp2);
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
        waitForEvents();
    }
}

MRESULT WinDispatchMsg(HAB /*hab*/, PQMSG pqmsg)
{
    if (!isUiThread()) return nullptr;
    return sendOnUi(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}
