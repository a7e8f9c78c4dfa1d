// Move and delete, and delete into the desktop's Trash (Trash.h). The
// read-only rules are checked here, not left to the kernel, so that they
// hold for every user, root included; a file goes to the Trash only where
// it could be deleted.
//
// A move never replaces: an existing target, whatever it is, makes it fail.
// On one host file system it is a rename. Where the two paths lie on one
// drive but on two host file systems (drive C: spans every mount), the file
// is copied beside the target (TemporaryCopy.h), put in place without
// replacing, and then the source is removed; between drives it fails with
// ERROR_NOT_SAME_DEVICE, for the caller to copy and delete. A symbolic link
// moves as the file it names, copied the same way, and then the link goes:
// the file it names stays as it is, and no link is left pointing nowhere.
#include "../DosFiles.h"
#include "DriveTable.h"
#include "ErrorMapping.h"
#include "FileStatus.h"
#include "TemporaryCopy.h"
#include "Trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using namespace dos;

namespace {

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// 0 or an errno (EEXIST when the target is there).
int renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A file system without the no-replace rename: check, then rename.
    struct stat target;
    if (lstat(to.c_str(), &target) == 0) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves the regular file that `from` is, or that the link `from` names, by
// copying it; `entry` is what lstat found at `from`. The source goes only
// when it is still the entry that was copied.
APIRET moveByCopying(const std::string& from, const std::string& to, const struct stat& entry)
{
    const bool link = S_ISLNK(entry.st_mode);
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (link ? 0 : O_NOFOLLOW));
    if (in < 0) return errorFromErrno(errno);  // a dangling link: the file is not found
    struct CloseOnExit {
        int fd;
        ~CloseOnExit() { close(fd); }
    } closeIn{in};
    struct stat source;
    if (fstat(in, &source) != 0) return errorFromErrno(errno);
    if (!S_ISREG(source.st_mode) || (!link && !sameEntry(source, entry))) return ERROR_ACCESS_DENIED;

    struct stat target;
    if (lstat(to.c_str(), &target) == 0) return errorFromErrno(S_ISDIR(target.st_mode) ? EISDIR : EEXIST);
    if (errno != ENOENT) return errorFromErrno(errno);

    TemporaryCopy temporary(directoryOf(to));
    APIRET rc = temporary.create();
    if (rc == NO_ERROR) rc = temporary.fill(in, source);
    if (rc == NO_ERROR) rc = temporary.place(to, TemporaryCopy::Placing::NeverReplace);
    if (rc != NO_ERROR) return rc;

    struct stat now;
    if (lstat(from.c_str(), &now) != 0 || !sameEntry(now, entry)) return ERROR_ACCESS_DENIED;
    return unlink(from.c_str()) == 0 ? NO_ERROR : errorFromErrno(errno);
}

// Whether the file may be deleted: NO_ERROR, or the refusal. Files only;
// a link counts as what it points at, as the searches show it.
APIRET checkDeletable(const std::string& host)
{
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return errorFromErrno(errno);
    if (S_ISDIR(st.st_mode)) return errorFromErrno(EISDIR);
    struct stat shown;  // a link counts as what it points at, as the searches show it
    if (stat(host.c_str(), &shown) == 0 && (S_ISDIR(shown.st_mode) || isReadOnly(shown)))
        return errorFromErrno(S_ISDIR(shown.st_mode) ? EISDIR : EACCES);
    return NO_ERROR;
}

}  // namespace

APIRET DosMove(PCSZ pszOld, PCSZ pszNew)
{
    ResolvedPath from, to;
    APIRET rc = resolvePath(pszOld, from);
    if (rc != NO_ERROR) return rc;
    rc = resolvePath(pszNew, to);
    if (rc != NO_ERROR) return rc;

    struct stat source;
    if (lstat(from.host.c_str(), &source) != 0) return errorFromErrno(errno);
    // Files only: a directory put in a file's place is never moved whole.
    if (S_ISDIR(source.st_mode)) return ERROR_ACCESS_DENIED;
    if (S_ISLNK(source.st_mode)) return moveByCopying(from.host, to.host, source);
    int error = renameWithoutReplacing(from.host, to.host);
    if (error == EXDEV && from.drive == to.drive && S_ISREG(source.st_mode))
        return moveByCopying(from.host, to.host, source);
    return errorFromErrno(error);
}

APIRET DosDelete(PCSZ pszFile)
{
    ResolvedPath file;
    APIRET rc = resolvePath(pszFile, file);
    if (rc == NO_ERROR) rc = checkDeletable(file.host);
    if (rc != NO_ERROR) return rc;
    if (unlink(file.host.c_str()) != 0) return errorFromErrno(errno);
    return NO_ERROR;
}

APIRET DosTrash(PCSZ pszFile)
{
    ResolvedPath file;
    APIRET rc = resolvePath(pszFile, file);
    if (rc == NO_ERROR) rc = checkDeletable(file.host);
    if (rc != NO_ERROR) return rc;
    return errorFromTrashErrno(trashFile(file.host));
}

APIRET DosDeleteDir(PCSZ pszDir)
{
    ResolvedPath dir;
    APIRET rc = resolvePath(pszDir, dir);
    if (rc != NO_ERROR) return rc;
    if (dir.parts.empty()) return ERROR_ACCESS_DENIED;  // never a drive's root
    if (rmdir(dir.host.c_str()) != 0) return errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno);
    return NO_ERROR;
}
