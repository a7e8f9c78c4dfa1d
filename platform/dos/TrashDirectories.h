// Which trash takes a file, and opening it. A file only ever goes to a
// trash on its own mount, so that putting it there is a rename and never a
// copy: the home trash for the home trash's mount, else the trash at the top
// of the file's mount ($topdir/.Trash/$uid, else $topdir/.Trash-$uid).
#pragma once

#include <string>

namespace dos {

// A trash opened for one call: files/ and info/ held as descriptors, so a
// directory swapped in under the same path afterwards is never written to.
// Owned by the call that opened it; the destructor closes the descriptors.
class TrashDirectory {
public:
    TrashDirectory() = default;
    ~TrashDirectory();
    TrashDirectory(const TrashDirectory&) = delete;
    TrashDirectory& operator=(const TrashDirectory&) = delete;

    std::string path;    // the trash directory: holds files/ and info/
    std::string topdir;  // the top directory of the mount it serves; empty for the home trash
    int filesFd = -1;
    int infoFd = -1;
};

// $XDG_DATA_HOME/Trash; ~/.local/share/Trash when XDG_DATA_HOME is unset,
// empty or relative.
std::string homeTrashPath();

// Opens the trash for files in `directory`, a canonical absolute path, making
// what is missing with mode 0700. 0, or an errno: EXDEV when the directory's
// file system has no trash that may be used (there but a link, no directory
// or another user's), else the errno of the step that failed.
int openTrashFor(const std::string& directory, TrashDirectory& trash);

}  // namespace dos
