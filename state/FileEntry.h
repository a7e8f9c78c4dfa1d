// One listed directory entry, and the list head that is a whole entry.
#pragma once

#include "platform/Platform.h"

struct FileEntry {
    FileEntry* next;
    FILEFINDBUF3 find;  // as the search returned it, the last-write year counted from 1900
    // The last-write year counted from 1900, whole: the date's 7-bit year
    // field holds only its low bits from 2028 on.
    USHORT lastWriteYear;
};

// A sorted singly linked list of entries behind a head entry; the head's
// other fields are zero, but for a batch, whose head cbFile holds the byte total.
using FileList = FileEntry;
using OperationBatch = FileEntry;
