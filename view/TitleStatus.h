// The main window's title with the selection count, the status text under
// the general buttons, and the four buttons that act on a selection.
#pragma once

#include "platform/Platform.h"

void updateTitleStatus(HWND hwnd, BOOL title);
BOOL enableSelectionButtons(BOOL enable);
