/*
 * Wraps container window messages to add detail columns, walk all rows or the selected rows, and
 * read or set the vertical scroll. It also keeps a selection count in a block from malloc whose
 * pointer sits in the container's QWL_USER word. cnrCounterProc, subclassed in, keeps that count
 * as rows are inserted and removed. cnrCountEmphasis updates it from CN_EMPHASIS notifications
 * passed to it. Before cnrAttachCounter runs, and after WM_DESTROY frees the block, the counter
 * calls return 0.
 */
#include "ContainerOperations.h"

#include <atomic>
#include <cstdlib>

namespace {

// Null before cnrAttachCounter and after WM_DESTROY clears the word; each caller checks for that.
SelectionCounter* counterOf(HWND hwndCnr)
{
    return reinterpret_cast<SelectionCounter*>(WinQueryWindowULong(hwndCnr, QWL_USER));
}

// The compare thread reads and switches the flags while the window thread
// counts: each is one word, touched as a whole.
std::atomic_ref<ULONG> flagsOf(SelectionCounter& counter) { return std::atomic_ref<ULONG>(counter.flags); }

}  // namespace

PFIELDINFO cnrAddColumn(HWND hwndCnr, PCSZ title, ULONG titleFlags, ULONG dataFlags, ULONG fieldOffset)
{
    // One field is allocated per call; if allocation fails, nothing is inserted and nullptr comes
    // back.
    auto field =
        static_cast<PFIELDINFO>(PVOIDFROMMR(WinSendMsg(hwndCnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(1), nullptr)));
    if (!field) return nullptr;
    field->cb = sizeof(FIELDINFO);
    field->flData = dataFlags;
    field->flTitle = titleFlags;
    field->pTitleData = const_cast<char*>(title);
    field->offStruct = fieldOffset;
    FIELDINFOINSERT insert{};
    insert.cb = sizeof(FIELDINFOINSERT);
    // CMA_END appends the column after every column already inserted.
    insert.pFieldInfoOrder = reinterpret_cast<PFIELDINFO>(CMA_END);
    insert.fInvalidateFieldInfo = FALSE;
    insert.cFieldInfoInsert = 1;
    WinSendMsg(hwndCnr, CM_INSERTDETAILFIELDINFO, field, &insert);
    return field;
}

PRECORDCORE cnrNextRecord(HWND hwndCnr, PRECORDCORE record)
{
    // A null record starts at the first row; walk until this returns null.
    USHORT command = record ? CMA_NEXT : CMA_FIRST;
    return static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(hwndCnr, CM_QUERYRECORD, record, MPFROM2SHORT(command, CMA_ITEMORDER))));
}

PRECORDCORE cnrNextSelected(HWND hwndCnr, PRECORDCORE record)
{
    // A null record starts the search from the first selected row.
    MPARAM after = record ? MPARAM(record) : MPFROMLONG(CMA_FIRST);
    return static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(hwndCnr, CM_QUERYRECORDEMPHASIS, after, MPFROMSHORT(CRA_SELECTED))));
}

BOOL cnrAttachCounter(HWND hwndCnr, ULONG style, ULONG userValue)
{
    auto* counter = static_cast<SelectionCounter*>(std::malloc(sizeof(SelectionCounter)));
    if (!counter) return FALSE;
    // A style of 0 is raised to 1, so the flags always carry a nonzero style beside
    // COUNTER_ACTIVE.
    if (style == 0) style = 1;
    counter->cb = sizeof(SelectionCounter);
    counter->tag = COUNTER_TAG;
    counter->flags = style | COUNTER_ACTIVE;
    counter->selectedCount = 0;
    counter->userValue = userValue;
    counter->oldProc = nullptr;
    // The pointer is stored before subclassing, so the first message the new procedure sees finds
    // the counter. Until oldProc is set, that procedure falls back to WinDefWindowProc.
    WinSetWindowULong(hwndCnr, QWL_USER, reinterpret_cast<WINWORD>(counter));
    counter->oldProc = WinSubclassWindow(hwndCnr, cnrCounterProc);
    return TRUE;
}

