// One listed directory entry, and the list head that is a whole entry.
#pragma once

#include "platform/Platform.h"

#include <cstddef>

// The find record comes last, so that a listed entry can be allocated with
// room for its own name only (listedEntrySize): a directory of 100,000 files
// then takes a fraction of what 100,000 whole records would. Only the name
// is ever read past its terminator's end; nothing copies an entry whole.
struct FileEntry {
    FileEntry* next;
    // The last-write year counted from 1900, whole: the date's 7-bit year
    // field holds only its low bits from 2028 on.
    USHORT lastWriteYear;
    // The size, whole: find.cbFile stops at 4 GiB - 1. In a batch head, the
    // byte total.
    ULONGLONG fileSize;
    // The exact last-write time in seconds since 1970: the date words all
    // read 1 Jan 1980 for older files.
    LONGLONG lastWriteSeconds;
    // In a batch: the row's other half as the view showed it; none in a
    // listing, and none in a batch not gathered from the view (then nothing
    // is checked before the file is touched).
    struct ShownPartner* partner;
    FILEFINDBUF3 find;  // as the search returned it, the last-write year counted from 1900
};

// The other side of a batch entry's row, as the view showed it when the
// command was given: the worker leaves a file alone that has changed since.
// Allocated by gatherBatch with new, freed with the batch (the window
// thread frees it; no worker runs then). The entry's own size and stamp are
// its fileSize and lastWriteSeconds.
struct ShownPartner {
    bool present;  // the row showed a file on the other side
    // A content compare found the two files' bytes the same, as listed: a
    // copy over it gives the time alone and never rewrites the bytes.
    bool sameBytes;
    ULONGLONG size;
    LONGLONG lastWriteSeconds;
    // Its name, which differs from the entry's only in letter case.
    char name[256];
};

// A size as the find record's 32-bit fields hold it: 4 GiB - 1 at most.
constexpr ULONG clampedToRecord(ULONGLONG size)
{
    return size < 0xFFFFFFFFull ? static_cast<ULONG>(size) : 0xFFFFFFFFu;
}

// The bytes of an entry whose name has `nameLength` characters.
constexpr size_t listedEntrySize(size_t nameLength)
{
    return offsetof(FileEntry, find) + offsetof(FILEFINDBUF3, achName) + nameLength + 1;
}

// A sorted singly linked list of entries behind a head entry; the head's
// other fields are zero, but for a batch, whose head holds the byte total
// (cbFile clamped to 32 bits, fileSize whole).
using FileList = FileEntry;
using OperationBatch = FileEntry;
