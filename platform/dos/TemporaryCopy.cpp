#include "TemporaryCopy.h"

#include "CopyData.h"
#include "CopyLeftovers.h"
#include "CopyMetadata.h"
#include "ErrorMapping.h"
#include "PendingWrites.h"
#include "Trash.h"
#include "../ErrorCodes.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace dos {
namespace {

// A file system without flock (NFS mounted without a lock daemon): its
// copies go unlocked, and its cleaners, unable to lock either, remove nothing.
bool locksUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL; }

// Tries to make a locked temporary file; 0, or an errno (EAGAIN when a
// cleaner took the name meanwhile).
int makeLocked(const std::string& directory, std::string& path, int& fd)
{
    path = directory + (directory.back() == '/' ? "" : "/") + TEMPORARY_COPY_TEMPLATE;
    fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    while (flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        if (locksUnsupported(errno)) return 0;
        int error = errno;
        unlink(path.c_str());
        close(fd);
        fd = -1;
        return error;
    }
    struct stat held, named;
    if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        return 0;
    close(fd);  // the name is no longer this file's
    fd = -1;
    return EAGAIN;
}

// 0 or an errno; a file system that does not write directories through
// (EINVAL) has nothing to write.
int syncDirectory(const std::string& directory)
{
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return error;
}

}  // namespace

std::string directoryOf(const std::string& host)
{
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

TemporaryCopy::TemporaryCopy(std::string directory) : directory_(std::move(directory)) {}

TemporaryCopy::~TemporaryCopy() { discard(); }

void TemporaryCopy::discard()
{
    if (fd_ < 0) return;
    unlink(path_.c_str());  // while the lock is held, so no cleaner is misled
    close(fd_);
    fd_ = -1;
}

APIRET TemporaryCopy::create()
{
    struct stat status;
    if (stat(directory_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return ERROR_PATH_NOT_FOUND;
    cleanLeftoversOnce(directory_, status);
    int error = 0;
    // A cleaner can take only a file made an instant before, between its
    // making and its lock; three such losses in a row are not a race.
    for (int attempt = 0; attempt < 3; ++attempt) {
        error = makeLocked(directory_, path_, fd_);
        if (error != EAGAIN) break;
    }
    return errorFromErrno(error);
}

APIRET TemporaryCopy::fill(int source, const struct stat& sourceStatus)
{
    APIRET rc = copyData(source, sourceStatus, fd_);
    if (rc == NO_ERROR) rc = copyMetadata(source, sourceStatus, fd_);
    if (rc != NO_ERROR) discard();
    return rc;
}

int TemporaryCopy::renameWithoutReplacing(const std::string& target)
{
    if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No such rename here: a second name never replaces either.
    if (link(path_.c_str(), target.c_str()) == 0) {
        unlink(path_.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
    // Nor hard links (FAT): look, then rename; the one way left.
    struct stat existing;
    if (lstat(target.c_str(), &existing) == 0) return EEXIST;
    return rename(path_.c_str(), target.c_str()) == 0 ? 0 : errno;
}

APIRET TemporaryCopy::renameKeeping(const std::string& target)
{
    TrashEntry kept;
    int error = keepInTrash(target, kept);
    // Gone meanwhile: nothing to keep, and nothing that comes now is replaced.
    if (error == ENOENT) return errorFromErrno(renameWithoutReplacing(target));
    // Refused a hard link (a file system without them, or another's file
    // under protected links): no Trash can keep this file.
    if (error == EPERM) return ERROR_NO_TRASH;
    if (error != 0) return errorFromTrashErrno(error);
    if (rename(path_.c_str(), target.c_str()) == 0) return NO_ERROR;
    error = errno;
    forgetTrashEntry(kept);
    return errorFromErrno(error);
}

APIRET TemporaryCopy::place(const std::string& target, Placing how)
{
    // Written through before the rename wherever a crash could otherwise
    // leave an empty file where there was one (a replaced file) or where the
    // only other copy is about to go (a move). A copy under a new name waits
    // for the run's end, when all are written through at once: until then
    // its source is there.
    struct stat existing;
    const bool replacing = how != Placing::NeverReplace && lstat(target.c_str(), &existing) == 0;
    const bool throughNow = replacing || how == Placing::NeverReplace;
    if (throughNow && fsync(fd_) != 0) {
        int error = errno;
        discard();
        return errorFromErrno(error);
    }
    APIRET rc;
    if (how == Placing::Replace)
        rc = errorFromErrno(rename(path_.c_str(), target.c_str()) == 0 ? 0 : errno);
    else if (how == Placing::KeepReplaced && replacing)
        rc = renameKeeping(target);
    else  // never replacing; nor, while keeping, a file that came since the look
        rc = errorFromErrno(renameWithoutReplacing(target));
    if (rc != NO_ERROR) {
        discard();
        return rc;
    }
    close(fd_);  // the lock goes with the temporary name
    fd_ = -1;
    // A move deletes its source next: its new name must be on the disk first.
    if (how == Placing::NeverReplace) return errorFromErrno(syncDirectory(directory_));
    notePendingWrite(directory_);
    return NO_ERROR;
}

}  // namespace dos
