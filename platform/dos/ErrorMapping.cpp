#include "ErrorMapping.h"

#include "../ErrorCodes.h"

#include <cerrno>

namespace dos {

namespace {

// Each thread's own: a worker's failure is never explained by another
// thread's.
thread_local int lastError = 0;

}  // namespace

APIRET errorFromErrno(int error)
{
    if (error != 0) lastError = error;
    return codeForErrno(error);
}

int lastHostError() { return lastError; }

void resetLastHostError() { lastError = 0; }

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
    default: return ERROR_GEN_FAILURE;
    }
}

APIRET errorFromTrashErrno(int error)
{
    switch (error) {
    case EXDEV:
    case ENOTSUP:
    case EMLINK: return ERROR_NO_TRASH;
    default: return errorFromErrno(error);
    }
}

}  // namespace dos
