// Opening and reading files, and reading and writing their standard information.
// Reading follows symbolic links, as the searches show them; writing never
// does: a link cannot be opened for writing nor have its attributes set, so
// that protecting or unprotecting a name in a directory never changes a file
// outside it. A path is reached once (ReachedPath.h); a file is opened only
// when it is a regular one (RegularOpen.h).
#include "../DosFiles.h"
#include "ErrorMapping.h"
#include "FileStatus.h"
#include "LinkMode.h"
#include "PendingWrites.h"
#include "ReachedPath.h"
#include "RegularOpen.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

using namespace dos;

namespace {

constexpr ULONG ACCESS_MASK = 0x0007;
constexpr ULONG SHARE_MASK = 0x0070;

bool sameDateTime(FDATE a, FTIME at, FDATE b, FTIME bt)
{
    return std::memcmp(&a, &b, sizeof a) == 0 && std::memcmp(&at, &bt, sizeof at) == 0;
}

bool isZero(FDATE date, FTIME clock)
{
    FDATE zeroDate{};
    FTIME zeroTime{};
    return sameDateTime(date, clock, zeroDate, zeroTime);
}

// The host time to set for one date and time pair: left alone when it is
// zero or equal to what the file has, so writing back what was read keeps
// the file's exact time.
APIRET timeToSet(FDATE wanted, FTIME wantedClock, const timespec& current, timespec& out)
{
    FDATE date;
    FTIME clock;
    toDateTime(current, date, clock);
    if (isZero(wanted, wantedClock) || sameDateTime(wanted, wantedClock, date, clock)) {
        out.tv_sec = 0;
        out.tv_nsec = UTIME_OMIT;
        return NO_ERROR;
    }
    return fromDateTime(wanted, wantedClock, out) ? NO_ERROR : ERROR_INVALID_PARAMETER;
}

// The process's file-creation mask, read without changing it (umask()
// would set it for every thread while it is read back).
mode_t creationMask()
{
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        return static_cast<mode_t>(022);
    }();
    return mask;
}

// Clearing read-only gives write back to the owner and to each class that
// may read the file, as a new file would have it: protect then unprotect
// leaves a group-writable file group-writable again.
mode_t modeWithReadOnly(mode_t mode, bool readOnly)
{
    mode &= 07777;
    if (readOnly) return mode & ~static_cast<mode_t>(0222);
    if (mode & 0222) return mode;
    return mode | S_IWUSR | (((mode & 0044) >> 1) & ~creationMask());
}

// Writes dates and the read-only attribute; through `fd` when it is not -1,
// else by the name `name` in the open directory `directory`.
APIRET applyFileStatus(int fd, int directory, const std::string& name, const struct stat& st,
                       const FILESTATUS3& wanted)
{
    timespec times[2];
    APIRET rc = timeToSet(wanted.fdateLastAccess, wanted.ftimeLastAccess, st.st_atim, times[0]);
    if (rc == NO_ERROR) rc = timeToSet(wanted.fdateLastWrite, wanted.ftimeLastWrite, st.st_mtim, times[1]);
    if (rc != NO_ERROR) return rc;
    // By path, a link that took the file's place meanwhile is not followed.
    if (times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) {
        int done = fd >= 0 ? futimens(fd, times) : utimensat(directory, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
        if (done != 0) return errorFromErrno(errno);
    }
    mode_t mode = modeWithReadOnly(st.st_mode, wanted.attrFile & FILE_READONLY);
    if (mode != (st.st_mode & 07777)) {
        int done = fd >= 0 ? fchmod(fd, mode) : fchmodat(directory, name.c_str(), mode, AT_SYMLINK_NOFOLLOW);
        if (done != 0) return errorFromErrno(errno == EOPNOTSUPP ? ELOOP : errno);  // a link refuses so
    }
    return NO_ERROR;
}

// The large form: the last-write time to the second, and read-only, as
// `wanted` holds them; the other stamps stay.
APIRET applyExactWriteTime(int directory, const std::string& name, const struct stat& st, const FILESTATUS3L& wanted)
{
    FILESTATUS3 attributes{};
    attributes.attrFile = wanted.attrFile;  // the stamps zero: none set here
    APIRET rc = applyFileStatus(-1, directory, name, st, attributes);
    if (rc != NO_ERROR) return rc;
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(wanted.lastWriteSeconds), 0}};
    return utimensat(directory, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? NO_ERROR : errorFromErrno(errno);
}

