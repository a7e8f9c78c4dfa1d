// A copy made under a temporary name beside its target, for DosCopy and for
// DosMove where it copies. Its steps:
//  1. create: made in the target's directory, held as a descriptor, under a
//     new name from TEMPORARY_COPY_TEMPLATE (O_EXCL), and locked at once (flock LOCK_EX on its own
//     descriptor, CopyLeftovers.h), after that directory's leftovers were
//     cleaned; should a cleaner have removed the name between the two, the
//     file is made anew;
//  2. fill: the data (CopyData.h) and what else a copy keeps
//     (CopyMetadata.h);
//  3. place: renamed to the target's name, replacing what is there, never
//     replacing, or replacing only once the file there is kept in the
//     desktop's Trash (Trash.h: a hard link, so the name never stands
//     empty; should the rename then fail, the Trash's entry goes again; on
//     a file system without hard links (FAT, exFAT) the old file itself is
//     renamed into the Trash and comes back should the copy's rename fail;
//     a file that cannot be kept is not replaced). A copy that replaces a
//     file, or that never replaces (a move, whose source goes next), is
//     written through to the disk before the rename, and a move's directory
//     after it; a copy under a new name is noted (PendingWrites.h) and
//     written through with the others at the end of the run.
// The lock is held until the name is gone (step 3). Until step 3 has renamed
// it, any failure, and the destructor, remove the file. One thread makes,
// fills and places one; it owns the descriptor and the file until placed.
// Every step acts in the held directory by name, never by a path.
#pragma once

#include "../PlatformTypes.h"
#include "OwnedFd.h"

#include <sys/stat.h>

#include <string>

namespace dos {

class TemporaryCopy {
public:
    enum class Placing { Replace, KeepReplaced, NeverReplace };

    // `directory` is the target's directory, held by the caller for as long
    // as this copy lives.
    explicit TemporaryCopy(int directory);
    ~TemporaryCopy();
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    // Each returns NO_ERROR or the code of the failure; ERROR_PATH_NOT_FOUND
    // when the directory is missing, ERROR_INTERRUPT when the thread's copy
    // monitor stopped the fill, ERROR_ACCESS_DENIED when NeverReplace finds a
    // target in place, ERROR_NO_TRASH (errorFromTrashErrno) when KeepReplaced
    // cannot keep it. Once place has renamed the file, a failure to write the
    // directory through is still reported, with the file in place.
    APIRET create();
    APIRET fill(int source, const struct stat& sourceStatus);
    // Instead of create and fill, for a symbolic link copied as a link: a
    // new link holding the path that the link `name` in the open directory
    // `from` holds, with that link's times (`linkStatus`); place puts it in
    // as it puts a file. A link takes no lock, and no cleaner removes it
    // (CopyLeftovers.h).
    APIRET createLink(int from, const std::string& name, const struct stat& linkStatus);
    // `target` is a name in the directory.
    APIRET place(const std::string& target, Placing how);

private:
    int renameWithoutReplacing(const std::string& target);
    APIRET renameKeeping(const std::string& target);
    void discard();

    int directory_;
    std::string name_;
    OwnedFd fd_;
    bool link_ = false;  // a link made by createLink, not yet placed
};

}  // namespace dos
