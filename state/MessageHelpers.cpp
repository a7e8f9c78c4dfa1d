/*
 * Wraps the platform's message box as a yes/no question, the same with a "same for the remaining
 * files" check box, a yes/no/cancel question and a warning. Each goes through showBox, which puts
 * the arrow pointer up while the box is open and brings back whatever pointer was showing, such as
 * the wait pointer during a run, once it closes.
 */
#include "MessageHelpers.h"

namespace {

// The box shows the arrow pointer; the pointer from before comes back after it.
ULONG showBox(HWND owner, PCSZ caption, PCSZ text, ULONG style)
{
    HPOINTER previous = WinQueryPointer(HWND_DESKTOP);
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    // The desktop is the parent and `owner` the owner, so the box sits over the owner's window.
    ULONG answer = WinMessageBox(HWND_DESKTOP, owner, text, caption, 0, style);
    WinSetPointer(HWND_DESKTOP, previous);
    return answer;
}

}  // namespace

bool askYesNo(HWND owner, PCSZ caption, PCSZ text)
{
    return showBox(owner, caption, text, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE) == MBID_YES;
}

bool askYesNoForRemaining(HWND owner, PCSZ caption, PCSZ text, bool* sameForRemaining)
{
    // The check box's state is read straight after the box closes, so it belongs to this box.
    const ULONG answer = showBox(owner, caption, text, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE | MB_SAMEFORREMAINING);
    *sameForRemaining = WinQueryMessageBoxCheck() != FALSE;
    return answer == MBID_YES;
}

ULONG askYesNoCancel(HWND owner, PCSZ caption, PCSZ text)
{
    const ULONG answer = showBox(owner, caption, text, MB_YESNOCANCEL | MB_ICONQUESTION | MB_MOVEABLE);
    // Any answer other than Yes or No, such as closing the box, is reported as Cancel.
    return answer == MBID_YES || answer == MBID_NO ? answer : MBID_CANCEL;
}

void showWarning(HWND owner, PCSZ caption, PCSZ text)
{
    showBox(owner, caption, text, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
}
