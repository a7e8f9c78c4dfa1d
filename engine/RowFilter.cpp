#include "RowFilter.h"

#include "state/AppState.h"
#include "state/TandrelRes.h"

#include <cstring>

namespace {

// The container's filter: TRUE when the row's kind is not hidden.
BOOL rowShown(PRECORDCORE record, PVOID)
{
    return (rowKindOf(*reinterpret_cast<const PairRecord*>(record)) & appState.hiddenKinds) == 0;
}

}  // namespace

ULONG rowKindOf(const PairRecord& row)
{
    if (!row.sourceName) return HIDE_TARGET_ONLY;
    if (!row.targetName) return HIDE_SOURCE_ONLY;
    const char* mark = row.mark ? row.mark : "  ";
    const bool equal = std::strncmp(mark, "  ", 2) == 0 || std::strncmp(mark, "==", 2) == 0;
    return equal ? HIDE_EQUAL : HIDE_DIFFERING;
}

ULONG hiddenKindOf(USHORT command)
{
    switch (command) {
    case CMD_HIDE_EQUAL:
        return HIDE_EQUAL;
    case CMD_HIDE_DIFFERING:
        return HIDE_DIFFERING;
    case CMD_HIDE_SOURCE_ONLY:
        return HIDE_SOURCE_ONLY;
    case CMD_HIDE_TARGET_ONLY:
        return HIDE_TARGET_ONLY;
    default:
        return 0;
    }
}

ULONG applyRowFilter(HWND container)
{
    // Nothing hidden: no filter at all, so the view is what it always was.
    const auto filter = appState.hiddenKinds != 0 ? &rowShown : nullptr;
    return LONGFROMMR(WinSendMsg(container, CM_FILTER, reinterpret_cast<MPARAM>(filter), nullptr));
}

ULONG toggleHiddenKind(HWND container, ULONG kind)
{
    appState.hiddenKinds ^= kind;
    return applyRowFilter(container);
}
