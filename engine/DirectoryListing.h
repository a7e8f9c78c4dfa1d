// Listing one directory through the file mask into a sorted FileList.
#pragma once

#include "state/FileEntry.h"

// Compares two names byte by byte with 'A'-'Z' folded to 'a'-'z' only;
// the difference of the first differing bytes (unsigned), 0 when equal.
int compareNames(PCSZ a, PCSZ b);

// Lists `directory` (drive letter, colon, path) into `list`; 1 when the
// directory was reached and every entry stored, else 0. The byte total is
// kept in 64 bits, so that directories past 2 GB show their true size.
ULONG ScanDirectory(FileList* list, PCSZ directory, ULONG* count, ULONGLONG* bytes);

// The mask within the directory (C:\DIR and *.C give C:\DIR\*.C), so that a
// search never depends on the current directory; a mask that names its own
// drive or root stands as it is. False when the whole would pass 260
// characters.
bool searchPattern(PCSZ directory, PCSZ mask, char (&pattern)[CCHMAXPATH + 1]);

// Links one entry into the list at its place, after any equal names; 1.
ULONG InsertSorted(FileList* list, FileEntry* entry);
