// Which trash takes a file, and opening it. A file only ever goes to a
// trash on its own mount, so that putting it there is a rename and never a
// copy: the home trash for the home trash's mount, else the trash at the top
// of the file's mount ($topdir/.Trash/$uid, else $topdir/.Trash-$uid).
#pragma once

#include "OwnedFd.h"

#include <sys/stat.h>

#include <string>

namespace dos {

// A trash opened for one call: files/ and info/ held as descriptors, so a
// directory swapped in under the same path afterwards is never written to.
// Owned by the call that opened it, whose end closes the descriptors.
struct TrashDirectory {
    std::string path;    // the trash directory: holds files/ and info/
    std::string topdir;  // the top directory of the mount it serves; empty for the home trash
    OwnedFd filesFd;
    OwnedFd infoFd;
};

// $XDG_DATA_HOME/Trash; ~/.local/share/Trash when XDG_DATA_HOME is unset,
// empty or relative.
std::string homeTrashPath();

// Opens the trash for files in `directory`, a canonical absolute path, making
// what is missing with mode 0700. The trash directory, files/ and info/ must
// each be the user's own and writable by no one else. 0, or an errno: EXDEV
// when the directory's file system has no trash that may be used (there but
// a link, no directory, another user's or open to others' writes), else the
// errno of the step that failed. A failure is noted with the trash's path
// for the words that tell it (noteTrashFailure), but on a read-only file
// system, where the file itself could not go either.
int openTrashFor(const std::string& directory, TrashDirectory& trash);

// Whether the directory `name` in the directory open as `dirFd`, whose
// status (links followed) is `st`, is a trash of this user: the home trash,
// or .Trash or .Trash-$uid at the top of a mount. A walk of a tree leaves
// them out, so that what was deleted never comes back as a difference.
bool isTrashDirectory(int dirFd, const char* name, const struct stat& st);

}  // namespace dos
