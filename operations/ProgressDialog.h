// The progress dialog: confirms a file command, starts its worker, shows the
// file in hand and the share of bytes done, pauses, resumes and cancels.
#pragma once

#include "platform/Platform.h"

#include <string>

MRESULT progressDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// What the user must hear before a run of `command` over the gathered batch
// is confirmed: a directory of the command that no longer exists, or a
// Delete of every file of one side while the other side was listed empty
// (an unmounted disk lists as an empty directory). Empty when there is
// nothing to say. Called on the window thread.
std::string runWarning(USHORT command);
