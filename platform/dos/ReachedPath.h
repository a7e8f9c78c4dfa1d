// Reaching a file from a held directory. Every file call resolves its
// platform path to a host path once, then reaches the directory that holds
// the file (its parent) as a descriptor, and from there on acts relative to
// that descriptor by the file's own name: no call looks a file up by its
// whole path twice, so a directory renamed or replaced between two steps of
// one call cannot send the second step elsewhere.
//
// Base directories (DosSetBaseDirs, DosFiles.h): a thread may name up to two,
// the compared directories of a run. Each is opened once, by the path the
// user named (links and all), and held. A parent below a base is reached from
// that base's descriptor, one directory at a time, never through a symbolic
// link and never outside the base (openat2 with RESOLVE_BENEATH |
// RESOLVE_NO_SYMLINKS; where the kernel lacks openat2, openat with
// O_NOFOLLOW | O_DIRECTORY for each directory): a directory on the way that
// became a link fails the call with ERROR_LINK_ON_PATH and nothing is touched.
// A parent below no base is reached as the host resolves it.
//
// The file's own name is never looked up here: each call decides whether it
// follows a link in that place.
//
// Held directories (DosHoldDirs, DosFiles.h): a thread that works through
// many files of one directory may hold up to two directories, each reached
// once as a file's parent is (from its base, without links). A file whose
// parent is a held directory is reached from that descriptor, with no lookup
// at all: the directory the thread held, even should it since have been
// renamed. New bases drop the held directories.
//
// The bases and the held directories are the calling thread's own: set,
// used and ended on that thread, which owns their descriptors; they close
// when replaced or ended. A ReachedPath owns its parent's descriptor, or
// borrows a held one for the call.
#pragma once

#include "../PlatformTypes.h"
#include "DriveTable.h"
#include "OwnedFd.h"

#include <string>
#include <utility>

namespace dos {

// The parent as a descriptor: the call's own, or a held directory's
// (the thread keeps it open for longer than any call).
class ParentDirectory {
public:
    int get() const { return borrowed_ >= 0 ? borrowed_ : owned_.get(); }
    bool valid() const { return get() >= 0; }
    void own(OwnedFd fd)
    {
        owned_ = std::move(fd);
        borrowed_ = -1;
    }
    void borrow(int fd)
    {
        owned_.reset();
        borrowed_ = fd;
    }

private:
    OwnedFd owned_;
    int borrowed_ = -1;
};

struct ReachedPath {
    ParentDirectory directory;  // the parent, an O_PATH descriptor
    std::string name;           // the file's own name; "." at a drive's root
    std::string directoryHost;  // the parent's host path, as the path named it
};

// Reaches the parent of `path`. NO_ERROR, ERROR_LINK_ON_PATH,
// ERROR_PATH_NOT_FOUND (a directory on the way is missing or is a file), or
// the code of the host's refusal.
APIRET reachPath(const ResolvedPath& path, ReachedPath& out);

// Resolves a platform path and reaches its parent: both steps of every
// file call.
APIRET reachPath(PCSZ path, ReachedPath& out);

// For tests: walk the directories below a base one openat at a time, as on
// a kernel without openat2.
void useComponentWalk(bool on);

// The directory part of a host path: "/" for "/x", "." for "x".
std::string directoryOf(const std::string& host);

}  // namespace dos
