// One listed directory entry, and the list head that is a whole entry.
#pragma once

#include "platform/Platform.h"

struct FileEntry {
    FileEntry* next;
    FILEFINDBUF3 find;  // as the search returned it, the last-write year counted from 1900
    // The last-write year counted from 1900, whole: the date's 7-bit year
    // field holds only its low bits from 2028 on.
    USHORT lastWriteYear;
    // The size, whole: find.cbFile stops at 4 GiB - 1. In a batch head, the
    // byte total.
    ULONGLONG fileSize;
    // The exact last-write time in seconds since 1970: the date words all
    // read 1 Jan 1980 for older files.
    LONGLONG lastWriteSeconds;
};

// A sorted singly linked list of entries behind a head entry; the head's
// other fields are zero, but for a batch, whose head holds the byte total
// (cbFile clamped to 32 bits, fileSize whole).
using FileList = FileEntry;
using OperationBatch = FileEntry;
