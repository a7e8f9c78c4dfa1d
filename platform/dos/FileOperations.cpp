// Move and delete. The read-only rules are checked here, not left to the
// kernel, so that they hold for every user, root included.
#include "../DosFiles.h"
#include "DriveTable.h"
#include "ErrorMapping.h"
#include "FileStatus.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace dos;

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
    // Never replaces: an existing target makes the move fail.
    if (renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, to.host.c_str(), RENAME_NOREPLACE) == 0)
        return NO_ERROR;
    if (errno != EINVAL) return errorFromErrno(errno);
    // A file system without the no-replace rename: check, then rename.
    struct stat target;
    if (lstat(to.host.c_str(), &target) == 0) return ERROR_ACCESS_DENIED;
    if (rename(from.host.c_str(), to.host.c_str()) != 0) return errorFromErrno(errno);
    return NO_ERROR;
}

APIRET DosDelete(PCSZ pszFile)
{
    ResolvedPath file;
    APIRET rc = resolvePath(pszFile, file);
    if (rc != NO_ERROR) return rc;
    struct stat st;
    if (lstat(file.host.c_str(), &st) != 0) return errorFromErrno(errno);
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    struct stat shown;  // a link counts as what it points at, as the searches show it
    if (stat(file.host.c_str(), &shown) == 0 && (S_ISDIR(shown.st_mode) || isReadOnly(shown)))
        return ERROR_ACCESS_DENIED;
    if (unlink(file.host.c_str()) != 0) return errorFromErrno(errno);
    return NO_ERROR;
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
