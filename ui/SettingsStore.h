// The settings in the user profile: editor, compare program, the list font
// and its point size, whether taken files are kept in the Trash, whether a
// content compare follows each listing, the exclude patterns, whether rows
// are coloured; and the last choice of subdirectories and hidden files.
#pragma once

#include "platform/Platform.h"

// Reads the settings, seeding and writing back any that are missing or
// unreadable, and a point size the font chooser does not offer; 1 when all
// of the first four were read, 0 on a first run.
ULONG loadSettings(HWND window);
// Writes them all but the choice of subdirectories and hidden files; 1, or
// 0 when one could not be written (the program goes on with them until it
// ends).
ULONG saveSettings();
// Writes the choice of subdirectories, of hidden files, or both, as the
// Select Directories dialog ends with them changed; 1, or 0 when one could
// not be written.
ULONG saveListingChoices(bool subdirectories, bool hiddenFiles);