APIRET checkInfoArguments(ULONG level, PVOID buffer, ULONG size)
{
    if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (!buffer || size < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
    return NO_ERROR;
}

// Writes the status of `st` into the caller's buffer: a FILESTATUS3, or with
// `large` a FILESTATUS3L (whole sizes, the exact last-write second).
void copyStatus(const struct stat& st, const char* name, bool large, PVOID buffer)
{
    FILESTATUS3 status;
    fillFileStatus(st, name, status);
    if (!large) {
        std::memcpy(buffer, &status, sizeof status);
        return;
    }
    FILESTATUS3L whole{status.fdateCreation, status.ftimeCreation, status.fdateLastAccess, status.ftimeLastAccess,
                       status.fdateLastWrite, status.ftimeLastWrite, st.st_size, st.st_blocks * 512LL,
                       status.attrFile, st.st_mtim.tv_sec};
    std::memcpy(buffer, &whole, sizeof whole);
}

}  // namespace

namespace {

// What DosOpen is asked for, read from its attribute, flags and mode.
struct OpenRequest {
    int flags = O_RDONLY;  // the host's access
    bool writing = false;
    bool replacing = false;
    ULONG ifExists = 0;
    bool createIfNew = false;
    mode_t createMode = 0666;
    int lockKind = LOCK_SH;
    bool sequential = false;  // read from start to end: read ahead
};

APIRET readRequest(ULONG attribute, ULONG openFlags, ULONG openMode, OpenRequest& request)
{
    ULONG access = openMode & ACCESS_MASK;
    if (access > OPEN_ACCESS_READWRITE) return ERROR_INVALID_PARAMETER;
    request.writing = access != OPEN_ACCESS_READONLY;
    request.flags = access == OPEN_ACCESS_READONLY ? O_RDONLY : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR;
    request.ifExists = openFlags & 0x000F;
    request.replacing = request.ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
    request.createIfNew = (openFlags & 0x00F0) == OPEN_ACTION_CREATE_IF_NEW;
    request.createMode = (attribute & FILE_READONLY) ? 0444 : 0666;
    // Sharing: a denying open takes the file for itself; others only share it.
    ULONG share = openMode & SHARE_MASK;
    request.lockKind = (share == OPEN_SHARE_DENYNONE || share == 0) ? LOCK_SH : LOCK_EX;
    request.sequential = (openMode & OPEN_FLAGS_SEQUENTIAL) != 0;
    return NO_ERROR;
}

// Whether anything is at the name. A link is never written through (nor is
// one put there meanwhile), so for writing the link itself is looked at.
APIRET lookAt(const ReachedPath& file, const OpenRequest& request, bool& exists)
{
    const int follow = request.writing || request.replacing ? AT_SYMLINK_NOFOLLOW : 0;
    struct stat st;
    exists = fstatat(file.directory.get(), file.name.c_str(), &st, follow) == 0;
    if (!exists && errno != ENOENT) return errorFromErrno(errno);
    return NO_ERROR;
}

// Opens the regular file that exists at `file` as asked; NO_ERROR or the
// refusal. Read-only is checked before anything is truncated.
APIRET openExisting(const ReachedPath& file, const OpenRequest& request, OwnedFd& fd, ULONG& action)
{
    if (request.ifExists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_ACCESS_DENIED;
    if (request.replacing && !request.writing) return ERROR_INVALID_PARAMETER;
    const bool changing = request.writing || request.replacing;
    struct stat st;
    APIRET rc = openRegular(file.directory.get(), file.name, request.flags & O_ACCMODE,
                            changing ? AtLink::Refuse : AtLink::Follow, fd, st);
    if (rc == ERROR_NOT_REGULAR_FILE) return ERROR_ACCESS_DENIED;
    if (rc != NO_ERROR) return rc;
    if (changing && isReadOnly(st)) return ERROR_ACCESS_DENIED;
    if (request.replacing && ftruncate(fd.get(), 0) != 0) return errorFromErrno(errno);
    action = request.replacing ? FILE_TRUNCATED : FILE_EXISTED;
    return NO_ERROR;
}

APIRET createNew(const ReachedPath& file, const OpenRequest& request, OwnedFd& fd, ULONG& action)
{
    if (!request.createIfNew) return ERROR_FILE_NOT_FOUND;
    fd.reset(openat(file.directory.get(), file.name.c_str(),
                    request.flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, request.createMode));
    if (!fd.valid()) return errorFromErrno(errno);
    action = FILE_CREATED;
    return NO_ERROR;
}

// Takes the lock the sharing asks for; a file this open created goes again
// when it cannot be had.
APIRET share(const ReachedPath& file, const OpenRequest& request, const OwnedFd& fd, ULONG action)
{
    if (flock(fd.get(), request.lockKind | LOCK_NB) == 0) return NO_ERROR;
    int error = errno;
    if (action == FILE_CREATED) unlinkat(file.directory.get(), file.name.c_str(), 0);
    return error == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : errorFromErrno(error);
}

}  // namespace

APIRET DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction, ULONG /*cbFile*/, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PVOID /*peaop2*/)
{
    if (!pHf || !pulAction) return ERROR_INVALID_PARAMETER;
    ReachedPath file;
    APIRET rc = reachPath(pszFileName, file);
    if (rc != NO_ERROR) return rc;
    OpenRequest request;
    rc = readRequest(ulAttribute, fsOpenFlags, fsOpenMode, request);
    if (rc != NO_ERROR) return rc;
    // An open that never creates goes straight to the file: its own lookup
    // tells a missing one (ENOENT, ERROR_FILE_NOT_FOUND), one call fewer.
    bool exists = !request.createIfNew && request.ifExists != OPEN_ACTION_FAIL_IF_EXISTS;
    if (!exists) rc = lookAt(file, request, exists);
    if (rc != NO_ERROR) return rc;
    OwnedFd fd;
    ULONG action = FILE_EXISTED;
    rc = exists ? openExisting(file, request, fd, action) : createNew(file, request, fd, action);
    if (rc != NO_ERROR) return rc;
    rc = share(file, request, fd, action);
    if (rc != NO_ERROR) return rc;
    // Only advice: a file system that cannot take it reads as it would.
    if (request.sequential) posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    *pHf = static_cast<HFILE>(fd.release());
    *pulAction = action;
    return NO_ERROR;
}

