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

// Links one entry into the list at its place, after any equal names; 1.
ULONG InsertSorted(FileList* list, FileEntry* entry);
