// Puts one file into its trash, as Trash.h states: reserve the info file's
// name with O_EXCL, write it, commit by rename or hard link, and note its
// file system for the run's write-through (PendingWrites.h).
// A name taken in info/ or files/ moves on to name.2, name.3 and so on,
// from the trash's counter for the name (TrashNumbers.h).
#include "Trash.h"

#include "OwnedFd.h"
#include "PendingWrites.h"
#include "TrashDirectories.h"
#include "TrashInfo.h"
#include "TrashNumbers.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace dos {

namespace {

const char INFO_SUFFIX[] = ".trashinfo";

enum class Commit { Move, Link };

// Where the open directory really is (links resolved, so the path lies
// under its mount's top directory), as the kernel names the descriptor.
int realDirectory(int directory, std::string& path)
{
    char buffer[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(directory);
    ssize_t length = readlink(self.c_str(), buffer, sizeof buffer);
    if (length < 0) return errno;
    if (static_cast<size_t>(length) >= sizeof buffer) return ENAMETOOLONG;
    path.assign(buffer, static_cast<size_t>(length));
    // A directory removed meanwhile has no path to bring its files back to.
    return path.empty() || path[0] != '/' ? ENOENT : 0;
}

// The path stored in the info file: absolute for the home trash, relative
// to the mount's top directory for a trash there.
std::string originalPath(const TrashDirectory& trash, const std::string& directory, const std::string& name)
{
    if (trash.topdir.empty()) return directory == "/" ? "/" + name : directory + "/" + name;
    if (directory == trash.topdir) return name;
    size_t skip = trash.topdir == "/" ? 1 : trash.topdir.size() + 1;
    return directory.substr(skip) + "/" + name;
}

// The name in files/ for the `number`th try: name, name.2, name.3 ...; cut
// (never inside a UTF-8 character) so that the info file's name still fits.
std::string trashName(const std::string& name, int number)
{
    std::string suffix = number == 1 ? "" : "." + std::to_string(number);
    size_t room = NAME_MAX - (sizeof INFO_SUFFIX - 1) - suffix.size();
    if (name.size() <= room) return name + suffix;
    size_t cut = room;
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80; ++back) --cut;
    return name.substr(0, cut) + suffix;
}

// Creates `infoName` in info/ with O_EXCL and writes `text`; its flush to
// disk waits for the run's write-through of all buffers. EEXIST when the name
// is taken; any other failure removes the file.
int reserveInfo(int infoDir, const std::string& infoName, const std::string& text)
{
    OwnedFd fd(openat(infoDir, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return errno;
    int rc = 0;
    for (size_t done = 0; done < text.size() && rc == 0;) {
        ssize_t n = write(fd.get(), text.data() + done, text.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR) rc = errno;
    }
    // A file system may tell a failed write only at the close.
    const int closed = fd.closeNow();
    if (rc == 0 && closed != EINTR) rc = closed;
    if (rc != 0) unlinkat(infoDir, infoName.c_str(), 0);
    return rc;
}

// Renames without replacing a file already in files/ (EEXIST then).
int moveNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to)
{
    if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A file system without the no-replace rename: look, then rename.
    struct stat st;
    if (fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
}

int commitInto(Commit commit, int fromDir, const std::string& from, int toDir, const std::string& to)
{
    if (commit == Commit::Move) return moveNoReplace(fromDir, from, toDir, to);
    // No AT_SYMLINK_FOLLOW: a link is kept as the link.
    return linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) == 0 ? 0 : errno;
}

// The file `name`, open `fromDir`, into `trash` under its own name, else
// the next number free.
int putIntoTrash(Commit commit, int fromDir, const std::string& name, const TrashDirectory& trash,
                 const std::string& text, TrashEntry* entry)
{
    for (int number = 1;; number = nextTrashNumber(trash.infoFd.get(), name, number)) {
        std::string filesName = trashName(name, number), infoName = filesName + INFO_SUFFIX;
        int rc = reserveInfo(trash.infoFd.get(), infoName, text);
        if (rc == EEXIST) continue;
        if (rc != 0) return rc;
        rc = commitInto(commit, fromDir, name, trash.filesFd.get(), filesName);
        if (rc == 0) {
            if (number > 1) noteTrashNumber(trash.infoFd.get(), name, number);
            notePendingWrite(trash.infoFd.get());
            if (entry) *entry = {trash.path + "/info/" + infoName, trash.path + "/files/" + filesName};
            return 0;
        }
        unlinkat(trash.infoFd.get(), infoName.c_str(), 0);
        if (rc != EEXIST) return rc;  // else a file without info holds the name in files/
    }
}

int trash(int fromDir, const std::string& name, Commit commit, TrashEntry* entry)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return EINVAL;
    struct stat st;
    if (fstatat(fromDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    std::string directory;
    if (int rc = realDirectory(fromDir, directory)) return rc;
    TrashDirectory trash;
    if (int rc = openTrashFor(directory, trash)) return rc;
    return putIntoTrash(commit, fromDir, name, trash,
                        trashInfoText(originalPath(trash, directory, name), std::time(nullptr)), entry);
}

// A host path's directory, opened as the host resolves it, and its own name;
// a path ending in '/' names a directory.
int openByPath(const std::string& hostPath, OwnedFd& directory, std::string& name, bool& directoryNamed)
{
    std::string path = hostPath;
    directoryNamed = false;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
        directoryNamed = true;
    }
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    directory.reset(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return directory.valid() ? 0 : errno;
}

int trashByPath(const std::string& hostPath, Commit commit, TrashEntry* entry)
{
    OwnedFd directory;
    std::string name;
    bool directoryNamed;
    if (int rc = openByPath(hostPath, directory, name, directoryNamed)) return rc;
    struct stat st;
    if (directoryNamed && fstatat(directory.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        return ENOTDIR;
    return trash(directory.get(), name, commit, entry);
}

}  // namespace

int trashFile(int directory, const std::string& name, TrashEntry* entry)
{
    return trash(directory, name, Commit::Move, entry);
}

int trashFile(const std::string& hostPath, TrashEntry* entry) { return trashByPath(hostPath, Commit::Move, entry); }

int keepInTrash(int directory, const std::string& name, TrashEntry& entry)
{
    return trash(directory, name, Commit::Link, &entry);
}

int keepInTrash(const std::string& hostPath, TrashEntry& entry) { return trashByPath(hostPath, Commit::Link, &entry); }

int putBackFromTrash(const TrashEntry& entry, int directory, const std::string& name)
{
    if (renameat2(AT_FDCWD, entry.filesPath.c_str(), directory, name.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL) return errno;
        // No no-replace rename here (FAT): look, then rename.
        struct stat st;
        if (fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
        if (renameat(AT_FDCWD, entry.filesPath.c_str(), directory, name.c_str()) != 0) return errno;
    }
    unlink(entry.infoPath.c_str());
    return 0;
}

void forgetTrashEntry(const TrashEntry& entry)
{
    // The file first: files/ never holds a file without its info.
    unlink(entry.filesPath.c_str());
    unlink(entry.infoPath.c_str());
}

}  // namespace dos
