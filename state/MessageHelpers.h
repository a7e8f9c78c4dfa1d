// The two message boxes of the program: a yes/no question and a warning.
#pragma once

#include "platform/Platform.h"

// True only when the user chose Yes.
bool askYesNo(HWND owner, PCSZ caption, PCSZ text);
void showWarning(HWND owner, PCSZ caption, PCSZ text);
