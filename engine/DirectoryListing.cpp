#include "DirectoryListing.h"

#include "state/AppState.h"
#include "state/MessageHelpers.h"
#include "state/TandrelRes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool before(const FileEntry* a, const FileEntry* b) { return compareNames(a->find.achName, b->find.achName) < 0; }

// Puts the list in name order: the same list, equal names in the same order,
// that inserting its entries one by one would give, without the quadratic
// walk. Only needed when the search's byte order was not name order already
// (capitals standing among small letters).
void sortList(FileList* list)
{
    std::vector<FileEntry*> entries;
    for (FileEntry* entry = list->next; entry; entry = entry->next) entries.push_back(entry);
    std::stable_sort(entries.begin(), entries.end(), before);
    FileEntry* previous = list;
    for (FileEntry* entry : entries) {
        previous->next = entry;
        previous = entry;
    }
    previous->next = nullptr;
}

// The standard find record of an entry, its sizes clamped to 32 bits as the
// record holds them, beside the whole size and the exact stamp.
void takeFound(FileEntry& entry, const FILEFINDBUF3L& found)
{
    FILEFINDBUF3& find = entry.find;
    find.oNextEntryOffset = 0;
    find.fdateCreation = found.fdateCreation;
    find.ftimeCreation = found.ftimeCreation;
    find.fdateLastAccess = found.fdateLastAccess;
    find.ftimeLastAccess = found.ftimeLastAccess;
    find.fdateLastWrite = found.fdateLastWrite;
    find.ftimeLastWrite = found.ftimeLastWrite;
    find.cbFile = clampedToRecord(static_cast<ULONGLONG>(found.cbFile));
    find.cbFileAlloc = clampedToRecord(static_cast<ULONGLONG>(found.cbFileAlloc));
    find.attrFile = found.attrFile;
    find.cchName = found.cchName;
    std::memcpy(find.achName, found.achName, found.cchName + 1u);
    entry.fileSize = static_cast<ULONGLONG>(found.cbFile);
    entry.lastWriteSeconds = found.lastWriteSeconds;
}

}  // namespace

int compareNames(PCSZ a, PCSZ b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        // Equal bytes fold alike: only where they differ is folding needed.
        if (*x == *y) {
            if (*x == 0) return 0;
            continue;
        }
        int difference = fold(*x) - fold(*y);
        if (difference != 0) return difference;
    }
}

bool searchPattern(PCSZ directory, PCSZ mask, char (&pattern)[CCHMAXPATH + 1])
{
    bool ownPath = (mask[0] && mask[1] == ':') || mask[0] == '\\' || mask[0] == '/';
    size_t length = std::strlen(directory);
    bool separated = length > 0 && std::strchr("\\/:", directory[length - 1]);
    int written = ownPath ? std::snprintf(pattern, sizeof pattern, "%s", mask)
                          : std::snprintf(pattern, sizeof pattern, "%s%s%s", directory, separated ? "" : "\\", mask);
    return written >= 0 && static_cast<ULONG>(written) <= CCHMAXPATH;
}

ULONG InsertSorted(FileList* list, FileEntry* entry)
{
    FileEntry* prev = list;
    FileEntry* cur = list->next;
    while (cur) {
        if (compareNames(entry->find.achName, cur->find.achName) < 0) {
            entry->next = cur;
            prev->next = entry;
            return 1;
        }
        prev = cur;
        cur = cur->next;
    }
    entry->next = nullptr;
    prev->next = entry;
    return 1;
}

ULONG ScanDirectory(FileList* list, PCSZ directory, ULONG* count, ULONGLONG* bytes)
{
    auto* text = static_cast<char*>(std::malloc(340));
    ULONG ok = 1;
    std::memset(list, 0, sizeof *list);
    *count = 0;
    *bytes = 0;

    char letter = directory[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    ULONG drive = static_cast<ULONG>(static_cast<unsigned char>(letter)) - 64;
    APIRET rc = DosSetDefaultDisk(drive);
    if (rc == NO_ERROR) rc = DosSetCurrentDir(directory);
    // The directory is named in the pattern, so that nothing another thread
    // does to the current directory can redirect the search. A directory in
    // which no name fits a path cannot be listed: it is reported, as an
    // empty listing would pass for an empty directory.
    char pattern[CCHMAXPATH + 1];
    if ((rc == NO_ERROR || rc == ERROR_NOT_DOS_DISK) && !searchPattern(directory, appState.fileMask, pattern))
        rc = ERROR_FILENAME_EXCED_RANGE;
    if (rc != NO_ERROR && rc != ERROR_NOT_DOS_DISK) {
        ok = 0;
        if (text) {
            std::snprintf(text, 340, "Couldn't get to %s directory.", directory);
            showWarning(HWND_DESKTOP, "Tandrel", text);
        }
    }

    // The entries are linked in the order the search gives them, which is
    // name order unless capitals stand among small letters: then the list
    // is sorted once at the end, so the listing never costs more than n log n.
    FileEntry* last = list;
    bool inNameOrder = true;
    if (ok) {
        // The large-file level gives whole sizes and exact stamps.
        HDIR handle = HDIR_SYSTEM;
        FILEFINDBUF3L found;
        ULONG searchCount = 1;
        rc = DosFindFirst(pattern, &handle, FILE_NORMAL, &found, sizeof found, &searchCount, FIL_STANDARDL);
        bool opened = rc == NO_ERROR;
        while (ok && rc == NO_ERROR) {
            *count += 1;
            *bytes += static_cast<ULONGLONG>(found.cbFile);
            // The entry is made whole here and stored with room for its name only.
            const size_t size = listedEntrySize(found.cchName);
            auto* entry = static_cast<FileEntry*>(std::malloc(size));
            if (!entry) {
                showWarning(HWND_DESKTOP, "Tandrel", "Memory allocation failed.");
                ok = 0;
                break;
            }
            FileEntry made;
            made.next = nullptr;
            made.partner = nullptr;
            takeFound(made, found);
            // Years count from 1900 from here on; the date word keeps the low 7 bits.
            made.lastWriteYear = static_cast<USHORT>(found.fdateLastWrite.year + 80);
            made.find.fdateLastWrite.year = static_cast<USHORT>((found.fdateLastWrite.year + 80) & 0x7f);
            std::memcpy(static_cast<void*>(entry), &made, size);
            if (inNameOrder && last != list && before(entry, last)) inNameOrder = false;
            last->next = entry;
            last = entry;
            searchCount = 1;
            rc = DosFindNext(handle, &found, sizeof found, &searchCount);
        }
        if (opened) DosFindClose(handle);
    }
    if (!inNameOrder) sortList(list);
    std::free(text);

    if (!ok) WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_DIRECTORIES), nullptr);
    return ok;
}
