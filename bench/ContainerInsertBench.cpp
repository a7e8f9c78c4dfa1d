// 100,000 rows inserted into a container from a worker thread, one
// CM_ALLOCRECORD and one CM_INSERTRECORD each, as a compare run inserts
// them, then one CM_INVALIDATEDETAILFIELDINFO; printed as rows per second
// and microseconds per cross-thread send.
//   container_bench [rows]
#include "platform/Platform.h"
#include "view/ContainerOperations.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A MINIRECORDCORE header followed by the two fields the detail columns read at offsetof(Row,
// name) and offsetof(Row, size).
struct Row {
    MINIRECORDCORE core;
    PSZ name;
    ULONG size;
};

using Clock = std::chrono::steady_clock;

HWND client = 0, view = 0;
int rowCount = 100000;
// The worker writes these, and main reads them only after its message loop ends, which happens
// once the worker posts WM_QUIT.
double insertSeconds = 0, refreshSeconds = 0, echoSeconds = 0;
// Filled before the worker starts and never resized afterwards, so each row's name pointer stays
// valid while the view shows it.
std::vector<std::string> names;

MRESULT benchClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Returns mp1 unchanged, so the echo loop times a cross-thread round trip with no work on the
    // receiving side.
    if (msg == WM_USER) return mp1;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void insertRows(ULONG)
{
    // The worker needs its own message queue before it can send messages to windows owned by the
    // main thread.
    WinCreateMsgQueue(WinInitialize(0), 0);
    auto start = Clock::now();
    for (int i = 0; i < rowCount; ++i) {
        auto* row = static_cast<Row*>(
            WinSendMsg(view, CM_ALLOCRECORD, MPFROMLONG(sizeof(Row) - sizeof(MINIRECORDCORE)), MPFROMLONG(1)));
        row->name = names[static_cast<size_t>(i)].data();
        row->size = static_cast<ULONG>(i);
        // Inserts one record at the end of the top level without redrawing it, which leaves all
        // drawing to the single invalidate below.
        RECORDINSERT insert{sizeof(RECORDINSERT), reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, 1};
        if (!WinSendMsg(view, CM_INSERTRECORD, row, &insert)) std::fprintf(stderr, "insertion refused\n");
    }
    auto inserted = Clock::now();
    WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    auto refreshed = Clock::now();
    // The bare cost of a send that does nothing.
    for (int i = 0; i < rowCount; ++i) WinSendMsg(client, WM_USER, MPFROMLONG(static_cast<ULONG>(i)), nullptr);
    auto echoed = Clock::now();
    insertSeconds = std::chrono::duration<double>(inserted - start).count();
    refreshSeconds = std::chrono::duration<double>(refreshed - inserted).count();
    echoSeconds = std::chrono::duration<double>(echoed - refreshed).count();
    WinPostMsg(client, WM_QUIT, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) rowCount = std::atoi(argv[1]);
    // An overwrite argument of 0 keeps any platform the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (int i = 0; i < rowCount; ++i) names.push_back("file" + std::to_string(i) + ".dat");

    HAB hab = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "BenchClient", benchClientProc, 0, 4);
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SHELLPOSITION;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "BenchClient", "Bench", 0, 0, 256, &client);
    view = WinCreateWindow(client, WC_CONTAINER, nullptr, CCS_MULTIPLESEL | CCS_MINIRECORDCORE | WS_VISIBLE, 0, 0, 800,
                           500, client, HWND_TOP, 257, nullptr, nullptr);
    CNRINFO info{};
    info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
    WinSendMsg(view, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
    cnrAddColumn(view, "File", CFA_CENTER, CFA_STRING | CFA_LEFT, offsetof(Row, name));
    cnrAddColumn(view, "Size", CFA_CENTER, CFA_ULONG | CFA_RIGHT, offsetof(Row, size));

    // The view and both columns already exist, so the worker can start sending at once.
    DosCreateThread(nullptr, insertRows, 0, 0, 2048000);
    QMSG message;
    while (WinGetMsg(hab, &message, 0, 0, 0)) WinDispatchMsg(hab, &message);

    // Two sends per row, one to allocate and one to insert; for example, 100000 rows in 2 s gives
    // 50000 rows/s and 10 us per send.
    double sends = 2.0 * rowCount;
    std::printf("%d rows inserted from a worker thread (2 sends each): %.3f s, %.0f rows/s, %.2f us per send\n",
                rowCount, insertSeconds, rowCount / insertSeconds, insertSeconds * 1e6 / sends);
    std::printf("refresh of the view (CM_INVALIDATEDETAILFIELDINFO): %.3f s\n", refreshSeconds);
    std::printf("bare cross-thread send: %.2f us\n", echoSeconds * 1e6 / rowCount);
    std::printf("insertion plus refresh: %.3f s (goal: under 1 s)\n", insertSeconds + refreshSeconds);
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(queue);
    WinTerminate(hab);
    return 0;
}
