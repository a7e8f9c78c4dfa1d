#include "FunctionPopups.h"

#include "operations/FileCommands.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "view/ContainerOperations.h"

#include <algorithm>

namespace {

constexpr ULONG PLACE_BUTTON = SWP_SIZE | SWP_MOVE | SWP_SHOW;

// The top of the client, in its own coordinates: the pop-ups hang from it.
LONG clientTop()
{
    RECTL rect{};
    WinQueryWindowRect(appState.hwndClient, &rect);
    return rect.yTop;
}

// One button of the stack: the width of the pop-up and one button high, at y.
void placeButton(HWND popup, ULONG id, LONG y)
{
    WinSetWindowPos(WinWindowFromID(popup, id), HWND_TOP, 0, y, appState.columnWidth, appState.buttonHeight,
                    PLACE_BUTTON);
}

// A row's pop-up: its top left corner at the pointer, or its bottom left
// when it does not fit below it, and within the client either way.
void placeAtPointer(HWND popup, const POINTL& at, LONG height)
{
    RECTL client{};
    WinQueryWindowRect(appState.hwndClient, &client);
    const LONG width = appState.columnWidth;
    LONG y = at.y - height >= 0 ? at.y - height : at.y;
    y = std::max<LONG>(0, std::min(y, client.yTop - height));
    const LONG x = std::max<LONG>(0, std::min(at.x, client.xRight - width));
    WinSetWindowPos(popup, HWND_TOP, x, y, width, height, SWP_SIZE | SWP_MOVE);
}

}  // namespace

MRESULT mainFunctionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        appState.hwndPopup = hwnd;
        const LONG c = appState.columnWidth, b = appState.buttonHeight;
        WinSetWindowPos(hwnd, HWND_TOP, c, clientTop() - 8 * b, c, 7 * b, SWP_SIZE | SWP_MOVE);
        placeButton(hwnd, CMD_SELECT, 6 * b);
        placeButton(hwnd, CMD_COMPARE, 5 * b);
        placeButton(hwnd, CMD_COMPARE_CONTENTS, 4 * b);
        placeButton(hwnd, CMD_CONFIGURE, 3 * b);
        placeButton(hwnd, CMD_HELP, 2 * b);
        placeButton(hwnd, CMD_ABOUT, b);
        placeButton(hwnd, DID_CANCEL, 0);
        if (!cnrNextSelected(appState.hwndContainer, nullptr))
            WinEnableWindow(WinWindowFromID(hwnd, CMD_COMPARE), FALSE);
        WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOW);
        return MRFROMLONG(FALSE);
    }
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_CANCEL) {
            WinDismissDlg(hwnd, FALSE);
        } else {
            // The button's id is its command.
            WinPostMsg(appState.hwndClient, WM_COMMAND, mp1, mp2);
            WinDismissDlg(hwnd, TRUE);
        }
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT fileFunctionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        appState.hwndPopup = hwnd;
        const LONG c = appState.columnWidth, b = appState.buttonHeight;
        const LONG x = appState.currentCommand == CMD_SOURCE_FUNCTIONS ? 0 : 2 * c;
        // The side's file commands top down, above Cancel, hanging from the
        // top of the client one button down, or from the pointer.
        LONG buttons = 0;
        for (const FileCommand& command : fileCommands()) buttons += command.side == Side::Source && command.button;
        const LONG height = (buttons + 1) * b;
        if (const auto* at = static_cast<const POINTL*>(PVOIDFROMMP(mp2)))
            placeAtPointer(hwnd, *at, height);
        else
            WinSetWindowPos(hwnd, HWND_TOP, x, clientTop() - (buttons + 2) * b, c, height, SWP_SIZE | SWP_MOVE);
        LONG y = buttons * b;
        for (const FileCommand& command : fileCommands()) {
            if (command.side != Side::Source || !command.button) continue;
            placeButton(hwnd, command.button, y);
            y -= b;
        }
        placeButton(hwnd, DID_CANCEL, 0);
        WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOW);
        return MRFROMLONG(FALSE);
    }
    case WM_COMMAND: {
        const USHORT id = SHORT1FROMMP(mp1);
        if (id == DID_CANCEL) {
            WinDismissDlg(hwnd, FALSE);
            return nullptr;
        }
        const Side side = appState.currentCommand == CMD_SOURCE_FUNCTIONS ? Side::Source : Side::Target;
        if (const FileCommand* command = fileCommandOfButton(id, side)) {
            WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(command->id), nullptr);
            WinDismissDlg(hwnd, TRUE);
        }
        return nullptr;
    }
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
