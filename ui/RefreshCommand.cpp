#include "RefreshCommand.h"

#include "engine/CompareRun.h"
#include "engine/PairList.h"
#include "state/AppState.h"
#include "view/ContainerOperations.h"

#include <set>
#include <string>
#include <utility>

namespace {

// The names of the halves of the rows selected when the refresh was asked
// for; kept until its run has ended.
struct KeptSelection {
    bool waiting = false;
    std::set<std::string> sourceNames, targetNames;
    LONG scrolledDown = 0;  // pixels, as the view stood
};

KeptSelection kept;

// Notes how far the view is scrolled and asks for the run that refills it.
bool refreshKeeping(HWND container, KeptSelection selection)
{
    if (appState.sourceDir[0] == '\0' || appState.targetDir[0] == '\0') return false;
    kept = std::move(selection);
    kept.scrolledDown = cnrScrolledDown(container);
    kept.waiting = true;
    requestCompareRun();
    return true;
}

}  // namespace

bool refreshView(HWND container)
{
    KeptSelection selection;
    for (PRECORDCORE r = cnrNextSelected(container, nullptr); r; r = cnrNextSelected(container, r)) {
        const auto* row = reinterpret_cast<const PairRecord*>(r);
        if (row->sourceName) selection.sourceNames.insert(row->sourceName);
        if (row->targetName) selection.targetNames.insert(row->targetName);
    }
    return refreshKeeping(container, std::move(selection));
}

bool refreshSelecting(HWND container, const std::set<std::string>& names)
{
    // A name is one row's, whichever half holds it: rows pair by name.
    KeptSelection selection;
    selection.sourceNames = names;
    selection.targetNames = names;
    return refreshKeeping(container, std::move(selection));
}

void refreshEnded(HWND container)
{
    // A run asked for meanwhile (the refresh's own, queued behind another)
    // fills the view last: the selection comes back after it.
    if (!kept.waiting || compareRunActive()) return;
    kept.waiting = false;
    // The view stands where it stood, as far as its rows now reach, from
    // wherever the refilled view now stands (not yet its top, maybe).
    cnrScrollDownTo(container, kept.scrolledDown);
    for (PRECORDCORE r = cnrNextRecord(container, nullptr); r; r = cnrNextRecord(container, r)) {
        const auto* row = reinterpret_cast<const PairRecord*>(r);
        if ((row->sourceName && kept.sourceNames.count(row->sourceName)) ||
            (row->targetName && kept.targetNames.count(row->targetName)))
            WinSendMsg(container, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));
    }
    kept = KeptSelection{};
}
