// Opening a name that must be a regular file without ever opening anything
// else: a pipe put in a file's place would hold the caller or lose the data
// of whoever writes into it, and opening a device can act on the device.
//
// For writing, the name is first opened as a bare reference (O_PATH, which
// opens nothing), looked at, and only a regular file is then opened, through
// that reference, so that nothing swapped in between is opened in its stead.
//
// For reading, the one open a content compare makes twice per pair, the
// reference and the reopen through /proc cost more than the reading of a
// small file. There the name itself is looked at (fstatat, not following a
// link); a regular file is then opened by name without following a link
// (O_NOFOLLOW: a link put in its place, to a device say, is refused) and
// without blocking (O_NONBLOCK: a pipe swapped in meanwhile does not hold
// the open, and no byte of it is read), and the file opened is kept only
// when it is the one looked at (device and inode). A name that is a link,
// where the link is to be followed, is opened through a reference as for
// writing: what a link leads to can change between a look and an open. What
// could slip through is a pipe or a device renamed into the file's place
// within those few microseconds: the pipe's writer may see its reader come
// and go, and only a process that may make devices can make one. O_NONBLOCK
// stays on the descriptor; it does nothing for a regular file.
#pragma once

#include "../PlatformTypes.h"
#include "OwnedFd.h"

#include <sys/stat.h>

#include <string>

namespace dos {

enum class AtLink { Follow, Refuse };

// Opens `name` in the directory `directory` with `access` (O_RDONLY,
// O_WRONLY or O_RDWR, and O_TRUNC); a link there is followed, or refused as
// ERROR_ACCESS_DENIED ("Too many levels of symbolic links"). NO_ERROR with
// `out` and its `status`, ERROR_NOT_REGULAR_FILE for a pipe, socket or
// device, ERROR_ACCESS_DENIED ("Is a directory") for a directory, else the
// host's refusal.
APIRET openRegular(int directory, const std::string& name, int access, AtLink link, OwnedFd& out,
                   struct stat& status);

// For tests: called between the look at a name and its open by name, where
// a test puts something else in the file's place; nullptr for none.
void setBeforeOpenByName(void (*hook)());

}  // namespace dos
