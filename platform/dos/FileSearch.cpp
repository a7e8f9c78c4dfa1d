// Directory searches: the whole directory is read, filtered and sorted when
// the search starts, then handed out one entry per call. HDIR_SYSTEM is the
// calling thread's own search, so searches on two threads never meet;
// handles from HDIR_CREATE are process-wide. A search for walking a tree
// (FIND_WALK) returns every directory whatever the mask, never "." or "..",
// no symbolic link to a directory and none of the user's trash directories,
// and with FIND_LEFT_OUT what it cannot take, marked; DosQueryFindIdentity
// gives the identity of the directory an open search read, taken from the
// directory as it was opened, so that no rename or link between two calls can swap it.
// Where the thread takes links as entries of their own (DosSetLinkMode), a
// link is listed as itself, a dangling one too, and never walked into.
#include "../DosFiles.h"
#include "DriveTable.h"
#include "ErrorMapping.h"
#include "FileMask.h"
#include "FileStatus.h"
#include "FoundEntries.h"
#include "LinkMode.h"
#include "OwnedFd.h"
#include "TrashDirectories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

using namespace dos;

namespace {

struct Search {
    FoundEntries entries;
    ULONG level = FIL_STANDARD;  // fixed by DosFindFirst for the handle
    bool open = false;
    // The directory read, as its device and inode.
    ULONGLONG volumeId = 0;
    ULONGLONG fileId = 0;
};

// HDIR_SYSTEM: one per thread, so it needs neither the map nor the lock.
thread_local Search systemSearch;

std::mutex searchMutex;
std::map<HDIR, Search> searches;
HDIR nextHandle = HDIR_SYSTEM + 1;

constexpr size_t MAX_NAME_LENGTH = 255;  // what a find record's achName holds
constexpr ULONG SPECIAL_ATTRIBUTES = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
constexpr ULONG MUST_HAVE_MASK = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

bool attributesWanted(ULONG entry, ULONG requested)
{
    ULONG allowed = requested & SPECIAL_ATTRIBUTES;
    ULONG mustHave = (requested >> 8) & MUST_HAVE_MASK;
    return (entry & SPECIAL_ATTRIBUTES & ~allowed) == 0 && (entry & mustHave) == mustHave;
}

ULONG recordSize(ULONG level)
{
    return level == FIL_STANDARDL ? sizeof(FILEFINDBUF3L) : sizeof(FILEFINDBUF3);
}

// Writes `value` into the record at `buffer` at the place of a field.
template <typename Value>
void put(char* buffer, size_t offset, const Value& value)
{
    std::memcpy(buffer + offset, &value, sizeof value);
}

// The fields both find records have, under the same names, the name up to
// its terminator. Each is written where the record holds it, so the
// caller's buffer need not be aligned for the record.
template <typename Record>
void putCommon(const FoundEntry& entry, char* buffer)
{
    put(buffer, offsetof(Record, oNextEntryOffset), ULONG{0});
    // The host keeps no creation time that every file system reports; the
    // last change of the file's data stands in for it.
    put(buffer, offsetof(Record, fdateCreation), entry.writeDate);
    put(buffer, offsetof(Record, ftimeCreation), entry.writeTime);
    put(buffer, offsetof(Record, fdateLastAccess), entry.accessDate);
    put(buffer, offsetof(Record, ftimeLastAccess), entry.accessTime);
    put(buffer, offsetof(Record, fdateLastWrite), entry.writeDate);
    put(buffer, offsetof(Record, ftimeLastWrite), entry.writeTime);
    put(buffer, offsetof(Record, attrFile), entry.attributes);
    put(buffer, offsetof(Record, cchName), entry.nameLength);
    // The name's stored bytes, zeros after its terminator, fit the record's 256.
    copyWords(buffer + offsetof(Record, achName), entry.name(), entry.storedNameBytes());
}

void fillBuffer(ULONG level, const FoundEntry& entry, PVOID buffer)
{
    auto* bytes = static_cast<char*>(buffer);
    if (level == FIL_STANDARDL) {
        putCommon<FILEFINDBUF3L>(entry, bytes);
        put(bytes, offsetof(FILEFINDBUF3L, cbFile), entry.size);
        put(bytes, offsetof(FILEFINDBUF3L, cbFileAlloc), entry.allocated);
        put(bytes, offsetof(FILEFINDBUF3L, lastWriteSeconds), entry.lastWriteSeconds);
    } else {
        putCommon<FILEFINDBUF3>(entry, bytes);
        put(bytes, offsetof(FILEFINDBUF3, cbFile), clampedSize(entry.size));
        put(bytes, offsetof(FILEFINDBUF3, cbFileAlloc), clampedSize(entry.allocated));
    }
}

// Adds an entry and its name to the search; the entry.
FoundEntry& addEntry(FoundEntries& entries, const DirectoryStamps& stamps, const char* name, size_t nameLength,
              const struct stat& st)
{
    FoundEntry& entry = entries.add(name, nameLength);
    entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<LONGLONG>(st.st_size);
    entry.allocated = static_cast<LONGLONG>(st.st_blocks) * 512;
    entry.lastWriteSeconds = static_cast<LONGLONG>(st.st_mtim.tv_sec);
    stamps.toDateTime(st.st_mtim, entry.writeDate, entry.writeTime);
    if (st.st_atim.tv_sec == st.st_mtim.tv_sec) {
        entry.accessDate = entry.writeDate;
        entry.accessTime = entry.writeTime;
    } else {
        stamps.toDateTime(st.st_atim, entry.accessDate, entry.accessTime);
    }
    entry.attributes = attributesOf(st, name);
    return entry;
}

APIRET nextEntry(Search& search, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames)
{
    if (!pfindbuf || cbfindbuf < recordSize(search.level)) return ERROR_BUFFER_OVERFLOW;
    const FoundEntry* entry = search.entries.next();
    if (!entry) {
        *pcFilenames = 0;
        return ERROR_NO_MORE_FILES;
    }
    fillBuffer(search.level, *entry, pfindbuf);
    *pcFilenames = 1;
    return NO_ERROR;
}

// Splits "X:dir\mask" into the directory to resolve and the name mask.
void splitSpec(const std::string& fileSpec, std::string& directory, std::string& mask)
{
    size_t slash = fileSpec.find_last_of("\\/");
    if (slash != std::string::npos) {
        directory = fileSpec.substr(0, slash + 1);
        mask = fileSpec.substr(slash + 1);
    } else if (fileSpec.size() >= 2 && fileSpec[1] == ':') {
        directory = fileSpec.substr(0, 2);
        mask = fileSpec.substr(2);
    } else {
        directory.assign(1, '.');
        mask = fileSpec;
    }
}

// Whether a walk passes over a name that the mask does not match: only a
// directory can still be wanted, and a link to one is never walked into.
bool mayBeDirectory(const dirent& item)
{
    return item.d_type == DT_DIR || item.d_type == DT_UNKNOWN || item.d_type == DT_LNK;
}

// For a walk: whether a name whose status (links followed) shows a
// directory is a symbolic link to it, which the walk leaves alone.
bool linkedDirectory(int dirFd, const dirent& item)
{
    if (item.d_type == DT_LNK) return true;
    if (item.d_type != DT_UNKNOWN) return false;
    struct stat own;
    return fstatat(dirFd, item.d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
}

// The marks of what a walk cannot take (FIND_LEFT_OUT); 0 for the rest.
ULONG leftOutMarks(const struct stat& st, bool noPath)
{
    ULONG marks = noPath ? FILE_NOPATH : 0;
    if (S_ISFIFO(st.st_mode)) marks |= FILE_PIPE;
    if (S_ISSOCK(st.st_mode)) marks |= FILE_SOCKET;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) marks |= FILE_DEVICE;
    return marks;
}

// How one search takes the names of its directory.
struct Listing {
    const std::string& mask;
    bool atRoot;
    bool walk;
    bool tellLeftOut;
    ULONG wanted;  // the attributes asked for, and what a walk tells it left out
    int follow;    // links followed, or taken as entries of their own
    DirectoryStamps stamps;
};

// Whether a name can be listed at all: "." and ".." only where asked for,
// and never a name a platform path cannot hold (a backslash, unless a walk
// tells it left it out; a name longer than a path's component, which some
// file systems allow).
bool listable(const Listing& listing, const char* name, size_t nameLength, bool noPath)
{
    bool dotEntry = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
    if (dotEntry && (listing.atRoot || listing.walk)) return false;
    return nameLength <= MAX_NAME_LENGTH && (!noPath || listing.tellLeftOut);
}

// Whether the entry, by its status, belongs in the search: a walk takes
// every directory the mask passes over but none it must not go into (a
// link to one, a trash), and the attributes decide the rest.
bool wantedStatus(const Listing& listing, int dirFd, const dirent& item, bool matches, const struct stat& st)
{
    const bool directory = S_ISDIR(st.st_mode);
    if (listing.walk && directory && linkedDirectory(dirFd, item)) return false;
    if (!matches && !directory) return false;
    if (listing.walk && directory && isTrashDirectory(dirFd, item.d_name, st)) return false;
    return attributesWanted(attributesOf(st, item.d_name), listing.wanted);
}

// Adds the entry `item` of the directory open as `dirFd` when the search
// wants it.
void takeIfWanted(const Listing& listing, int dirFd, const dirent& item, FoundEntries& entries)
{
    const char* name = item.d_name;
    size_t nameLength = std::strlen(name);
    const bool noPath = std::memchr(name, '\\', nameLength) != nullptr;
    if (!listable(listing, name, nameLength, noPath)) return;
    bool matches = maskMatches(listing.mask, name);
    if (!matches && !(listing.walk && mayBeDirectory(item))) return;
    struct stat st;
    if (fstatat(dirFd, name, &st, listing.follow) != 0) return;  // dangling link or gone meanwhile
    if (!wantedStatus(listing, dirFd, item, matches, st)) return;
    FoundEntry& entry = addEntry(entries, listing.stamps, name, nameLength, st);
    if (listing.tellLeftOut) entry.attributes |= leftOutMarks(st, noPath);
}

// The directory read, by its device and inode.
void noteIdentity(int dirFd, Search& search)
{
    struct stat own;
    if (fstat(dirFd, &own) != 0) return;
    search.volumeId = static_cast<ULONGLONG>(own.st_dev);
    search.fileId = static_cast<ULONGLONG>(own.st_ino);
}

APIRET readDirectory(const ResolvedPath& directory, const std::string& mask, ULONG attributes, Search& search)
{
    OwnedDir dir(opendir(directory.host.c_str()));
    if (!dir) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno);
    const int dirFd = dirfd(dir.get());
    noteIdentity(dirFd, search);
    const bool walk = (attributes & FIND_WALK) && (attributes & FILE_DIRECTORY);
    const bool tellLeftOut = walk && (attributes & FIND_LEFT_OUT);
    const Listing listing{mask,
                          directory.parts.empty(),
                          walk,
                          tellLeftOut,
                          attributes | (tellLeftOut ? FILE_SYSTEM : 0),
                          linksAsEntries() ? AT_SYMLINK_NOFOLLOW : 0,
                          DirectoryStamps()};
    while (const dirent* item = readdir(dir.get())) takeIfWanted(listing, dirFd, *item, search.entries);
    dir.reset();
    search.entries.sortByName();
    return NO_ERROR;
}

}  // namespace

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel)
{
    if (!pszFileSpec || !phdir || !pcFileNames) return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_STANDARDL) return ERROR_INVALID_LEVEL;
    if (!pfindbuf || cbBuf < recordSize(ulInfoLevel)) return ERROR_BUFFER_OVERFLOW;
    if (std::strlen(pszFileSpec) > CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;

    // A handle in use starts over.
    HDIR handle = *phdir;
    if (handle == HDIR_SYSTEM) {
        systemSearch = Search{};
    } else {
        std::lock_guard<std::mutex> lock(searchMutex);
        if (handle == HDIR_CREATE)
            handle = nextHandle++;
        else if (searches.find(handle) == searches.end())
            return ERROR_INVALID_HANDLE;
        searches.erase(handle);
    }
    *pcFileNames = 0;

    std::string directory, mask;
    splitSpec(pszFileSpec, directory, mask);
    ResolvedPath resolved;
    APIRET rc = resolvePath(directory.c_str(), resolved);
    if (rc != NO_ERROR) return rc;
    // The directory may have grown with the current directory in front:
    // the whole pattern must still fit, never cut.
    size_t patternLength = platformForm(resolved).size() + (resolved.parts.empty() ? 0 : 1) + mask.size();
    if (patternLength > CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
    if (mask.empty()) return ERROR_NO_MORE_FILES;

    Search search;
    search.level = ulInfoLevel;
    rc = readDirectory(resolved, mask, flAttribute, search);
    if (rc != NO_ERROR) return rc;
    if (search.entries.size() == 0) return ERROR_NO_MORE_FILES;

    fillBuffer(search.level, *search.entries.next(), pfindbuf);
    search.open = true;
    *pcFileNames = 1;
    *phdir = handle;
    if (handle == HDIR_SYSTEM) {
        systemSearch = std::move(search);
    } else {
        std::lock_guard<std::mutex> lock(searchMutex);
        searches[handle] = std::move(search);
    }
    return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames)
{
    if (!pcFilenames) return ERROR_INVALID_PARAMETER;
    if (hDir == HDIR_SYSTEM) {
        if (!systemSearch.open) return ERROR_INVALID_HANDLE;
        return nextEntry(systemSearch, pfindbuf, cbfindbuf, pcFilenames);
    }
    std::lock_guard<std::mutex> lock(searchMutex);
    auto found = searches.find(hDir);
    if (found == searches.end()) return ERROR_INVALID_HANDLE;
    return nextEntry(found->second, pfindbuf, cbfindbuf, pcFilenames);
}

APIRET DosFindClose(HDIR hDir)
{
    if (hDir == HDIR_SYSTEM) {
        if (!systemSearch.open) return ERROR_INVALID_HANDLE;
        systemSearch = Search{};
        return NO_ERROR;
    }
    std::lock_guard<std::mutex> lock(searchMutex);
    return searches.erase(hDir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosQueryFindIdentity(HDIR hDir, ULONGLONG* pVolumeId, ULONGLONG* pFileId)
{
    if (!pVolumeId || !pFileId) return ERROR_INVALID_PARAMETER;
    const Search* search = nullptr;
    std::unique_lock<std::mutex> lock(searchMutex, std::defer_lock);
    if (hDir == HDIR_SYSTEM) {
        search = &systemSearch;
    } else {
        lock.lock();
        auto found = searches.find(hDir);
        if (found != searches.end()) search = &found->second;
    }
    if (!search || !search->open) return ERROR_INVALID_HANDLE;
    *pVolumeId = search->volumeId;
    *pFileId = search->fileId;
    return NO_ERROR;
}
