/*
 * Turns the names of the files the last run left undone into a selection in the pair view. It
 * either makes each row's selection match that set of names at once, or hands the set to
 * refreshSelecting, which applies it after a new compare run refills the view.
 */
#include "UnfinishedRows.h"

#include "RefreshCommand.h"
#include "engine/PairList.h"
#include "operations/FailedFiles.h"
#include "view/ContainerOperations.h"

#include <set>
#include <string>

namespace {

bool named(const PairRecord& row, const std::set<std::string>& names)
{
    return (row.sourceName && names.count(row.sourceName)) || (row.targetName && names.count(row.targetName));
}

// Rows pair by name, so a name is one row's, whichever half holds it.
void selectExactly(HWND container, const std::set<std::string>& names)
{
    for (PRECORDCORE r = cnrNextRecord(container, nullptr); r; r = cnrNextRecord(container, r)) {
        const bool select = named(*reinterpret_cast<const PairRecord*>(r), names);
        // Only rows whose selection is wrong get a message. Unnamed rows that are selected are
        // deselected, so the result is exactly the named rows.
        if (select != ((r->flRecordAttr & CRA_SELECTED) != 0))
            WinSendMsg(container, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(select, CRA_SELECTED));
    }
}

}  // namespace

bool selectUnfinishedRows(HWND container, bool rescan)
{
    const std::vector<std::string> unfinished = unfinishedNames();
    if (unfinished.empty()) return false;
    const std::set<std::string> names(unfinished.begin(), unfinished.end());
    if (rescan) return refreshSelecting(container, names);
    selectExactly(container, names);
    return true;
}
