// Finds and opens the trash for a directory's files. A mount is known by its
// device and, where the kernel tells it, its mount id: a bind mount of the
// home's file system is then a mount of its own, which a rename cannot leave.
// Directories below a trash are opened one name at a time without following
// links, so a link planted by another user never leads our files elsewhere;
// each must be the user's own and closed to others, so that no one else can
// take or swap what it holds. Why a trash cannot be used is noted for the
// words of the failure (ErrorMapping.h).
#include "TrashDirectories.h"

#include "ErrorMapping.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace dos {

namespace {

constexpr mode_t PRIVATE_DIRECTORY = 0700;

struct MountIdentity {
    dev_t device = 0;
    uint64_t mount = 0;  // 0 where the kernel does not give mount ids
    bool operator==(const MountIdentity&) const = default;
};

// 0, or the errno of the status call. Links are followed; an empty `path`
// is `dirFd` itself.
int identityAt(int dirFd, const char* path, MountIdentity& id)
{
    const int flags = AT_NO_AUTOMOUNT | (*path ? 0 : AT_EMPTY_PATH);
    struct statx sx;
    if (statx(dirFd, path, flags, STATX_MNT_ID, &sx) == 0) {
        id.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        id.mount = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
        return 0;
    }
    if (errno != ENOSYS) return errno;
    struct stat st;
    if (fstatat(dirFd, path, &st, *path ? 0 : AT_EMPTY_PATH) != 0) return errno;
    id = {st.st_dev, 0};
    return 0;
}

int identityOf(const std::string& path, MountIdentity& id) { return identityAt(AT_FDCWD, path.c_str(), id); }

std::string parentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The highest directory above `directory` (itself included) on the same mount.
std::string topdirOf(const std::string& directory, const MountIdentity& id)
{
    std::string top = directory;
    while (top != "/") {
        std::string up = parentOf(top);
        MountIdentity upId;
        if (identityOf(up, upId) != 0 || !(upId == id)) break;
        top = up;
    }
    return top;
}

// The mount the home trash is or will be on: that of its nearest existing
// directory, since directories made below it stay on its mount.
bool homeTrashMount(MountIdentity& id)
{
    std::string path = homeTrashPath();
    for (;;) {
        int rc = identityOf(path, id);
        if (rc == 0) return true;
        if (rc != ENOENT || path == "/") return false;
        path = parentOf(path);
    }
}

// Makes `path` and its missing parents (mode 0700, as the user's data
// directories are made) and opens it as `fd`; links on the way are
// followed, as they are the user's own. 0 or the errno.
int makeHomeDirectories(const std::string& path, OwnedFd& fd)
{
    fd.reset(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) return 0;
    if (errno != ENOENT) return errno;
    std::vector<std::string> missing{path};
    for (std::string dir = parentOf(path);; dir = parentOf(dir)) {
        OwnedFd existing(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (existing.valid()) break;
        if (errno != ENOENT || dir == "/") return errno;
        missing.push_back(dir);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (mkdir(it->c_str(), PRIVATE_DIRECTORY) != 0 && errno != EEXIST) return errno;
    fd.reset(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() ? 0 : errno;
}

std::string inside(const std::string& dir, const std::string& name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Fills `failure` for the trash directory `path`; gives back `error`.
int failed(TrashFailure& failure, const std::string& path, int error, const char* why = nullptr)
{
    failure = {path, error, why ? why : ""};
    return error;
}

// Keeps `fd`, the directory `path`, when it is the user's own and no one
// else may write to it; else closes it. 0 or EXDEV.
int ownedByUser(OwnedFd& fd, const std::string& path, TrashFailure& failure)
{
    struct stat st;
    const char* why = fstat(fd.get(), &st) != 0            ? "its owner cannot be told"
                      : st.st_uid != getuid()              ? "it belongs to another user"
                      : (st.st_mode & (S_IWGRP | S_IWOTH)) ? "other users may write to it"
                                                           : nullptr;
    if (!why) return 0;
    fd.reset();
    return failed(failure, path, EXDEV, why);
}

// Opens the directory `name` in `parent` (the directory `parentPath`) as
// `fd`, made with mode 0700 when missing. A link or no directory there, or
// one that is not the user's own, is EXDEV. 0 or the errno.
int openTrashPart(int parent, const std::string& parentPath, const char* name, OwnedFd& fd, TrashFailure& failure)
{
    const std::string path = inside(parentPath, name);
    if (mkdirat(parent, name, PRIVATE_DIRECTORY) != 0 && errno != EEXIST) return failed(failure, path, errno);
    fd.reset(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() && errno == ELOOP) return failed(failure, path, EXDEV, "it is a symbolic link");
    if (!fd.valid() && errno == ENOTDIR) return failed(failure, path, EXDEV, "it is not a directory");
    if (!fd.valid()) return failed(failure, path, errno);
    return ownedByUser(fd, path, failure);
}

// Opens files/ and info/ of the trash directory `path`, open as
// `trashDirectory`, into `trash`; 0 or the errno.
int openContents(OwnedFd trashDirectory, const std::string& path, TrashDirectory& trash, TrashFailure& failure)
{
    OwnedFd files, info;
    int rc = openTrashPart(trashDirectory.get(), path, "files", files, failure);
    if (rc == 0) rc = openTrashPart(trashDirectory.get(), path, "info", info, failure);
    if (rc != 0) return rc;
    trash.filesFd = std::move(files);
    trash.infoFd = std::move(info);
    return 0;
}

// The trash directory `name` in `parent` (the directory `parentPath`), made
// where missing, with its files/ and info/, as `trash` of the mount whose
// top is `topdir`; 0 or the errno.
int openTrashIn(int parent, const std::string& parentPath, const std::string& name, const std::string& topdir,
                TrashDirectory& trash, TrashFailure& failure)
{
    OwnedFd directory;
    int rc = openTrashPart(parent, parentPath, name.c_str(), directory, failure);
    const std::string path = inside(parentPath, name);
    if (rc == 0) rc = openContents(std::move(directory), path, trash, failure);
    if (rc != 0) return rc;
    trash.path = path;
    trash.topdir = topdir;
    return 0;
}

// $topdir/.Trash/$uid, when an administrator made $topdir/.Trash (`top`
// open as `topFd`) a real, sticky directory, so no user can remove or
// replace another's. 0 or the errno; its failure is never told, since the
// fallback is tried next.
int openSharedTrash(int topFd, const std::string& top, const std::string& own, TrashDirectory& trash)
{
    OwnedFd shared(openat(topFd, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!shared.valid()) return errno;
    struct stat st;
    if (fstat(shared.get(), &st) != 0 || !(st.st_mode & S_ISVTX)) return EXDEV;
    TrashFailure ignored;
    return openTrashIn(shared.get(), inside(top, ".Trash"), own, top, trash, ignored);
}

// The shared trash of the mount's top when there is one that may be used,
// else $topdir/.Trash-$uid; both must be ours.
int openTopdirTrash(const std::string& topdir, TrashDirectory& trash, TrashFailure& failure)
{
    OwnedFd top(open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid()) return failed(failure, topdir, errno);
    const std::string own = std::to_string(getuid());
    if (openSharedTrash(top.get(), topdir, own, trash) == 0) return 0;
    return openTrashIn(top.get(), topdir, ".Trash-" + own, topdir, trash, failure);
}

// Opens the home trash at `path`, made where missing.
int openHomeTrash(const std::string& path, TrashDirectory& trash, TrashFailure& failure)
{
    OwnedFd home;
    int rc = makeHomeDirectories(path, home);
    // A file in its place, or in that of a directory above it.
    if (rc == ENOTDIR) return failed(failure, path, EXDEV, strerrordesc_np(ENOTDIR));
    if (rc != 0) return failed(failure, path, rc);
    rc = ownedByUser(home, path, failure);
    if (rc == 0) rc = openContents(std::move(home), path, trash, failure);
    if (rc != 0) return rc;
    trash.path = path;
    return 0;
}

// Whether `dirFd` is the top directory of its mount (the root included).
bool isMountTop(int dirFd)
{
    MountIdentity here, up;
    struct stat own, parent;
    if (identityAt(dirFd, "", here) != 0 || identityAt(dirFd, "..", up) != 0) return false;
    if (!(here == up)) return true;
    return fstat(dirFd, &own) == 0 && fstatat(dirFd, "..", &parent, 0) == 0 && own.st_ino == parent.st_ino &&
           own.st_dev == parent.st_dev;
}

}  // namespace

std::string homeTrashPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/Trash";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else {
        struct passwd entry, *found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) home = found->pw_dir;
    }
    if (home.empty()) home = "/";
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return inside(home, ".local/share/Trash");
}

int openTrashFor(const std::string& directory, TrashDirectory& trash)
{
    MountIdentity here, home;
    if (int rc = identityOf(directory, here)) return rc;
    TrashFailure failure;
    int rc = homeTrashMount(home) && home == here ? openHomeTrash(homeTrashPath(), trash, failure)
                                                  : openTopdirTrash(topdirOf(directory, here), trash, failure);
    // A read-only file system refuses the file itself just as much.
    if (rc != 0 && rc != EROFS) noteTrashFailure(std::move(failure));
    return rc;
}

bool isTrashDirectory(int dirFd, const char* name, const struct stat& st)
{
    if (std::strcmp(name, "Trash") == 0) {
        struct stat home;
        return stat(homeTrashPath().c_str(), &home) == 0 && home.st_dev == st.st_dev && home.st_ino == st.st_ino;
    }
    if (std::strncmp(name, ".Trash", 6) != 0) return false;  // most names, at no cost
    const std::string own = ".Trash-" + std::to_string(getuid());
    return (std::strcmp(name, ".Trash") == 0 || name == own) && isMountTop(dirFd);
}

}  // namespace dos
