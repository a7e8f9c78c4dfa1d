#include "SelectionRules.h"

#include "engine/PairList.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "view/ContainerOperations.h"
#include "view/TitleStatus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Two paths of 260 characters and the longest label's own 16 fit with room.
constexpr size_t LABEL_BUFFER = 600;

bool ruleMatches(USHORT rule, const PairRecord& row)
{
    const bool source = row.sourceName != nullptr;
    const bool target = row.targetName != nullptr;
    // The whole mark: "<>" (a difference with neither side newer) is no rule's.
    auto markIs = [&row](const char* mark) { return std::strncmp(row.mark ? row.mark : "  ", mark, 2) == 0; };
    switch (rule) {
    case SELECT_EQUAL:
        // A one-sided row is marked with blanks too; it is not "equal".
        return source && target && markIs("  ");
    case SELECT_SOURCE_NEWER:
        return markIs(">>");
    case SELECT_TARGET_NEWER:
        return markIs("<<");
    case SELECT_SOURCE_ONLY:
        return source && !target;
    case SELECT_TARGET_ONLY:
        return target && !source;
    case SELECT_ALL_SOURCE:
        return source;
    case SELECT_ALL_TARGET:
        return target;
    default:
        return false;
    }
}

void setLabel(HWND dialog, ULONG id, PCSZ text) { WinSetWindowText(WinWindowFromID(dialog, id), text); }

void initDialog(HWND dialog)
{
    auto* buffer = static_cast<char*>(std::malloc(LABEL_BUFFER));
    WinSendDlgItemMsg(dialog, appState.selectRule, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    // Without the buffer the buttons keep their template texts.
    if (!buffer) return;
    PCSZ source = appState.sourceDir;
    PCSZ target = appState.targetDir;
    std::snprintf(buffer, LABEL_BUFFER, "All %s", source);
    setLabel(dialog, SELECT_ALL_SOURCE, buffer);
    std::snprintf(buffer, LABEL_BUFFER, "All %s", target);
    setLabel(dialog, SELECT_ALL_TARGET, buffer);
    std::snprintf(buffer, LABEL_BUFFER, "All %s not in %s", source, target);
    setLabel(dialog, SELECT_SOURCE_ONLY, buffer);
    std::snprintf(buffer, LABEL_BUFFER, "All %s not in %s", target, source);
    setLabel(dialog, SELECT_TARGET_ONLY, buffer);
    std::snprintf(buffer, LABEL_BUFFER, "All %s newer than %s", source, target);
    setLabel(dialog, SELECT_SOURCE_NEWER, buffer);
    std::snprintf(buffer, LABEL_BUFFER, "All %s newer than %s", target, source);
    setLabel(dialog, SELECT_TARGET_NEWER, buffer);
    // This label names the target directory first.
    std::snprintf(buffer, LABEL_BUFFER, "All %s equal to %s", target, source);
    setLabel(dialog, SELECT_EQUAL, buffer);
    std::free(buffer);
}

void acceptDialog(HWND dialog)
{
    // The equal rule is the one left when none of these is on.
    USHORT rule = SELECT_EQUAL;
    for (USHORT id : {SELECT_SOURCE_NEWER, SELECT_TARGET_NEWER, SELECT_NONE, SELECT_ALL_SOURCE, SELECT_ALL_TARGET,
                      SELECT_SOURCE_ONLY, SELECT_TARGET_ONLY}) {
        if (SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, nullptr, nullptr))) {
            rule = id;
            break;
        }
    }
    appState.selectRule = rule;
    WinDismissDlg(dialog, 1);
}

}  // namespace

MRESULT selectDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        initDialog(hwnd);
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            acceptDialog(hwnd);
            break;
        case DID_CANCEL:
            WinDismissDlg(hwnd, 0);
            break;
        }
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

namespace {

// Selects (or deselects) the rows `picked` chooses, in item order. The count
// follows every row, the title once at the end: a window title written per
// row costs the display a round trip each, seconds for a long list that
// nobody sees redrawn meanwhile.
template <typename Picked>
void setSelectionWhere(HWND container, BOOL select, Picked picked)
{
    const ULONG flags = cnrSuspendCounter(container);
    for (PRECORDCORE record = cnrNextRecord(container, nullptr); record; record = cnrNextRecord(container, record))
        if (picked(*reinterpret_cast<const PairRecord*>(record)))
            WinSendMsg(container, CM_SETRECORDEMPHASIS, record, MPFROM2SHORT(select, CRA_SELECTED));
    if (flags & COUNTER_ACTIVE) {
        cnrResumeCounter(container);
        updateTitleStatus(appState.hwndClient, TRUE);
    }
}

bool everyRow(const PairRecord&) { return true; }

// A row a filter hides is never selected unseen; a deselection still takes it.
bool shown(const PairRecord& row) { return !(row.core.flRecordAttr & CRA_FILTERED); }

}  // namespace

void applySelectRule(HWND container)
{
    const USHORT rule = appState.selectRule;
    if (rule == SELECT_NONE)
        setSelectionWhere(container, FALSE, everyRow);
    else
        setSelectionWhere(container, TRUE,
                          [rule](const PairRecord& row) { return shown(row) && ruleMatches(rule, row); });
}

void selectEveryRow(HWND container) { setSelectionWhere(container, TRUE, shown); }
