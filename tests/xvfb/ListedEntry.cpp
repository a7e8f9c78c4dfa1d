/*
 * Builds one file entry in memory with a caller-chosen size and write hour, as a directory listing
 * would hold it.
 */
#include "tests/xvfb/ListedEntry.h"

#include <cstdlib>
#include <cstring>

FileEntry* listedEntry(const std::string& name, ULONGLONG size, int hour)
{
    // Zeroed, so every field not set below reads zero.
    auto* entry = static_cast<FileEntry*>(std::calloc(1, listedEntrySize(name.size())));
    entry->lastWriteYear = 125;
    entry->fileSize = size;
    // Each hour adds 3600 seconds, so an entry at hour 23 is one hour newer than one at hour 22.
    entry->lastWriteSeconds = 1766966338LL + hour * 3600LL;
    entry->find.cbFile = clampedToRecord(size);
    entry->find.fdateLastWrite = FDATE{28, 12, 45};
    entry->find.ftimeLastWrite = FTIME{29, 58, static_cast<USHORT>(hour)};
    entry->find.cchName = static_cast<UCHAR>(name.size());
    std::memcpy(entry->find.achName, name.c_str(), name.size() + 1);
    return entry;
}
