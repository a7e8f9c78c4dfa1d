#pragma once

#include "../PlatformTypes.h"

namespace dos {

// The platform's return code for a host errno.
APIRET errorFromErrno(int error);

}  // namespace dos
