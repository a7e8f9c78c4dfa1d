// The function pop-ups: panels of stacked buttons that drop down from the
// three "Functions" buttons and post their command to the main window.
#pragma once

#include "platform/Platform.h"

// A row's file pop-up asked for by a right click or the Menu key, posted to
// the main client: mp1 CMD_SOURCE_FUNCTIONS or CMD_TARGET_FUNCTIONS, mp2 the
// point in the client (x low, y high) where it shows.
constexpr ULONG UM_ROW_MENU = WM_USER + 23;
// A row with both files entered (Enter or a double click), posted to the
// main client: mp1 its record, compared once it is still the cursored row.
constexpr ULONG UM_COMPARE_ROW = WM_USER + 24;

MRESULT mainFunctionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The side's file pop-up (appState.currentCommand names the side). Its
// create parameter, when not null, is a POINTL in the client: the pop-up
// hangs from there instead of from the side's "Functions" button.
MRESULT fileFunctionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
