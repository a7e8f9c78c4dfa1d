// Push, radio and check buttons.
#include "../WinControls.h"
#include "Input.h"
#include "Presentation.h"
#include "WindowRecord.h"

namespace win {

namespace {

// The check state as BM_SETCHECK last set it or a click changed it; the value is stored and
// returned as given, with 0 meaning off.
struct ButtonData : ControlData {
    int checked = 0;
};

// Only the primary style bits, so BS_DEFAULT and other flags do not change which kind of button it
// is.
ULONG primaryStyle(const WindowRecord& record) { return record.style & BS_PRIMARYSTYLES; }

// Creates the button's data on first use, so a query on a button that never saw WM_CREATE still
// answers 0.
ButtonData& dataOf(WindowRecord& record)
{
    if (!record.data) record.data = std::make_unique<ButtonData>();
    return static_cast<ButtonData&>(*record.data);
}

// Siblings are found through the parent's child list. Every other checked automatic radio button
// under the same parent is turned off, with no check of groups. A button whose parent is not found
// turns off none.
void setCheck(WindowRecord& record, int state)
{
    dataOf(record).checked = state;
    present::buttonShowCheck(record, state);
    // An automatic radio button that is turned on turns off its siblings.
    if (state && primaryStyle(record) == BS_AUTORADIOBUTTON) {
        if (WindowRecord* parent = findWindow(record.parent)) {
            for (HWND sibling : parent->children) {
                WindowRecord* other = findWindow(sibling);
                if (other && other != &record && other->kind == Kind::Button &&
                    primaryStyle(*other) == BS_AUTORADIOBUTTON && dataOf(*other).checked) {
                    dataOf(*other).checked = 0;
                    present::buttonShowCheck(*other, 0);
                }
            }
        }
    }
}

MRESULT buttonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WindowRecord* record = findWindow(hwnd);
    if (!record) return nullptr;
    switch (msg) {
    case WM_CREATE:
        dataOf(*record);
        present::buttonShowDefault(*record, (record->style & BS_DEFAULT) != 0);
        return nullptr;
    case BM_SETCHECK: {
        // The reply is the state before the change, read before setCheck overwrites it.
        int old = dataOf(*record).checked;
        setCheck(*record, SHORT1FROMMP(mp1));
        return MRFROMLONG(static_cast<ULONG>(old));
    }
    case BM_QUERYCHECK:
        return MRFROMLONG(static_cast<ULONG>(dataOf(*record).checked));
    // A click sent as a message takes the same path as a real press, so it also ignores a disabled
    // button.
    case BM_CLICK:
        input::buttonPressed(hwnd);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void registerButtonClass() { registerBuiltInClass(WC_BUTTON, buttonWndProc, Kind::Button); }

}  // namespace win

namespace win::input {

void buttonPressed(HWND button)
{
    WindowRecord* record = findWindow(button);
    if (!record || !record->enabled) return;
    HWND owner = record->owner;
    USHORT id = static_cast<USHORT>(record->id);
    switch (primaryStyle(*record)) {
    // Posted, so the command runs after the press returns. The other styles send WM_CONTROL, and
    // the owner sees the new check state already set.
    case BS_PUSHBUTTON:
        // A push button posts its command to its owner.
        WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        break;
    case BS_AUTORADIOBUTTON:
        setCheck(*record, 1);
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), MPFROMHWND(button));
        break;
    case BS_AUTOCHECKBOX:
        setCheck(*record, dataOf(*record).checked ? 0 : 1);
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), MPFROMHWND(button));
        break;
    default:
        // Buttons that are not automatic leave their state to the owner.
        present::buttonShowCheck(*record, dataOf(*record).checked);
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), MPFROMHWND(button));
        break;
    }
}

}  // namespace win::input
