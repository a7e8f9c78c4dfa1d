// Host errno values to the platform's return codes. Every mapping of a
// failure is also noted as this thread's last host error, so that the
// reason for a failed call can be told in the host's own words
// (DosQueryErrorText); the note lasts until the next failure is mapped or
// the thread resets it (DosResetErrorText).
#pragma once

#include "../PlatformTypes.h"

namespace dos {

// The platform's return code for a host errno, noted as this thread's last
// host error when it is a failure.
APIRET errorFromErrno(int error);

// The same mapping, noting nothing.
APIRET codeForErrno(int error);

// This thread's last noted host error; 0 when none since the last reset.
int lastHostError();
void resetLastHostError();

// The same for an errno of the Trash (Trash.h): EXDEV, the file's file
// system has no Trash that may take it, and ENOTSUP or EMLINK, it gives the
// file no further hard link to be kept by, are ERROR_NO_TRASH, never
// ERROR_NOT_SAME_DEVICE.
APIRET errorFromTrashErrno(int error);

}  // namespace dos
