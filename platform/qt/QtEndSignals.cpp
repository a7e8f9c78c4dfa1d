// SIGTERM, SIGINT and SIGHUP as requests to close a window (the protocol is
// in PlatformSignals.h). The handler runs on whatever thread the signal hits
// and may interrupt anything, so it only writes one byte into a non-blocking
// pipe and keeps errno as it was. The read end is watched by a socket
// notifier of the UI thread's event dispatcher, which every loop and
// semaphore wait of the UI thread runs; it empties the pipe and posts
// WM_CLOSE to the watched window. A full pipe drops the byte: a request is
// already waiting then.
#include "../PlatformSignals.h"

#include "../WinWindows.h"
#include "../win/WindowRecord.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace {

constexpr int END_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// Written once, before any handler is installed; read by the handler.
int pipeWrite = -1;
int pipeRead = -1;
QSocketNotifier* notifier = nullptr;  // UI thread only
std::atomic<HWND> watched{0};

extern "C" void endSignalCaught(int number)
{
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(number);
    ssize_t ignored = write(pipeWrite, &byte, 1);
    (void)ignored;
    errno = saved;
}

bool openPipe()
{
    if (pipeRead >= 0) return true;
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    pipeRead = ends[0];
    pipeWrite = ends[1];
    return true;
}

void pipeReadable()
{
    unsigned char bytes[64];
    bool any = false;
    for (ssize_t n; (n = read(pipeRead, bytes, sizeof bytes)) != 0;) {
        if (n > 0) {
            any = true;
            continue;
        }
        if (errno != EINTR) break;  // EAGAIN: emptied
    }
    if (any) WinPostMsg(watched.load(), WM_CLOSE, nullptr, nullptr);
}

// The signals this layer took over. One the program was started to ignore
// (nohup ignores SIGHUP, a background job of a plain shell SIGINT) stays
// ignored, then and after the end is allowed to come at once.
bool taken[std::size(END_SIGNALS)] = {};

bool setAction(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls of other threads (a copy, a directory read) carry on.
    action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
    bool set = true;
    for (size_t i = 0; i < std::size(END_SIGNALS); ++i) {
        if (handler == endSignalCaught && !taken[i]) {
            struct sigaction before {};
            if (sigaction(END_SIGNALS[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
            taken[i] = true;
        }
        if (taken[i]) set = sigaction(END_SIGNALS[i], &action, nullptr) == 0 && set;
    }
    return set;
}

}  // namespace

BOOL platformWatchEndSignals(HWND hwnd)
{
    return win::onUiThread<BOOL>([&]() -> BOOL {
        if (!openPipe()) return FALSE;
        watched = hwnd;
        if (!notifier) {
            notifier = new QSocketNotifier(pipeRead, QSocketNotifier::Read);
            QObject::connect(notifier, &QSocketNotifier::activated, [] { pipeReadable(); });
        }
        return setAction(endSignalCaught) ? TRUE : FALSE;
    });
}

void platformEndSignalsAtOnce(BOOL atOnce)
{
    if (pipeWrite < 0) return;  // never watched: the signals act as they always did
    setAction(atOnce ? SIG_DFL : endSignalCaught);
}
