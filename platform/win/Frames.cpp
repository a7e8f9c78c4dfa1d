// Frame windows with their client, title, icon and accelerator table, and
// the keys and closing requests of top-level windows.
#include "../WinControls.h"
#include "../WinHelp.h"
#include "../WinResources.h"
#include "Input.h"
#include "Presentation.h"
#include "Resources.h"
#include "WindowRecord.h"

#include <algorithm>

namespace win {

namespace {

// Window id given to the client window that WinCreateStdWindow makes inside a frame.
constexpr ULONG FID_CLIENT = 0x8008;

MRESULT frameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // WM_CLOSE on a frame that has a client goes to the client, and the client's answer is
    // returned. A frame without a client, and every other message, takes the default.
    if (msg == WM_CLOSE) {
        // Closing a frame asks its client, whose default posts WM_QUIT.
        WindowRecord* record = findWindow(hwnd);
        if (record && record->client) return WinSendMsg(record->client, WM_CLOSE, mp1, mp2);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Walks up the parent chain from hwnd, hwnd itself included, to the nearest frame. Returns 0 when
// no window on the chain is a frame.
HWND frameOf(HWND hwnd)
{
    for (WindowRecord* record = findWindow(hwnd); record; record = findWindow(record->parent))
        if (record->kind == Kind::Frame) return record->hwnd;
    return 0;
}

}  // namespace

void registerFrameClass() { registerBuiltInClass(WC_FRAME, frameWndProc, Kind::Frame); }

// Posts the command of the first matching table entry to the client as WM_COMMAND from
// CMDSRC_ACCELERATOR. The entry's kind (virtual key or character) and key must match, and Control
// and Alt must agree exactly. Shift is only checked when the entry asks for it, so an F5 entry
// without AF_SHIFT also fires on Shift+F5.
bool translateAccelerator(HWND frame, USHORT key, bool virtualKey, bool control, bool alt, bool shift)
{
    WindowRecord* record = findWindow(frame);
    // A frame without a table or without a client has no commands to post and nowhere to post
    // them.
    if (!record || !record->accelTable || !record->client) return false;
    const AcceleratorTable* table = findAccelTable(record->accelTable);
    if (!table) return false;
    const USHORT kind = virtualKey ? AF_VIRTUALKEY : AF_CHAR;
    for (const ACCEL& entry : table->entries) {
        if (!(entry.fs & kind) || entry.key != key) continue;
        if (bool(entry.fs & AF_CONTROL) != control || bool(entry.fs & AF_ALT) != alt) continue;
        if ((entry.fs & AF_SHIFT) && !shift) continue;
        WinPostMsg(record->client, WM_COMMAND, MPFROMSHORT(entry.cmd), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return true;
    }
    return false;
}

bool dialogKeyPressed(HWND dialog, HWND focus, input::Key key);

}  // namespace win

using namespace win;

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG styleClient, HMODULE /*hmod*/, ULONG idResources,
                        PHWND phwndClient)
{
    return onUiThread<HWND>([&]() -> HWND {
        ULONG flags = pflCreateFlags ? *pflCreateFlags : 0;
        LONG cx = 0, cy = 0, x = 0, y = 0;
        // The frame is three quarters of the screen each way, capped at 1100 by 760, and centred.
        // On a 1920 by 1080 screen, 1440 is capped to 1100 and 810 to 760, which places the frame
        // at 410, 160. Without this flag the frame starts at zero size at the origin.
        if (flags & FCF_SHELLPOSITION) {
            // The shell's place for a new window: most of the screen, centred.
            cx = std::min(present::screenWidth() * 3 / 4, 1100);
            cy = std::min(present::screenHeight() * 3 / 4, 760);
            x = (present::screenWidth() - cx) / 2;
            y = (present::screenHeight() - cy) / 2;
        }
        // The frame is created hidden so that its accelerators, icon and client are set before it
        // appears. It is shown at the end only if WS_VISIBLE was asked for.
        HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, flStyle & ~WS_VISIBLE, x, y, cx, cy, 0,
                                     HWND_TOP, idResources, nullptr, nullptr);
        WindowRecord* record = findWindow(frame);
        if (!record) return 0;
        if (flags & FCF_ACCELTABLE) record->accelTable = idResources;
        if (flags & FCF_ICON) {
            record->icon = idResources;
            present::setWindowIcon(*record, iconPath(idResources));
        }
        HWND client = 0;
        if (pszClientClass) {
            client = WinCreateWindow(frame, pszClientClass, nullptr, styleClient | WS_VISIBLE, 0, 0, cx, cy, frame,
                                     HWND_TOP, FID_CLIENT, nullptr, nullptr);
            // If the client cannot be made, the frame is destroyed as well, so the caller gets 0
            // rather than a frame with no client.
            if (!client) {
                WinDestroyWindow(frame);
                return 0;
            }
            // The frame is looked up again after the client's creation has run, and the client
            // handle is stored only if the frame still exists.
            if (WindowRecord* alive = findWindow(frame)) alive->client = client;
            // The client learns its size as the frame takes its place.
            WinSendMsg(client, WM_SIZE, MPFROM2SHORT(0, 0),
                       MPFROM2SHORT(static_cast<USHORT>(cx), static_cast<USHORT>(cy)));
        }
        if (phwndClient) *phwndClient = client;
        if (flStyle & WS_VISIBLE) WinShowWindow(frame, TRUE);
        return frame;
    });
}

namespace win::input {

// A dialog asked to close is cancelled by posting DID_CANCEL through the queue. Any other window
// is sent WM_CLOSE at once, which a frame passes on to its client.
void closeRequested(HWND window)
{
    WindowRecord* record = findWindow(window);
    if (!record) return;
    if (record->kind == Kind::Dialog)
        WinPostMsg(window, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    else
        WinSendMsg(window, WM_CLOSE, nullptr, nullptr);
}

void resized(HWND window, LONG cx, LONG cy) { windowResized(window, cx, cy); }

void mouseMoved(HWND window) { WinSendMsg(window, WM_MOUSEMOVE, nullptr, nullptr); }

// Dialogs handle their own keys. For other windows the nearest frame is used: F1 sends WM_HELP to
// its client when a help instance is associated, F5 and Escape are tried as virtual-key
// accelerators, and Control or Alt with a character is tried as a character accelerator. Returns
// whether the key was used.
bool keyPressed(HWND topLevel, HWND focus, Key key, USHORT character, bool control, bool alt, bool shift)
{
    WindowRecord* record = findWindow(topLevel);
    if (!record) return false;
    if (record->kind == Kind::Dialog) return dialogKeyPressed(topLevel, focus, key);
    HWND frame = frameOf(topLevel);
    if (!frame) return false;
    if (key == Key::F1) {
        WindowRecord* frameRecord = findWindow(frame);
        if (frameRecord && frameRecord->client && frameRecord->helpInstance) {
            WinSendMsg(frameRecord->client, WM_HELP, nullptr, nullptr);
            return true;
        }
        return false;
    }
    if (key == Key::F5) return translateAccelerator(frame, VK_F5, true, control, alt, shift);
    if (key == Key::Escape) return translateAccelerator(frame, VK_ESC, true, control, alt, shift);
    if ((control || alt) && character) return translateAccelerator(frame, character, false, control, alt, shift);
    return false;
}

}  // namespace win::input
