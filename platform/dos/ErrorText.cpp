// Words for a failure. The platform's return codes are coarse (a directory
// in the way and a read-only directory are both ERROR_ACCESS_DENIED), so the
// host's own reason is told where it is known: ErrorMapping notes the last
// host errno each thread mapped. That note explains `rc` only when it maps
// to `rc`; a failure the platform decided itself (a path too long, a file
// it keeps read-only) gets the platform's words for its code. A Trash that
// could not be made or opened is named, with its reason, since the file
// itself is not at fault; DosQueryTrashFailure tells the caller so, for it
// to say what its user can do instead.
#include "../ErrorCodes.h"
#include "ErrorMapping.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* wordsFor(APIRET rc)
{
    switch (rc) {
    case ERROR_FILE_NOT_FOUND: return "No such file or directory";
    case ERROR_PATH_NOT_FOUND: return "No such directory";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many open files";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory";
    case ERROR_INVALID_DRIVE: return "No such drive";
    case ERROR_NOT_SAME_DEVICE: return "Not on the same drive";
    case ERROR_WRITE_PROTECT: return "Read-only file system";
    case ERROR_SHARING_VIOLATION: return "The file is in use";
    case ERROR_INVALID_PARAMETER: return "Invalid argument";
    case ERROR_DISK_FULL: return "No space left on device";
    case ERROR_FILENAME_EXCED_RANGE: return "The path would pass 260 characters";
    case ERROR_INTERRUPT: return "Interrupted";
    case ERROR_NO_TRASH: return "No Trash on its disk can keep the file.";
    case ERROR_LINK_ON_PATH: return "A directory on its path is now a link";
    case ERROR_NOT_REGULAR_FILE: return "Not a regular file: a pipe, socket or device is never opened";
    case ERROR_GEN_FAILURE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return "Input/output error";
    default: return nullptr;
    }
}

// The words for `rc` when the thread's last failure was its Trash's: the
// Trash by its path on drive C:, and why; else an empty text.
std::string trashWords(APIRET rc)
{
    const dos::TrashFailure* failure = dos::lastTrashFailure();
    if (!failure || dos::codeForTrashErrno(failure->error) != rc) return {};
    std::string path = "C:" + failure->path;
    for (char& c : path)
        if (c == '/') c = '\\';
    const char* why = failure->why.empty() ? strerrordesc_np(failure->error) : failure->why.c_str();
    return "The Trash " + path + " cannot be used: " + (why ? why : "Error") + ".";
}

}  // namespace

APIRET DosQueryErrorText(APIRET rc, PCHAR buffer, ULONG size)
{
    if (!buffer || size == 0) return ERROR_INVALID_PARAMETER;
    const int host = dos::lastHostError();
    const std::string trash = trashWords(rc);
    // The English words whatever the locale, as the rest of the program speaks.
    const char* words = !trash.empty()                                ? trash.c_str()
                        : host != 0 && dos::codeForErrno(host) == rc ? strerrordesc_np(host)
                                                                     : nullptr;
    if (!words) words = wordsFor(rc);
    int length = words ? std::snprintf(buffer, size, "%s", words)
                       : std::snprintf(buffer, size, "Error %lu", static_cast<unsigned long>(rc));
    return length >= 0 && static_cast<ULONG>(length) < size ? NO_ERROR : ERROR_BUFFER_OVERFLOW;
}

APIRET DosResetErrorText()
{
    dos::resetLastHostError();
    return NO_ERROR;
}

APIRET DosQueryTrashFailure(APIRET rc, BOOL* pfTrash)
{
    if (!pfTrash) return ERROR_INVALID_PARAMETER;
    *pfTrash = rc == ERROR_NO_TRASH || !trashWords(rc).empty() ? TRUE : FALSE;
    return NO_ERROR;
}
