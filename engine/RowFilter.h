// Hiding rows of the pair view by their kind, without listing again: the
// view's filter leaves out the rows of the kinds appState.hiddenKinds names.
// The rows stay in the view, in their places, selected or not, and every
// count stays that of the whole comparison. Window thread only.
#pragma once

#include "PairList.h"

// The kind of a row, one of the HIDE_* bits: only in the source, only in
// the target, equal (blanks or "=="), or differing (any other mark).
ULONG rowKindOf(const PairRecord& row);

// The kind a command hides and shows again (CMD_HIDE_*); 0 for another command.
ULONG hiddenKindOf(USHORT command);

// Shows the rows of the kinds not hidden and hides the others, at once;
// the number of rows shown. The container keeps the filter, so the rows of
// every later listing are screened alike.
ULONG applyRowFilter(HWND container);

// Hides the kind of rows if shown, shows it again if hidden (HIDE_* bit),
// and applies the filter; the number of rows shown.
ULONG toggleHiddenKind(HWND container, ULONG kind);