MRESULT cnrCounterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    SelectionCounter* counter = counterOf(hwnd);
    if (!counter) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // Copied first because WM_DESTROY frees the counter, and the final call still needs the old
    // procedure.
    PFNWP oldProc = counter->oldProc;
    switch (msg) {
    case CM_INSERTRECORD:
        if (auto* record = static_cast<PRECORDCORE>(mp1); record && (record->flRecordAttr & CRA_SELECTED))
            counter->selectedCount += 1;
        break;
    case CM_REMOVERECORD:
        // A count of 0 removes every row, and with them every selection;
        // else each selected row removed takes its count away.
        if (SHORT1FROMMP(mp2) == 0) {
            counter->selectedCount = 0;
            break;
        }
        // Example: removing 3 rows, 2 of them selected, from a count of 5 leaves 3; the count
        // stops at 0.
        for (USHORT i = 0; mp1 && i < SHORT1FROMMP(mp2); ++i) {
            const PRECORDCORE record = static_cast<PRECORDCORE*>(mp1)[i];
            if (record && (record->flRecordAttr & CRA_SELECTED) && counter->selectedCount != 0)
                counter->selectedCount -= 1;
        }
        break;
    case WM_DESTROY:
        WinSetWindowULong(hwnd, QWL_USER, 0);
        std::free(counter);
        break;
    default:
        break;
    }
    return oldProc ? oldProc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

BOOL cnrCountEmphasis(HWND hwndCnr, MPARAM mp1, MPARAM mp2)
{
    // FALSE for any other notification, so the caller can handle it; TRUE for every CN_EMPHASIS,
    // counted or not.
    if (SHORT2FROMMP(mp1) != CN_EMPHASIS) return FALSE;
    SelectionCounter* counter = counterOf(hwndCnr);
    const auto* notify = static_cast<const NOTIFYRECORDEMPHASIS*>(mp2);
    if (counter && notify && notify->pRecord && (notify->fEmphasisMask & CRA_SELECTED)) {
        // The record already holds its new state: set adds one, cleared takes one away, with no
        // floor at zero here.
        if (notify->pRecord->flRecordAttr & CRA_SELECTED)
            counter->selectedCount += 1;
        else
            counter->selectedCount -= 1;
    }
    return TRUE;
}

ULONG cnrCounterActive(HWND hwndCnr)
{
    SelectionCounter* counter = counterOf(hwndCnr);
    return counter ? (flagsOf(*counter).load() & COUNTER_ACTIVE) : 0;
}

ULONG cnrSuspendCounter(HWND hwndCnr)
{
    SelectionCounter* counter = counterOf(hwndCnr);
    // Returns the flags as they were, so the caller can tell whether counting was active.
    return counter ? flagsOf(*counter).fetch_and(~COUNTER_ACTIVE) : 0;
}

ULONG cnrResumeCounter(HWND hwndCnr)
{
    SelectionCounter* counter = counterOf(hwndCnr);
    return counter ? flagsOf(*counter).fetch_or(COUNTER_ACTIVE) : 0;
}

LONG cnrSelectedCount(HWND hwndCnr)
{
    SelectionCounter* counter = counterOf(hwndCnr);
    return counter ? std::atomic_ref<LONG>(counter->selectedCount).load() : 0;
}

LONG cnrScrolledDown(HWND hwndCnr)
{
    RECTL viewport{};
    // Negates yTop, so a workspace yTop of -120 yields 120.
    return WinSendMsg(hwndCnr, CM_QUERYVIEWPORTRECT, &viewport, MPFROMSHORT(CMA_WORKSPACE)) ? -viewport.yTop : 0;
}

// Example: standing at 120 and asking for 300 scrolls by 180.
void cnrScrollDownTo(HWND hwndCnr, LONG pixels)
{
    // The scroll is relative: from wherever the view now stands.
    WinSendMsg(hwndCnr, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(pixels - cnrScrolledDown(hwndCnr)));
}
