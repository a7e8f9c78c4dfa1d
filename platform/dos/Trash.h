// The desktop's trash: a file a command deletes or replaces is put there
// instead, where the desktop's file manager lists it and can bring it back.
//
// Protocol of one trashing: the trash of the file's own mount is chosen (the
// home trash, else the one at the top of the mount; never a copy to another
// file system). The info file is created first with O_EXCL, which reserves
// its name against every other process that trashes, and written; then the
// file is renamed (or, to keep it, hard-linked) into files/ under the same
// name. That rename is the commit: a crash before it leaves the file where it
// was, so files/ never holds a file without its info's name. The info's
// bytes reach the disk with the caller's next write-through of all buffers
// (DosResetBuffer(RESET_ALL_BUFFERS), made at the end of each run, as for
// copies under new names): one flush a run instead of one a file. A crash
// before it can leave an info file empty, its file whole in files/. Any
// failure leaves the file untouched and removes the info file made.
//
// Results are 0 or an errno. Files and symbolic links only (a
// link is trashed as the link, never followed); a directory gives EISDIR.
// The caller applies the platform's read-only rule before it calls. Any
// thread may call; only the counters of the numbers that tell namesakes
// apart are kept between calls (TrashNumbers.h).
#pragma once

#include <string>

namespace dos {

// Where one trashed file is: its info file and its file in files/.
struct TrashEntry {
    std::string infoPath;
    std::string filesPath;
};

// Moves the file `name` of the open directory `directory` (any descriptor,
// O_PATH too; the caller keeps it) into the trash of its file system and,
// when `entry` is given, says where it went. 0, or an errno: ENOENT, EISDIR,
// EXDEV when its file system has no trash that may be used, EACCES, EROFS,
// ENOSPC... from the step that failed; the file is then where it was.
int trashFile(int directory, const std::string& name, TrashEntry* entry = nullptr);
// The same for a host path, its directory reached as the host resolves it.
int trashFile(const std::string& hostPath, TrashEntry* entry = nullptr);

// For a replacement that must stay atomic (at no moment neither the old nor
// the new file under the name): keeps the file `name` in `directory` in the
// trash by a hard link, so the caller can then rename its new file over it.
// 0 with `entry` filled, or an errno (EPERM, EMLINK, ENOTSUP... where the
// file system has no hard links for it): then nothing was made.
int keepInTrash(int directory, const std::string& name, TrashEntry& entry);
int keepInTrash(const std::string& hostPath, TrashEntry& entry);

// Undoes keepInTrash when the caller's rename failed: removes the entry's
// file from files/, then its info file.
void forgetTrashEntry(const TrashEntry& entry);

// Undoes trashFile: the entry's file goes back to `name` in `directory`,
// never over a file that came there since (EEXIST then, and it stays in the
// trash), and its info file goes. 0 or an errno.
int putBackFromTrash(const TrashEntry& entry, int directory, const std::string& name);

}  // namespace dos
