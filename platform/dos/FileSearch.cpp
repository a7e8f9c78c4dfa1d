// Directory searches: the whole directory is read, filtered and sorted when
// the search starts, then handed out one entry per call.
#include "../DosFiles.h"
#include "DriveTable.h"
#include "ErrorMapping.h"
#include "FileMask.h"
#include "FileStatus.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace dos;

namespace {

struct FoundEntry {
    std::string name;
    FILESTATUS3 status;
};

struct Search {
    std::vector<FoundEntry> entries;
    size_t next = 0;
};

std::mutex searchMutex;
std::map<HDIR, Search> searches;
HDIR nextHandle = HDIR_SYSTEM + 1;

constexpr ULONG SPECIAL_ATTRIBUTES = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
constexpr ULONG MUST_HAVE_MASK = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

bool attributesWanted(ULONG entry, ULONG requested)
{
    ULONG allowed = requested & SPECIAL_ATTRIBUTES;
    ULONG mustHave = (requested >> 8) & MUST_HAVE_MASK;
    return (entry & SPECIAL_ATTRIBUTES & ~allowed) == 0 && (entry & mustHave) == mustHave;
}

void fillBuffer(const FoundEntry& entry, PVOID buffer)
{
    FILEFINDBUF3 find;
    std::memset(&find, 0, sizeof find);
    find.oNextEntryOffset = 0;
    find.fdateCreation = entry.status.fdateCreation;
    find.ftimeCreation = entry.status.ftimeCreation;
    find.fdateLastAccess = entry.status.fdateLastAccess;
    find.ftimeLastAccess = entry.status.ftimeLastAccess;
    find.fdateLastWrite = entry.status.fdateLastWrite;
    find.ftimeLastWrite = entry.status.ftimeLastWrite;
    find.cbFile = entry.status.cbFile;
    find.cbFileAlloc = entry.status.cbFileAlloc;
    find.attrFile = entry.status.attrFile;
    find.cchName = static_cast<UCHAR>(entry.name.size());
    std::memcpy(find.achName, entry.name.c_str(), entry.name.size() + 1);
    std::memcpy(buffer, &find, sizeof find);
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
        directory = ".";
        mask = fileSpec;
    }
}

APIRET readDirectory(const ResolvedPath& directory, const std::string& mask, ULONG attributes,
                     std::vector<FoundEntry>& found)
{
    DIR* dir = opendir(directory.host.c_str());
    if (!dir) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno);
    int dirFd = dirfd(dir);
    bool atRoot = directory.parts.empty();
    while (dirent* item = readdir(dir)) {
        const char* name = item->d_name;
        bool dotEntry = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
        if (dotEntry && atRoot) continue;
        // A host name with a backslash cannot be written as a platform path.
        if (std::strchr(name, '\\')) continue;
        if (!maskMatches(mask, name)) continue;
        struct stat st;
        if (fstatat(dirFd, name, &st, 0) != 0) continue;  // dangling link or gone meanwhile
        FoundEntry entry;
        fillFileStatus(st, name, entry.status);
        if (!attributesWanted(entry.status.attrFile, attributes)) continue;
        entry.name = name;
        found.push_back(std::move(entry));
    }
    closedir(dir);
    // Ascending byte order of the names, as the platform's directories keep them.
    std::sort(found.begin(), found.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
    return NO_ERROR;
}

}  // namespace

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel)
{
    if (!pszFileSpec || !phdir || !pcFileNames) return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (!pfindbuf || cbBuf < sizeof(FILEFINDBUF3)) return ERROR_BUFFER_OVERFLOW;
    if (std::strlen(pszFileSpec) > CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;

    HDIR handle = *phdir;
    {
        std::lock_guard<std::mutex> lock(searchMutex);
        if (handle == HDIR_CREATE)
            handle = nextHandle++;
        else if (handle != HDIR_SYSTEM && searches.find(handle) == searches.end())
            return ERROR_INVALID_HANDLE;
        searches.erase(handle);  // a handle in use starts over
    }
    *pcFileNames = 0;

    std::string directory, mask;
    splitSpec(pszFileSpec, directory, mask);
    ResolvedPath resolved;
    APIRET rc = resolvePath(directory.c_str(), resolved);
    if (rc != NO_ERROR) return rc;
    if (mask.empty()) return ERROR_NO_MORE_FILES;

    Search search;
    rc = readDirectory(resolved, mask, flAttribute, search.entries);
    if (rc != NO_ERROR) return rc;
    if (search.entries.empty()) return ERROR_NO_MORE_FILES;

    fillBuffer(search.entries[0], pfindbuf);
    search.next = 1;
    *pcFileNames = 1;
    *phdir = handle;
    std::lock_guard<std::mutex> lock(searchMutex);
    searches[handle] = std::move(search);
    return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames)
{
    if (!pcFilenames) return ERROR_INVALID_PARAMETER;
    if (!pfindbuf || cbfindbuf < sizeof(FILEFINDBUF3)) return ERROR_BUFFER_OVERFLOW;
    std::lock_guard<std::mutex> lock(searchMutex);
    auto found = searches.find(hDir);
    if (found == searches.end()) return ERROR_INVALID_HANDLE;
    Search& search = found->second;
    if (search.next >= search.entries.size()) {
        *pcFilenames = 0;
        return ERROR_NO_MORE_FILES;
    }
    fillBuffer(search.entries[search.next++], pfindbuf);
    *pcFilenames = 1;
    return NO_ERROR;
}

APIRET DosFindClose(HDIR hDir)
{
    std::lock_guard<std::mutex> lock(searchMutex);
    return searches.erase(hDir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
