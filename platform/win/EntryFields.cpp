// Entry fields: one line of text with a length limit.
#include "../WinControls.h"
#include "Input.h"
#include "Presentation.h"
#include "WindowRecord.h"

namespace win {

namespace {

// Without EM_SETTEXTLIMIT an entry field takes 32 characters.
constexpr int DEFAULT_LIMIT = 32;

// The field's limit and selection live in the presentation layer. Each new field gets the default
// limit on WM_CREATE, and the selection messages carry start and end as the low and high shorts of
// one parameter.
MRESULT entryWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WindowRecord* record = findWindow(hwnd);
    if (!record) return nullptr;
    switch (msg) {
    case WM_CREATE:
        present::entrySetLimit(*record, DEFAULT_LIMIT);
        return nullptr;
    case EM_SETTEXTLIMIT:
        present::entrySetLimit(*record, SHORT1FROMMP(mp1));
        return MRFROMLONG(TRUE);
    case EM_SETSEL:
        present::entrySetSelection(*record, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return MRFROMLONG(TRUE);
    case EM_QUERYSEL: {
        int start = 0, end = 0;
        present::entrySelection(*record, start, end);
        // Start and end are cut to 16 bits so both fit the two shorts of the reply.
        return MRFROM2SHORT(static_cast<USHORT>(start), static_cast<USHORT>(end));
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void registerEntryFieldClass() { registerBuiltInClass(WC_ENTRYFIELD, entryWndProc, Kind::EntryField); }

}  // namespace win

namespace win::input {

// Runs when the user edits the field. The record's text is refreshed from the presented text
// before the owner is sent EN_CHANGE, so the record already holds the new text when the owner is
// told.
void entryChanged(HWND entry)
{
    WindowRecord* record = findWindow(entry);
    if (!record) return;
    record->text = present::entryText(*record);
    WinSendMsg(record->owner, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(record->id), EN_CHANGE),
               MPFROMHWND(entry));
}

}  // namespace win::input