APIRET DosClose(HFILE hFile)
{
    // The caller's handle: from here on this call owns it.
    const int fd = static_cast<int>(hFile);
    if (fd < 0) return ERROR_INVALID_HANDLE;
    return OwnedFd(fd).closeNow() == 0 ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    if (!pcbActual || (!pBuffer && cbRead > 0)) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    ssize_t got;
    do
        got = read(static_cast<int>(hFile), pBuffer, cbRead);
    while (got < 0 && errno == EINTR);
    if (got < 0) return errorFromErrno(errno);
    *pcbActual = static_cast<ULONG>(got);
    return NO_ERROR;
}

APIRET DosResetBuffer(HFILE hFile)
{
    if (hFile == RESET_ALL_BUFFERS) return flushPendingWrites();
    return fsync(static_cast<int>(hFile)) == 0 ? NO_ERROR : errorFromErrno(errno);
}

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf)
{
    const bool large = ulInfoLevel == FIL_STANDARDL;
    if (large && (!pInfo || cbInfoBuf < sizeof(FILESTATUS3L))) return ERROR_BUFFER_OVERFLOW;
    APIRET rc = large ? NO_ERROR : checkInfoArguments(ulInfoLevel, pInfo, cbInfoBuf);
    if (rc != NO_ERROR) return rc;
    struct stat st;
    if (fstat(static_cast<int>(hf), &st) != 0) return errorFromErrno(errno);
    copyStatus(st, "", large, pInfo);
    return NO_ERROR;
}

APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf)
{
    APIRET rc = checkInfoArguments(ulInfoLevel, pInfoBuf, cbInfoBuf);
    if (rc != NO_ERROR) return rc;
    // Only through a handle opened for writing, which never is a link's.
    int access = fcntl(static_cast<int>(hf), F_GETFL);
    if (access < 0) return errorFromErrno(errno);
    if ((access & O_ACCMODE) == O_RDONLY) return ERROR_ACCESS_DENIED;
    struct stat st;
    if (fstat(static_cast<int>(hf), &st) != 0) return errorFromErrno(errno);
    FILESTATUS3 wanted;
    std::memcpy(&wanted, pInfoBuf, sizeof wanted);
    return applyFileStatus(static_cast<int>(hf), -1, std::string(), st, wanted);
}

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf)
{
    const bool large = ulInfoLevel == FIL_STANDARDL;
    if (large && (!pInfoBuf || cbInfoBuf < sizeof(FILESTATUS3L))) return ERROR_BUFFER_OVERFLOW;
    APIRET rc = large ? NO_ERROR : checkInfoArguments(ulInfoLevel, pInfoBuf, cbInfoBuf);
    if (rc != NO_ERROR) return rc;
    ReachedPath file;
    rc = reachPath(pszPathName, file);
    if (rc != NO_ERROR) return rc;
    struct stat st;
    if (fstatat(file.directory.get(), file.name.c_str(), &st, linksAsEntries() ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return errorFromErrno(errno);
    copyStatus(st, file.name == "." ? "" : file.name.c_str(), large, pInfoBuf);
    return NO_ERROR;
}

APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG /*flOptions*/)
{
    const bool large = ulInfoLevel == FIL_STANDARDL;
    if (large && (!pInfoBuf || cbInfoBuf < sizeof(FILESTATUS3L))) return ERROR_BUFFER_OVERFLOW;
    APIRET rc = large ? NO_ERROR : checkInfoArguments(ulInfoLevel, pInfoBuf, cbInfoBuf);
    if (rc != NO_ERROR) return rc;
    ReachedPath file;
    rc = reachPath(pszPathName, file);
    if (rc != NO_ERROR) return rc;
    struct stat st;
    if (fstatat(file.directory.get(), file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errorFromErrno(errno);
    if (S_ISLNK(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (large) {
        FILESTATUS3L whole;
        std::memcpy(&whole, pInfoBuf, sizeof whole);
        return applyExactWriteTime(file.directory.get(), file.name, st, whole);
    }
    FILESTATUS3 wanted;
    std::memcpy(&wanted, pInfoBuf, sizeof wanted);
    return applyFileStatus(-1, file.directory.get(), file.name, st, wanted);
}

APIRET DosQueryLinkText(PCSZ pszLink, PCHAR pBuf, ULONG cbBuf)
{
    if (!pBuf || cbBuf == 0) return ERROR_INVALID_PARAMETER;
    ReachedPath link;
    APIRET rc = reachPath(pszLink, link);
    if (rc != NO_ERROR) return rc;
    const ssize_t length = readlinkat(link.directory.get(), link.name.c_str(), pBuf, cbBuf);
    if (length < 0) return errno == EINVAL ? ERROR_INVALID_PARAMETER : errorFromErrno(errno);
    if (static_cast<ULONG>(length) >= cbBuf) return ERROR_BUFFER_OVERFLOW;
    pBuf[length] = '\0';
    return NO_ERROR;
}

APIRET DosQueryPathIdentity(PCSZ pszPathName, ULONGLONG* pVolumeId, ULONGLONG* pFileId)
{
    if (!pVolumeId || !pFileId) return ERROR_INVALID_PARAMETER;
    ReachedPath file;
    APIRET rc = reachPath(pszPathName, file);
    if (rc != NO_ERROR) return rc;
    struct stat st;
    if (fstatat(file.directory.get(), file.name.c_str(), &st, linksAsEntries() ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return errorFromErrno(errno);
    *pVolumeId = static_cast<ULONGLONG>(st.st_dev);
    *pFileId = static_cast<ULONGLONG>(st.st_ino);
    return NO_ERROR;
}
