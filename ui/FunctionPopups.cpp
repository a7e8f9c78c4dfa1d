#include "FunctionPopups.h"

#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "view/ContainerOperations.h"

namespace {

constexpr ULONG PLACE_BUTTON = SWP_SIZE | SWP_MOVE | SWP_SHOW;

// A button's command for the source and for the target side.
struct FileCommand {
    USHORT button;
    USHORT source;
    USHORT target;
};

constexpr FileCommand FILE_COMMANDS[] = {
    {ID_POPUP_OPEN, CMD_SOURCE_OPEN, CMD_TARGET_OPEN},
    {ID_POPUP_EDIT, CMD_SOURCE_EDIT, CMD_TARGET_EDIT},
    {ID_POPUP_MOVE, CMD_SOURCE_MOVE, CMD_TARGET_MOVE},
    {ID_POPUP_DELETE, CMD_SOURCE_DELETE, CMD_TARGET_DELETE},
    {ID_POPUP_PROTECT, CMD_SOURCE_PROTECT, CMD_TARGET_PROTECT},
    {ID_POPUP_UNPROTECT, CMD_SOURCE_UNPROTECT, CMD_TARGET_UNPROTECT},
};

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

}  // namespace

MRESULT mainFunctionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        appState.hwndPopup = hwnd;
        const LONG c = appState.columnWidth, b = appState.buttonHeight;
        WinSetWindowPos(hwnd, HWND_TOP, c, clientTop() - 7 * b, c, 6 * b, SWP_SIZE | SWP_MOVE);
        placeButton(hwnd, CMD_SELECT, 5 * b);
        placeButton(hwnd, CMD_COMPARE, 4 * b);
        placeButton(hwnd, CMD_CONFIGURE, 3 * b);
        placeButton(hwnd, CMD_HELP, 2 * b);
        placeButton(hwnd, CMD_ABOUT, b);
        placeButton(hwnd, DID_CANCEL, 0);
        if (!cnrNextSelected(appState.hwndContainer, nullptr)) WinEnableWindow(WinWindowFromID(hwnd, CMD_COMPARE), FALSE);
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
        WinSetWindowPos(hwnd, HWND_TOP, x, clientTop() - 8 * b, c, 7 * b, SWP_SIZE | SWP_MOVE);
        placeButton(hwnd, ID_POPUP_OPEN, 6 * b);
        placeButton(hwnd, ID_POPUP_EDIT, 5 * b);
        placeButton(hwnd, ID_POPUP_MOVE, 4 * b);
        placeButton(hwnd, ID_POPUP_DELETE, 3 * b);
        placeButton(hwnd, ID_POPUP_PROTECT, 2 * b);
        placeButton(hwnd, ID_POPUP_UNPROTECT, b);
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
        const bool source = appState.currentCommand == CMD_SOURCE_FUNCTIONS;
        for (const FileCommand& entry : FILE_COMMANDS) {
            if (entry.button != id) continue;
            WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(source ? entry.source : entry.target), nullptr);
            WinDismissDlg(hwnd, TRUE);
            break;
        }
        return nullptr;
    }
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
