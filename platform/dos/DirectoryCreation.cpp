// DosCreateDir and DosFinishDir: the directories a Copy or Move makes on the
// other side of a tree, each like the directory its files come from (its
// model). The caller goes down a file's path one directory at a time, from
// the compared directory to the file; for each:
//  1. the name is looked at without following a link: a directory is taken
//     as it stands; anything else stays and is refused;
//  2. when nothing is there, the directory is made private to its owner
//     (0700), then given what a copied file keeps of its source
//     (CopyMetadata.h), its owner's rights widened to read, write and enter,
//     so that the run can put its files in whatever the model allows;
//  3. its file system is noted for the next write-through of all buffers
//     (PendingWrites.h), as a copy under a new name is: a move by copy
//     writes it through before it deletes its source, and a run at its end,
//     instead of one disk flush for each directory;
//  4. a failure after the directory was made removes it again (it is empty);
//  5. DosFinishDir, once the run's files are in, gives it the owner's rights
//     and the exact times the model had at step 2 (a move takes files out of
//     the model, which changes its times meanwhile).
#include "../DosFiles.h"
#include "CopyMetadata.h"
#include "ErrorMapping.h"
#include "OwnedFd.h"
#include "PendingWrites.h"
#include "ReachedPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using namespace dos;

namespace {

constexpr mode_t OWNER_RIGHTS = S_IRWXU;

// Makes `name` in the open directory `parent` like the open directory
// `model`; NO_ERROR or the failing step's code, with nothing left behind.
APIRET makeLike(int parent, const std::string& name, int model, const struct stat& modelStatus)
{
    if (mkdirat(parent, name.c_str(), 0700) != 0) return errorFromErrno(errno);
    APIRET rc = NO_ERROR;
    OwnedFd made(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.valid()) rc = errorFromErrno(errno);
    if (rc == NO_ERROR) {
        struct stat widened = modelStatus;
        widened.st_mode |= OWNER_RIGHTS;
        rc = copyMetadata(model, widened, made.get());
    }
    if (rc != NO_ERROR) unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    return rc;
}

}  // namespace

APIRET DosCreateDir(PCSZ pszDirName, PCSZ pszModel, DIRSTAMP* pStamp, BOOL* pfCreated)
{
    if (!pStamp || !pfCreated) return ERROR_INVALID_PARAMETER;
    *pfCreated = FALSE;
    ReachedPath dir, from;
    APIRET rc = reachPath(pszDirName, dir);
    if (rc == NO_ERROR) rc = reachPath(pszModel, from);
    if (rc != NO_ERROR) return rc;

    struct stat there;
    // A file or link in the way stays: told as the host tells a name taken.
    if (fstatat(dir.directory.get(), dir.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISDIR(there.st_mode) ? NO_ERROR : errorFromErrno(EEXIST);
    if (errno != ENOENT) return errorFromErrno(errno);

    // The model is the directory the files come from, never a link that
    // took its place since the listing.
    OwnedFd model(openat(from.directory.get(), from.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!model.valid()) return errno == ELOOP ? ERROR_LINK_ON_PATH : errorFromErrno(errno);
    struct stat modelStatus;
    if (fstat(model.get(), &modelStatus) != 0) return errorFromErrno(errno);

    rc = makeLike(dir.directory.get(), dir.name, model.get(), modelStatus);
    if (rc != NO_ERROR) return rc;
    notePendingWrite(dir.directory.get());

    pStamp->lastAccessSeconds = modelStatus.st_atim.tv_sec;
    pStamp->lastAccessNanoseconds = static_cast<LONG>(modelStatus.st_atim.tv_nsec);
    pStamp->lastWriteSeconds = modelStatus.st_mtim.tv_sec;
    pStamp->lastWriteNanoseconds = static_cast<LONG>(modelStatus.st_mtim.tv_nsec);
    pStamp->ownerRights = modelStatus.st_mode & OWNER_RIGHTS;
    *pfCreated = TRUE;
    return NO_ERROR;
}

APIRET DosFinishDir(PCSZ pszDirName, const DIRSTAMP* pStamp)
{
    if (!pStamp) return ERROR_INVALID_PARAMETER;
    ReachedPath dir;
    APIRET rc = reachPath(pszDirName, dir);
    if (rc != NO_ERROR) return rc;
    OwnedFd made(openat(dir.directory.get(), dir.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.valid()) return errorFromErrno(errno);
    struct stat now;
    if (fstat(made.get(), &now) != 0) return errorFromErrno(errno);
    const mode_t rights = (now.st_mode & 07777 & ~OWNER_RIGHTS) | (pStamp->ownerRights & OWNER_RIGHTS);
    if (fchmod(made.get(), rights) != 0) return errorFromErrno(errno);
    const timespec times[2] = {{pStamp->lastAccessSeconds, pStamp->lastAccessNanoseconds},
                               {pStamp->lastWriteSeconds, pStamp->lastWriteNanoseconds}};
    if (futimens(made.get(), times) != 0) return errorFromErrno(errno);
    return NO_ERROR;
}
