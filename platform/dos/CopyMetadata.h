// What a copy keeps of its source besides the data, as `cp -p` and `cp -a`
// keep it, written onto the open copy in this order:
//  1. owner and group, where the running user may set them; if the owner is
//     refused, the group alone;
//  2. the extended attributes user.* and the POSIX ACLs, where the copy's
//     file system takes them (one that does not leaves them out);
//  3. the permissions, after the owner because a change of owner clears the
//     set-id bits; set-user-id only where the owner was kept, set-group-id
//     only where the group was kept, so that a copy never lends the rights
//     of whoever made it to a program someone else wrote;
//  4. the last-access and last-write times, last since the steps above may
//     touch them on some file systems.
#pragma once

#include "../PlatformTypes.h"

#include <sys/stat.h>

namespace dos {

// NO_ERROR or the code of the failing step; `out` is the copy's descriptor.
APIRET copyMetadata(int in, const struct stat& source, int out);

}  // namespace dos
