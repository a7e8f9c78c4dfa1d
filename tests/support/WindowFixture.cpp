/*
 * Records every message a "Recorder" window gets in one list kept under a mutex, with whether it
 * came on the thread that ran SetUp, and copies what mp2 points at for emphasis, row-menu and
 * draw-item notices while the pointer still holds. SetUp must run first: it marks the UI thread,
 * starts the scripted desktop, registers the class and empties the record. createFrame makes
 * Recorder frames and remembers them for TearDown, and received filters the shared record by
 * message number.
 */
#include "WindowFixture.h"

#include <thread>

namespace {

// Guards messages, because recorderProc can run off the test's thread, which is why onUiThread is
// recorded.
std::mutex receivedMutex;
std::vector<RecordedMessage> messages;
// Set by SetUp and compared with the handling thread for every recorded message.
std::thread::id uiThread;
// The frames createFrame made, destroyed when the test ends as the program
// destroys its windows: whatever their children keep goes with them.
std::vector<HWND> framesMade;

MRESULT recorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The four copied structures start value-initialized and are filled only for the messages
    // below.
    RecordedMessage seen{hwnd, msg, mp1, mp2, std::this_thread::get_id() == uiThread, {}, {}, {}, {}};
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == CN_EMPHASIS && mp2)
        seen.emphasis = *static_cast<NOTIFYRECORDEMPHASIS*>(mp2);
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == CN_ROWMENU && mp2)
        seen.rowMenu = *static_cast<CNRROWMENUINFO*>(mp2);
    if (msg == WM_DRAWITEM && mp2) {
        seen.ownerItem = *static_cast<OWNERITEM*>(mp2);
        // The owner item's hItem is read as a pointer to the container's draw information and
        // copied; a null hItem leaves drawItem zeroed.
        if (seen.ownerItem.hItem) seen.drawItem = *reinterpret_cast<CNRDRAWITEMINFO*>(seen.ownerItem.hItem);
    }
    {
        std::lock_guard<std::mutex> lock(receivedMutex);
        messages.push_back(seen);
    }
    // mp1 of 41 is answered with 42.
    if (msg == WindowTest::WM_ECHO) return MRFROMLONG(LONGFROMMP(mp1) + 1);
    if (msg == WM_DRAWITEM) return MRFROMLONG(WindowTest::drawItemAnswer ? TRUE : FALSE);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

std::atomic<bool> WindowTest::drawItemAnswer{false};

void WindowTest::SetUp()
{
    uiThread = std::this_thread::get_id();
    desktop::start();
    WinRegisterClass(1, "Recorder", recorderProc, CS_SIZEREDRAW, 4);
    clearReceived();
}

void WindowTest::TearDown()
{
    // Pending messages are handled while the frames still exist, and again after their destruction
    // so none reach the next test.
    desktop::pumpPending();
    for (HWND frame : framesMade) WinDestroyWindow(frame);  // FALSE for one the test destroyed
    framesMade.clear();
    desktop::pumpPending();
}

HWND WindowTest::createFrame(HWND* client, ULONG flags)
{
    ULONG createFlags = flags;
    // A copy of the flags goes in, since the call takes them by pointer.
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &createFlags, "Recorder", "Test frame", 0, 0, 256,
                                    client);
    framesMade.push_back(frame);
    // Creation messages are handled before the test reads the record.
    desktop::pumpPending();
    return frame;
}

std::vector<RecordedMessage> WindowTest::received(ULONG msg)
{
    std::lock_guard<std::mutex> lock(receivedMutex);
    std::vector<RecordedMessage> matching;
    for (const RecordedMessage& m : messages)
        if (m.msg == msg) matching.push_back(m);
    return matching;
}

void WindowTest::clearReceived()
{
    std::lock_guard<std::mutex> lock(receivedMutex);
    messages.clear();
}
