// The function pop-ups: panels of stacked buttons that drop down from the
// three "Functions" buttons and post their command to the main window.
#pragma once

#include "platform/Platform.h"

MRESULT mainFunctionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT fileFunctionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
