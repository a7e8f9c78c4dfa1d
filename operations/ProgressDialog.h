// The progress dialog: confirms a file command, starts its worker, shows the
// file in hand and the share of bytes done, pauses, resumes and cancels.
#pragma once

#include "platform/Platform.h"

MRESULT progressDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
