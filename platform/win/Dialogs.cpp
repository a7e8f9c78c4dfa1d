// Dialogs from templates and their modal loops.
#include "../WinControls.h"
#include "../WinDialogs.h"
#include "Input.h"
#include "Presentation.h"
#include "Resources.h"
#include "WindowRecord.h"

#include <cstring>

namespace win {

namespace {

// A dialog frame is shown by its own window; its procedure is the dialog's.
MRESULT dialogFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefDlgProc(hwnd, msg, mp1, mp2); }

bool isPushButton(const WindowRecord& record)
{
    return record.kind == Kind::Button && (record.style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON;
}

HWND defaultButton(const WindowRecord& dialog)
{
    for (HWND child : dialog.children)
        if (WindowRecord* record = findWindow(child); record && isPushButton(*record) && (record->style & BS_DEFAULT))
            return child;
    return 0;
}

// The first control that takes the focus: a tab stop that is enabled.
HWND firstTabStop(const WindowRecord& dialog)
{
    for (HWND child : dialog.children)
        if (WindowRecord* record = findWindow(child);
            record && (record->style & WS_TABSTOP) && record->enabled && record->visible)
            return child;
    return 0;
}

void createItem(HWND dialog, const DialogItem& item)
{
    SLDCDATA slider{sizeof(SLDCDATA), item.sliderIncrements, 0, 0, 0};
    PVOID controlData = item.sliderIncrements ? &slider : nullptr;
    HWND control = WinCreateWindow(dialog, item.className, item.text, item.style, present::dialogUnitX(item.x),
                                   present::dialogUnitY(item.y), present::dialogUnitX(item.cx),
                                   present::dialogUnitY(item.cy), dialog, HWND_TOP, item.id, controlData, nullptr);
    if (!control) return;
    if (item.fontNameSize)
        WinSetPresParam(control, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(item.fontNameSize) + 1),
                        const_cast<char*>(item.fontNameSize));
    if (item.foregroundSet) {
        ULONG colour = item.foregroundColor;
        WinSetPresParam(control, PP_FOREGROUNDCOLOR, sizeof colour, &colour);
    }
}

// Creates the dialog hidden with its items; a dialog of the desktop opens
// over its owner's top-level window. 0 when it could not be made.
HWND createDialog(HWND parent, HWND owner, PFNWP procedure, ULONG id, const DialogTemplate& dialogTemplate)
{
    LONG cx = present::dialogUnitX(dialogTemplate.cx), cy = present::dialogUnitY(dialogTemplate.cy);
    HWND dialog = WinCreateWindow(parent, "#32", dialogTemplate.title, dialogTemplate.style & ~WS_VISIBLE,
                                  present::dialogUnitX(dialogTemplate.x), present::dialogUnitY(dialogTemplate.y),
                                  cx, cy, owner, HWND_TOP, id, nullptr, nullptr);
    WindowRecord* record = findWindow(dialog);
    if (!record) return 0;
    record->resourceId = id;
    record->proc = procedure;
    if (parent == HWND_DESKTOP) {
        WindowRecord* topLevel = findWindow(owner);
        while (topLevel && topLevel->parent != HWND_DESKTOP && topLevel->parent != 0)
            topLevel = findWindow(topLevel->parent);
        present::centreOver(*record, topLevel);
    }
    for (const DialogItem& item : dialogTemplate.items) createItem(dialog, item);
    return dialog;
}

// Shows the dialog and gives it the focus, unless its procedure took it on
// WM_INITDLG: the first tab stop, else the default button.
void showDialog(WindowRecord& record, bool child, bool focusSet)
{
    record.visible = true;
    // Modal before it is shown: changing a shown window's modality
    // hides and shows it again, which a window manager can lose.
    if (!child) present::setModal(record, true, false);
    present::showVisible(record);
    if (focusSet) return;
    HWND first = firstTabStop(record);
    if (!first) first = defaultButton(record);
    if (first) WinSetFocus(HWND_DESKTOP, first);
}

// Runs the dialog's modal loop until it is dismissed or gone.
void runDialog(HWND dialog)
{
    bool ended = runModalLoop(
        [dialog]() {
            WindowRecord* open = findWindow(dialog);
            return !open || open->dismissed;
        },
        dialog);
    // The message loop ended under the dialog (the program is ending):
    // no answer was given, so none is returned that a caller could take
    // for OK.
    if (!ended)
        if (WindowRecord* open = findWindow(dialog); open && !open->dismissed) open->result = DID_ERROR;
}

// Destroys the dialog; its result.
ULONG endDialog(HWND dialog)
{
    WindowRecord* record = findWindow(dialog);
    ULONG result = record ? record->result : DID_ERROR;
    if (record) destroyTree(dialog);
    return result;
}

// The keys go back where they went before the dialog, else to its owner.
void restoreFocus(HWND focusBefore, HWND owner)
{
    if (WindowRecord* before = findWindow(focusBefore); before && before->visible)
        WinSetFocus(HWND_DESKTOP, focusBefore);
    else if (WindowRecord* ownerRecord = findWindow(owner); ownerRecord && ownerRecord->visible)
        present::setFocus(*ownerRecord);
}

// WinDlgBox on the UI thread.
ULONG dialogBox(HWND parent, HWND owner, PFNWP procedure, ULONG id, PVOID createParams)
{
    const DialogTemplate* found = findDialogTemplate(id);
    if (!found || !procedure) return DID_ERROR;
    const DialogTemplate dialogTemplate = *found;
    const HWND focusBefore = WinQueryFocus(HWND_DESKTOP);

    HWND dialog = createDialog(parent, owner, procedure, id, dialogTemplate);
    if (!dialog) return DID_ERROR;
    MRESULT focusSet = WinSendMsg(dialog, WM_INITDLG, MPFROMHWND(firstTabStop(*findWindow(dialog))), createParams);
    WindowRecord* record = findWindow(dialog);
    if (!record) return DID_ERROR;
    if (!record->dismissed) {
        showDialog(*record, parent != HWND_DESKTOP, focusSet != nullptr);
        runDialog(dialog);
    }
    ULONG result = endDialog(dialog);
    restoreFocus(focusBefore, owner);
    return result;
}

}  // namespace

