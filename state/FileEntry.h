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
    // In a batch: the name the file has on the other side when it differs in
    // letter case (names pair without regard to case), a heap copy owned by
    // the entry; none in a listing.
    PSZ otherName;
    FILEFINDBUF3 find;  // as the search returned it, the last-write year counted from 1900
};

// A size as the find record's 32-bit fields hold it: 4 GiB - 1 at most.
constexpr ULONG clampedToRecord(ULONGLONG size) { return size < 0xFFFFFFFFull ? static_cast<ULONG>(size) : 0xFFFFFFFFu; }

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
