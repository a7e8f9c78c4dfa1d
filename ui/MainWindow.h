// The main window's client procedure and its command table, and the
// Product Information dialog.
#pragma once

#include "platform/Platform.h"

MRESULT mainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT aboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// For measurements: the program ends as soon as a comparison has ended and
// no other is waiting.
void quitAfterComparison(bool quit);
