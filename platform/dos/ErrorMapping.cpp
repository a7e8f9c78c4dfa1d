/*
 * Maps host errno values to the platform's return codes and keeps, for each thread, the last errno
 * it mapped and an optional note of a Trash failure. errorFromErrno and noteTrashFailure both
 * record the errno. Only noteTrashFailure marks the Trash note as the latest. Mapping a different
 * errno afterwards clears that mark, so lastTrashFailure then returns null. codeForErrno and
 * codeForTrashErrno only translate and record nothing.
 */
#include "ErrorMapping.h"

#include "../ErrorCodes.h"

#include <cerrno>
#include <utility>

namespace dos {

namespace {

// Each thread's own: a worker's failure is never explained by another
// thread's.
thread_local int lastError = 0;
thread_local TrashFailure trashFailure;
thread_local bool trashFailureLast = false;

}  // namespace

APIRET errorFromErrno(int error)
{
    if (error == 0) return NO_ERROR;
    // The Trash's own errno, mapped by the call that met it, is still its failure.
    if (error != lastError) trashFailureLast = false;
    lastError = error;
    return codeForErrno(error);
}

int lastHostError() { return lastError; }

void resetLastHostError()
{
    lastError = 0;
    trashFailureLast = false;
}

void noteTrashFailure(TrashFailure failure)
{
    lastError = failure.error;
    trashFailure = std::move(failure);
    trashFailureLast = true;
}

const TrashFailure* lastTrashFailure() { return trashFailureLast ? &trashFailure : nullptr; }

APIRET codeForErrno(int error)
{
    switch (error) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
    case ELOOP:  // a link where none may be followed
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY:
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EIO: return ERROR_GEN_FAILURE;
    // Any errno not listed above also becomes ERROR_GEN_FAILURE.
    default: return ERROR_GEN_FAILURE;
    }
}

APIRET codeForTrashErrno(int error)
{
    switch (error) {
    case EXDEV:
    case ENOTSUP:
    case EMLINK: return ERROR_NO_TRASH;
    default: return codeForErrno(error);
    }
}

APIRET errorFromTrashErrno(int error)
{
    APIRET rc = codeForTrashErrno(error);
    // ERROR_NO_TRASH is returned without being noted. Any other errno goes through errorFromErrno
    // and is recorded: EXDEV gives ERROR_NO_TRASH and leaves lastError unchanged, while EACCES
    // gives ERROR_ACCESS_DENIED and is noted.
    return rc == ERROR_NO_TRASH ? rc : errorFromErrno(error);
}

}  // namespace dos
