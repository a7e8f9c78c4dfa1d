// Selecting rows of the pair view by rule, and the Select dialog that
// chooses the rule.
#pragma once

#include "platform/Platform.h"

MRESULT selectDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Selects every row of the container that selectRule matches (a union with
// what is selected already); "Deselect all" clears every row.
void applySelectRule(HWND container);
// Selects every row of the view (Ctrl+A).
void selectEveryRow(HWND container);
