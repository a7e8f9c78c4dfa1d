// Container operations shared by the program, and the selection counter
// that the pair view carries.
#pragma once

#include "platform/Platform.h"

// The counter follows selection changes in the title while this is set.
constexpr ULONG COUNTER_ACTIVE = 0x10000000;
constexpr ULONG COUNTER_TAG = 0xDADECACD;

struct SelectionCounter {
    ULONG cb;
    ULONG tag;
    ULONG flags;
    LONG selectedCount;
    ULONG userValue;
    PFNWP oldProc;
};

PFIELDINFO cnrAddColumn(HWND hwndCnr, PCSZ title, ULONG titleFlags, ULONG dataFlags, ULONG fieldOffset);
PRECORDCORE cnrNextRecord(HWND hwndCnr, PRECORDCORE record);
PRECORDCORE cnrNextSelected(HWND hwndCnr, PRECORDCORE record);
BOOL cnrAttachCounter(HWND hwndCnr, ULONG style, ULONG userValue);
MRESULT cnrCounterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL cnrCountEmphasis(HWND hwndCnr, MPARAM mp1, MPARAM mp2);
ULONG cnrCounterActive(HWND hwndCnr);
ULONG cnrSuspendCounter(HWND hwndCnr);
ULONG cnrResumeCounter(HWND hwndCnr);
LONG cnrSelectedCount(HWND hwndCnr);
// How many pixels the view is scrolled down from its top (0 when it cannot say).
LONG cnrScrolledDown(HWND hwndCnr);
// Scrolls the view to `pixels` down from its top, as far as its rows reach.
void cnrScrollDownTo(HWND hwndCnr, LONG pixels);
