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
#include <climits>

namespace dos {
namespace {

// A file system without flock (NFS mounted without a lock daemon): its
// copies go unlocked, and its cleaners, unable to lock either, remove nothing.
bool locksUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// A file system that gives no file a second name (FAT, exFAT), or not this
// file (another's, under protected links; too many links already).
bool noHardLink(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK; }

// Whether a file that got no second name may go into the Trash itself:
// where the file system has none to give, not where protected links refuse
// another user's file a link (EPERM then too; the user's own files, and
// every file for root, are never refused so).
bool mayKeepByMoving(int directory, const std::string& name, int error)
{
    if (error != EPERM) return true;
    struct stat file;
    return geteuid() == 0 ||
           (fstatat(directory, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 && file.st_uid == geteuid());
}

// A new file of a free name in `directory`, as mkostemp makes one (0600,
// never through a link).
int makeNew(int directory, std::string& name, OwnedFd& fd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName();
        fd.reset(openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.valid()) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Tries to make a locked temporary file; 0, or an errno (EAGAIN when a
// cleaner took the name meanwhile).
int makeLocked(int directory, std::string& name, OwnedFd& fd)
{
    if (int error = makeNew(directory, name, fd)) return error;
    while (flock(fd.get(), LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        if (locksUnsupported(errno)) return 0;
        int error = errno;
        unlinkat(directory, name.c_str(), 0);
        fd.reset();
        return error;
    }
    struct stat held, named;
    if (fstat(fd.get(), &held) == 0 && fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        return 0;
    fd.reset();  // the name is no longer this file's
    return EAGAIN;
}

// 0 or an errno; a file system that does not write directories through
// (EINVAL) has nothing to write.
int syncDirectory(int directory)
{
    OwnedFd readable(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.valid()) return errno;
    return fsync(readable.get()) == 0 || errno == EINVAL ? 0 : errno;
}

}  // namespace

TemporaryCopy::TemporaryCopy(int directory) : directory_(directory) {}

TemporaryCopy::~TemporaryCopy() { discard(); }

void TemporaryCopy::discard()
{
    if (!fd_.valid() && !link_) return;
    unlinkat(directory_, name_.c_str(), 0);  // while the lock is held, so no cleaner is misled
    fd_.reset();
    link_ = false;
}

APIRET TemporaryCopy::create()
{
    struct stat status;
    if (fstat(directory_, &status) != 0 || !S_ISDIR(status.st_mode)) return ERROR_PATH_NOT_FOUND;
    cleanLeftoversOnce(directory_);
    int error = 0;
    // A cleaner can take only a file made an instant before, between its
    // making and its lock; three such losses in a row are not a race.
    for (int attempt = 0; attempt < 3; ++attempt) {
        error = makeLocked(directory_, name_, fd_);
        if (error != EAGAIN) break;
    }
    return errorFromErrno(error);
}

APIRET TemporaryCopy::createLink(int from, const std::string& name, const struct stat& linkStatus)
{
    char text[PATH_MAX];
    const ssize_t length = readlinkat(from, name.c_str(), text, sizeof text - 1);
    if (length < 0) return errorFromErrno(errno);
    if (static_cast<size_t>(length) >= sizeof text - 1) return errorFromErrno(ENAMETOOLONG);
    text[length] = '\0';
    struct stat status;
    if (fstat(directory_, &status) != 0 || !S_ISDIR(status.st_mode)) return ERROR_PATH_NOT_FOUND;
    cleanLeftoversOnce(directory_);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        name_ = temporaryName();
        error = symlinkat(text, directory_, name_.c_str()) == 0 ? 0 : errno;
    }
    if (error != 0) return errorFromErrno(error);
    link_ = true;
    // The link's own times, as a copied file keeps its source's.
    const timespec times[2] = {linkStatus.st_atim, linkStatus.st_mtim};
    if (utimensat(directory_, name_.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0 && errno != EOPNOTSUPP) {
        error = errno;
        discard();
        return errorFromErrno(error);
    }
    return NO_ERROR;
}

APIRET TemporaryCopy::fill(int source, const struct stat& sourceStatus)
{
    APIRET rc = copyData(source, sourceStatus, fd_.get());
    if (rc == NO_ERROR) rc = copyMetadata(source, sourceStatus, fd_.get());
    if (rc != NO_ERROR) discard();
    return rc;
}

int TemporaryCopy::renameWithoutReplacing(const std::string& target)
{
    const char* from = name_.c_str();
    if (renameat2(directory_, from, directory_, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No such rename here: a second name never replaces either.
    if (linkat(directory_, from, directory_, target.c_str(), 0) == 0) {
        unlinkat(directory_, from, 0);
        return 0;
    }
    if (!noHardLink(errno)) return errno;
    // Nor hard links (FAT): look, then rename; the one way left.
    struct stat existing;
    if (fstatat(directory_, target.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(directory_, from, directory_, target.c_str()) == 0 ? 0 : errno;
}

APIRET TemporaryCopy::renameKeeping(const std::string& target)
{
    TrashEntry kept;
    int error = keepInTrash(directory_, target, kept);
    // Gone meanwhile: nothing to keep, and nothing that comes now is replaced.
    if (error == ENOENT) return errorFromErrno(renameWithoutReplacing(target));
    if (noHardLink(error) && mayKeepByMoving(directory_, target, error)) {
        // No second name to keep it by: the old file itself goes into the
        // Trash, and the copy takes the free name; should that fail, the old
        // file comes back. Its name stands empty for that instant only.
        error = trashFile(directory_, target, &kept);
        if (error == ENOENT) return errorFromErrno(renameWithoutReplacing(target));
        if (error != 0) return errorFromTrashErrno(error);
        error = renameWithoutReplacing(target);
        if (error != 0) putBackFromTrash(kept, directory_, target);
        return errorFromErrno(error);
    }
    // Refused a hard link to another user's file: no Trash may keep it.
    if (error == EPERM) return ERROR_NO_TRASH;
    if (error != 0) return errorFromTrashErrno(error);
    if (renameat(directory_, name_.c_str(), directory_, target.c_str()) == 0) return NO_ERROR;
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
    const bool replacing =
        how != Placing::NeverReplace && fstatat(directory_, target.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    const bool throughNow = replacing || how == Placing::NeverReplace;
    if (throughNow && fd_.valid() && fsync(fd_.get()) != 0) {
        int error = errno;
        discard();
        return errorFromErrno(error);
    }
    APIRET rc;
    if (how == Placing::Replace)
        rc = errorFromErrno(renameat(directory_, name_.c_str(), directory_, target.c_str()) == 0 ? 0 : errno);
    else if (how == Placing::KeepReplaced && replacing)
        rc = renameKeeping(target);
    else  // never replacing; nor, while keeping, a file that came since the look
        rc = errorFromErrno(renameWithoutReplacing(target));
    if (rc != NO_ERROR) {
        discard();
        return rc;
    }
    fd_.reset();  // the lock goes with the temporary name
    link_ = false;
    // A move deletes its source next: its new name must be on the disk first.
    if (how == Placing::NeverReplace) return errorFromErrno(syncDirectory(directory_));
    notePendingWrite(directory_);
    return NO_ERROR;
}

}  // namespace dos
