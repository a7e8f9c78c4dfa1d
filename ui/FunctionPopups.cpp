#include "FunctionPopups.h"

#include "engine/RowFilter.h"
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

// A filter's entry says what it will do: hide its rows, or show them again.
void labelFilterButtons(HWND popup)
{
    const struct {
        USHORT command;
        const char* hide;
        const char* show;
    } entries[] = {{CMD_HIDE_EQUAL, "Hide ~equal rows", "Show ~equal rows"},
                   {CMD_HIDE_DIFFERING, "Hide ~differing rows", "Show ~differing rows"},
                   {CMD_HIDE_SOURCE_ONLY, "Hide only in so~urce", "Show only in so~urce"},
                   {CMD_HIDE_TARGET_ONLY, "Hide only in ~target", "Show only in ~target"}};
    for (const auto& e : entries)
        WinSetWindowText(WinWindowFromID(popup, e.command),
                         (appState.hiddenKinds & hiddenKindOf(e.command)) ? e.show : e.hide);
}

}  // namespace

MRESULT mainFunctionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        appState.hwndPopup = hwnd;
        const LONG c = appState.columnWidth, b = appState.buttonHeight;
        WinSetWindowPos(hwnd, HWND_TOP, c, clientTop() - 12 * b, c, 11 * b, SWP_SIZE | SWP_MOVE);
        placeButton(hwnd, CMD_SELECT, 10 * b);
        placeButton(hwnd, CMD_COMPARE, 9 * b);
        placeButton(hwnd, CMD_COMPARE_CONTENTS, 8 * b);
        placeButton(hwnd, CMD_HIDE_EQUAL, 7 * b);
        placeButton(hwnd, CMD_HIDE_DIFFERING, 6 * b);
        placeButton(hwnd, CMD_HIDE_SOURCE_ONLY, 5 * b);
        placeButton(hwnd, CMD_HIDE_TARGET_ONLY, 4 * b);
        labelFilterButtons(hwnd);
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
