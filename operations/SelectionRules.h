// Selecting rows of the pair view by rule, and the Select dialog that
// chooses the rule.
#pragma once

#include "platform/Platform.h"

MRESULT selectDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Selects every shown row of the container that selectRule matches (a union
// with what is selected already); "Deselect all" clears every row, shown or
// hidden by a filter.
void applySelectRule(HWND container);
// Selects every row the view shows (Ctrl+A); rows a filter hides stay as they are.
void selectEveryRow(HWND container);