void registerDialogClass() { registerBuiltInClass("#32", dialogFrameProc, Kind::Dialog); }

bool dialogKeyPressed(HWND dialog, HWND focus, input::Key key)
{
    WindowRecord* record = findWindow(dialog);
    if (!record) return false;
    if (key == input::Key::Escape) {
        WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return true;
    }
    if (key == input::Key::Enter) {
        // Enter presses the push button that has the focus, else the default one.
        WindowRecord* focused = findWindow(focus);
        HWND button = focused && isPushButton(*focused) && focused->parent == dialog ? focus : defaultButton(*record);
        if (WindowRecord* pressed = findWindow(button); pressed && pressed->enabled) {
            input::buttonPressed(button);
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace win

using namespace win;

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE /*hmod*/, ULONG idDlg,
                PVOID pCreateParams)
{
    return onUiThread<ULONG>([&]() { return dialogBox(hwndParent, hwndOwner, pfnDlgProc, idDlg, pCreateParams); });
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwndDlg);
        if (!record || record->kind != Kind::Dialog) return FALSE;
        record->dismissed = true;
        record->result = usResult;
        record->visible = false;
        present::showVisible(*record);
        present::setModal(*record, false, false);
        return TRUE;
    });
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_CLOSE:
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return nullptr;
    default:
        return WinDefWindowProc(hwndDlg, msg, mp1, mp2);
    }
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinSendMsg(WinWindowFromID(hwndDlg, idItem), msg, mp1, mp2);
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText)
{
    return WinSetWindowText(WinWindowFromID(hwndDlg, idItem), pszText);
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer)
{
    return static_cast<ULONG>(WinQueryWindowText(WinWindowFromID(hwndDlg, idItem), cchBufferMax, pchBuffer));
}
