#pragma once

#include "../PlatformTypes.h"

namespace dos {

// The platform's return code for a host errno.
APIRET errorFromErrno(int error);

// The same for an errno of the Trash (Trash.h): EXDEV, the file's file
// system has no Trash that may take it, and ENOTSUP or EMLINK, it gives the
// file no further hard link to be kept by, are ERROR_NO_TRASH, never
// ERROR_NOT_SAME_DEVICE.
APIRET errorFromTrashErrno(int error);

}  // namespace dos
