// The four settings in the user profile: editor, compare program, the list
// font and its point size.
#pragma once

#include "platform/Platform.h"

// Reads the settings, seeding and writing back any that are missing or
// unreadable, and a point size the font chooser does not offer; 1 when all
// four were read, 0 on a first run.
ULONG loadSettings(HWND window);
// Writes all four; 1.
ULONG saveSettings();
