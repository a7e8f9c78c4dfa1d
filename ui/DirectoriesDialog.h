// The Select Directories dialog: the two directories, browsed by drive and
// directory lists, the file mask, the screening mode and the size comparison.
#pragma once

#include "platform/Platform.h"

MRESULT directoriesDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Appends one item per existing drive ("A" ... "Z") to `list` when given, and
// writes the current drive and directory into `path` when given; 1.
ULONG fillDriveList(HWND list, PSZ path);
// Lists the subdirectories of `path` into `list`, with ".." below a root; 1.
ULONG fillDirectoryList(HWND list, PCSZ path);
// Cuts the last directory name off `path`; none when it is then a root.
PSZ parentPath(PSZ path);
