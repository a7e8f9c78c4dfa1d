// Host errno values to the platform's return codes. Every mapping of a
// failure is also noted as this thread's last host error, so that the
// reason for a failed call can be told in the host's own words
// (DosQueryErrorText); the note lasts until the next failure is mapped or
// the thread resets it (DosResetErrorText).
//
// How the helpers of dos/ and prf/ report a failure: always as their
// return value. An APIRET where the caller passes the failure on as it
// stands, a host failure mapped once, where it is met, by errorFromErrno
// (errorFromTrashErrno for the Trash's); 0 or the host's errno where the
// caller decides by which error it was (the Trash, the steps of a temporary
// copy, a piece of data), for the call that gives up to map; a bool for a
// question, or where no reason is wanted (prf/, whose calls answer TRUE or
// FALSE). Never -1 with errno left to read, a negated errno, or a reason
// through an out parameter; a descriptor comes back through an OwnedFd&.
#pragma once

#include "../PlatformTypes.h"

#include <string>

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

// The same, noting nothing.
APIRET codeForTrashErrno(int error);

// A Trash that could not be made or opened: its directory (a host path),
// the errno, and words of our own where the host has none that fit (a link
// or another user's directory in its place, for which EXDEV stands).
struct TrashFailure {
    std::string path;
    int error = 0;
    std::string why;
};

// Notes `failure` as this thread's last host error, so that the words for
// the failure can name the Trash. The note lasts while no failure of another
// errno is mapped after it, and until the thread resets it.
void noteTrashFailure(TrashFailure failure);

// The noted Trash failure while it is this thread's last; else null.
const TrashFailure* lastTrashFailure();

}  // namespace dos
