// Directories in the form the dialogs show them: the drive letter in upper
// case, ":\", and the directory names separated by single backslashes, with
// no backslash at the end except at a root (C:\, C:\WORK\SUB).
#pragma once

#include "platform/Platform.h"

// Makes `directory` absolute against the current directory of its drive
// (drive C: when it names none) and writes it into `path` (261 bytes) in
// that form, with "." and ".." resolved; a drive that does not exist counts
// from its root. False, and `path` empty, when no name within the result
// would fit a path of 260 characters.
bool absoluteDirectory(PCSZ directory, PSZ path);
