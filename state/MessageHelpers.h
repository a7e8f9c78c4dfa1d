// The message boxes of the program: a yes/no question, the same with a
// check box for the remaining files, one with Cancel too, and a warning.
#pragma once

#include "platform/Platform.h"

// True only when the user chose Yes.
bool askYesNo(HWND owner, PCSZ caption, PCSZ text);
// As askYesNo, with the check box "Do the same for the remaining files";
// `sameForRemaining` tells whether it was checked.
bool askYesNoForRemaining(HWND owner, PCSZ caption, PCSZ text, bool* sameForRemaining);
// A question with Yes, No and Cancel: MBID_YES, MBID_NO, else MBID_CANCEL.
ULONG askYesNoCancel(HWND owner, PCSZ caption, PCSZ text);
void showWarning(HWND owner, PCSZ caption, PCSZ text);
