// The platform's return codes. Every call reports one; 0 is success.
#pragma once

#include "PlatformTypes.h"

constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_INVALID_FUNCTION = 1;
constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_INVALID_HANDLE = 6;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_INVALID_DRIVE = 15;
constexpr APIRET ERROR_CURRENT_DIRECTORY = 16;
constexpr APIRET ERROR_NOT_SAME_DEVICE = 17;
constexpr APIRET ERROR_NO_MORE_FILES = 18;
constexpr APIRET ERROR_WRITE_PROTECT = 19;
constexpr APIRET ERROR_NOT_DOS_DISK = 26;
constexpr APIRET ERROR_WRITE_FAULT = 29;
constexpr APIRET ERROR_READ_FAULT = 30;
constexpr APIRET ERROR_GEN_FAILURE = 31;
constexpr APIRET ERROR_SHARING_VIOLATION = 32;
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_INTERRUPT = 95;
constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
constexpr APIRET ERROR_DISK_FULL = 112;
constexpr APIRET ERROR_INVALID_LEVEL = 124;
constexpr APIRET ERROR_ENVVAR_NOT_FOUND = 203;
constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
constexpr APIRET ERROR_ALREADY_POSTED = 299;
constexpr APIRET ERROR_ALREADY_RESET = 300;
constexpr APIRET ERROR_CRITSEC_UNDERFLOW = 310;
constexpr APIRET ERROR_TIMEOUT = 640;

// Our own, above every code of the platform (they fit in 16 bits): the file's
// file system has no Trash that may take it (the one at the top of its mount
// is a link, no directory or another user's), or, for another user's file
// about to be replaced, protected links refuse it the hard link it would be
// kept by. The file stays where it is, whole: it is neither
// deleted for good nor copied to another disk's Trash. Never
// ERROR_NOT_SAME_DEVICE, which callers take as "copy, then delete".
constexpr APIRET ERROR_NO_TRASH = 0x10001;
// Our own: a directory on the file's path below a base directory
// (DosSetBaseDirs) is a symbolic link, which is never followed there: the
// file is not touched, nor anything the link leads to.
constexpr APIRET ERROR_LINK_ON_PATH = 0x10002;
// Our own: the name is a pipe, socket or device, which no file call opens
// for reading or writing.
constexpr APIRET ERROR_NOT_REGULAR_FILE = 0x10003;

// Our own extension: why a call failed, in words for the user. The text is
// the host system's own for the last failure a platform call on this thread
// met ("Permission denied", "No space left on device") where that failure is
// the one `rc` reports, else the platform's words for `rc` ("The path would
// pass 260 characters"). Writes at most `size` bytes, always terminated;
// ERROR_BUFFER_OVERFLOW when the text had to be cut.
APIRET DosQueryErrorText(APIRET rc, PCHAR buffer, ULONG size);
// Forgets this thread's last failure, before a step whose own failure will
// be explained: an older one is then never taken for its reason.
APIRET DosResetErrorText();
// Our own extension: whether the failure `rc` this thread met last is the
// desktop's Trash's rather than the file's (ERROR_NO_TRASH, or a Trash that
// could not be made or opened, which DosQueryErrorText then names): without
// the Trash the file could still be deleted or replaced. *pfTrash TRUE or
// FALSE; ERROR_INVALID_PARAMETER without it.
APIRET DosQueryTrashFailure(APIRET rc, BOOL* pfTrash);
