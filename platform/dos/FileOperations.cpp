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
// the file it names stays as it is, and no link is left pointing nowhere;
// where links are entries of their own (DosSetLinkMode), the link itself
// moves.
// Each path is reached once (ReachedPath.h) and every step acts in the
// directory reached, by the file's own name.
#include "../DosFiles.h"
#include "ErrorMapping.h"
#include "FileStatus.h"
#include "LinkMode.h"
#include "ReachedPath.h"
#include "RegularOpen.h"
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
int renameWithoutReplacing(const ReachedPath& from, const ReachedPath& to)
{
    const int fromDir = from.directory.get(), toDir = to.directory.get();
    if (renameat2(fromDir, from.name.c_str(), toDir, to.name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A file system without the no-replace rename: check, then rename.
    struct stat target;
    if (fstatat(toDir, to.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(fromDir, from.name.c_str(), toDir, to.name.c_str()) == 0 ? 0 : errno;
}

// The source of a move once its copy is in place: removed only when it is
// still the entry that was copied (else ERROR_ACCESS_DENIED, the copy stays).
APIRET removeIfStill(const ReachedPath& from, const struct stat& entry)
{
    struct stat now;
    if (fstatat(from.directory.get(), from.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(now, entry))
        return ERROR_ACCESS_DENIED;
    return unlinkat(from.directory.get(), from.name.c_str(), 0) == 0 ? NO_ERROR : errorFromErrno(errno);
}

// Moves the regular file that `from` is, or that the link `from` names, by
// copying it; `entry` is what was found at `from` without following a link.
// The source goes only when it is still the entry that was copied.
APIRET moveByCopying(const ReachedPath& from, const ReachedPath& to, const struct stat& entry)
{
    const bool link = S_ISLNK(entry.st_mode);
    OwnedFd in;
    struct stat source;
    APIRET rc = openRegular(from.directory.get(), from.name, O_RDONLY, link ? AtLink::Follow : AtLink::Refuse, in,
                            source);
    if (rc != NO_ERROR) return rc;  // a dangling link: the file is not found
    if (!link && !sameEntry(source, entry)) return ERROR_ACCESS_DENIED;

    struct stat target;
    if (fstatat(to.directory.get(), to.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0)
        return errorFromErrno(S_ISDIR(target.st_mode) ? EISDIR : EEXIST);
    if (errno != ENOENT) return errorFromErrno(errno);

    TemporaryCopy temporary(to.directory.get());
    rc = temporary.create();
    if (rc == NO_ERROR) rc = temporary.fill(in.get(), source);
    if (rc == NO_ERROR) rc = temporary.place(to.name, TemporaryCopy::Placing::NeverReplace);
    return rc == NO_ERROR ? removeIfStill(from, entry) : rc;
}

// A link moved to another file system of the drive, where links are
// entries of their own: a new link holding the same path, never replacing,
// then the old link goes if it is still the one read.
APIRET moveLinkByCopying(const ReachedPath& from, const ReachedPath& to, const struct stat& entry)
{
    TemporaryCopy temporary(to.directory.get());
    APIRET rc = temporary.createLink(from.directory.get(), from.name, entry);
    if (rc == NO_ERROR) rc = temporary.place(to.name, TemporaryCopy::Placing::NeverReplace);
    return rc == NO_ERROR ? removeIfStill(from, entry) : rc;
}

// Whether the file may be deleted: NO_ERROR, or the refusal. Files only;
// a link counts as what it points at, as the searches show it (where links
// are entries of their own, a link is always a file).
APIRET checkDeletable(const ReachedPath& file)
{
    struct stat st;
    if (fstatat(file.directory.get(), file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errorFromErrno(errno);
    if (S_ISDIR(st.st_mode)) return errorFromErrno(EISDIR);
    if (S_ISLNK(st.st_mode) && linksAsEntries()) return NO_ERROR;
    struct stat shown;
    if (fstatat(file.directory.get(), file.name.c_str(), &shown, 0) == 0 &&
        (S_ISDIR(shown.st_mode) || isReadOnly(shown)))
        return errorFromErrno(S_ISDIR(shown.st_mode) ? EISDIR : EACCES);
    return NO_ERROR;
}

}  // namespace

APIRET DosMove(PCSZ pszOld, PCSZ pszNew)
{
    ResolvedPath fromPath, toPath;
    APIRET rc = resolvePath(pszOld, fromPath);
    if (rc == NO_ERROR) rc = resolvePath(pszNew, toPath);
    ReachedPath from, to;
    if (rc == NO_ERROR) rc = reachPath(fromPath, from);
    if (rc == NO_ERROR) rc = reachPath(toPath, to);
    if (rc != NO_ERROR) return rc;

    struct stat source;
    if (fstatat(from.directory.get(), from.name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0)
        return errorFromErrno(errno);
    // Files only: a directory put in a file's place is never moved whole.
    if (S_ISDIR(source.st_mode)) return ERROR_ACCESS_DENIED;
    const bool linkItself = S_ISLNK(source.st_mode) && linksAsEntries();
    if (S_ISLNK(source.st_mode) && !linkItself) return moveByCopying(from, to, source);
    int error = renameWithoutReplacing(from, to);
    if (error == EXDEV && fromPath.drive == toPath.drive && linkItself) return moveLinkByCopying(from, to, source);
    if (error == EXDEV && fromPath.drive == toPath.drive && S_ISREG(source.st_mode))
        return moveByCopying(from, to, source);
    return errorFromErrno(error);
}

APIRET DosDelete(PCSZ pszFile)
{
    ReachedPath file;
    APIRET rc = reachPath(pszFile, file);
    if (rc == NO_ERROR) rc = checkDeletable(file);
    if (rc != NO_ERROR) return rc;
    if (unlinkat(file.directory.get(), file.name.c_str(), 0) != 0) return errorFromErrno(errno);
    return NO_ERROR;
}

APIRET DosTrash(PCSZ pszFile)
{
    ReachedPath file;
    APIRET rc = reachPath(pszFile, file);
    if (rc == NO_ERROR) rc = checkDeletable(file);
    if (rc != NO_ERROR) return rc;
    return errorFromTrashErrno(trashFile(file.directory.get(), file.name));
}

APIRET DosDeleteDir(PCSZ pszDir)
{
    ResolvedPath path;
    APIRET rc = resolvePath(pszDir, path);
    if (rc != NO_ERROR) return rc;
    if (path.parts.empty()) return ERROR_ACCESS_DENIED;  // never a drive's root
    ReachedPath dir;
    rc = reachPath(path, dir);
    if (rc != NO_ERROR) return rc;
    if (unlinkat(dir.directory.get(), dir.name.c_str(), AT_REMOVEDIR) != 0)
        return errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno);
    return NO_ERROR;
}
