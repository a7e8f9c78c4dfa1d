// Finds and opens the trash for a directory's files. A mount is known by its
// device and, where the kernel tells it, its mount id: a bind mount of the
// home's file system is then a mount of its own, which a rename cannot leave.
// Directories below a trash are opened one name at a time without following
// links, so a link planted by another user never leads our files elsewhere.
#include "TrashDirectories.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace dos {

namespace {

constexpr mode_t PRIVATE_DIRECTORY = 0700;

struct MountIdentity {
    dev_t device = 0;
    uint64_t mount = 0;  // 0 where the kernel does not give mount ids
    bool operator==(const MountIdentity&) const = default;
};

// 0, or the errno of the status call. Links are followed.
int identityOf(const std::string& path, MountIdentity& id)
{
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &sx) == 0) {
        id.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        id.mount = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
        return 0;
    }
    if (errno != ENOSYS) return errno;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno;
    id = {st.st_dev, 0};
    return 0;
}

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
// directories are made) and opens it; links on the way are followed, as
// they are the user's own. The descriptor, or -errno.
int makeHomeDirectories(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd >= 0 ? fd : -errno;
    std::vector<std::string> missing{path};
    for (std::string dir = parentOf(path);; dir = parentOf(dir)) {
        fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) break;
        if (errno != ENOENT || dir == "/") return -errno;
        missing.push_back(dir);
    }
    close(fd);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (mkdir(it->c_str(), PRIVATE_DIRECTORY) != 0 && errno != EEXIST) return -errno;
    fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

// Opens the directory `name` in `parent`, made with mode 0700 when missing.
// Not a link and a directory, else EXDEV; with `owner` >= 0 also owned by
// that user. The descriptor, or -errno.
int openTrashPart(int parent, const char* name, long owner = -1)
{
    if (mkdirat(parent, name, PRIVATE_DIRECTORY) != 0 && errno != EEXIST) return -errno;
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP || errno == ENOTDIR ? -EXDEV : -errno;
    struct stat st;
    if (owner >= 0 && (fstat(fd, &st) != 0 || st.st_uid != static_cast<uid_t>(owner))) {
        close(fd);
        return -EXDEV;
    }
    return fd;
}

// Opens files/ and info/ of the trash directory open as `trashFd`; closes it.
int openContents(int trashFd, TrashDirectory& trash)
{
    int files = openTrashPart(trashFd, "files");
    int info = files >= 0 ? openTrashPart(trashFd, "info") : files;
    close(trashFd);
    if (files < 0 || info < 0) {
        if (files >= 0) close(files);
        return files < 0 ? -files : -info;
    }
    trash.filesFd = files;
    trash.infoFd = info;
    return 0;
}

std::string inside(const std::string& dir, const std::string& name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// $topdir/.Trash/$uid when an administrator made $topdir/.Trash a real,
// sticky directory (so no user can remove or replace another's), else
// $topdir/.Trash-$uid; both must be ours.
int openTopdirTrash(const std::string& topdir, TrashDirectory& trash)
{
    int top = open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return errno;
    const uid_t uid = getuid();
    const std::string own = std::to_string(uid), fallback = ".Trash-" + own;

    int shared = openat(top, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (shared >= 0) {
        struct stat st;
        int mine = fstat(shared, &st) == 0 && (st.st_mode & S_ISVTX) ? openTrashPart(shared, own.c_str(), uid) : -EXDEV;
        close(shared);
        if (mine >= 0 && openContents(mine, trash) == 0) {
            close(top);
            trash.path = inside(inside(topdir, ".Trash"), own);
            trash.topdir = topdir;
            return 0;
        }
    }
    int mine = openTrashPart(top, fallback.c_str(), uid);
    close(top);
    if (mine < 0) return -mine;
    if (int rc = openContents(mine, trash)) return rc;
    trash.path = inside(topdir, fallback);
    trash.topdir = topdir;
    return 0;
}

}  // namespace

TrashDirectory::~TrashDirectory()
{
    if (filesFd >= 0) close(filesFd);
    if (infoFd >= 0) close(infoFd);
}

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
    if (homeTrashMount(home) && home == here) {
        std::string path = homeTrashPath();
        int fd = makeHomeDirectories(path);
        if (fd < 0) return -fd;
        if (int rc = openContents(fd, trash)) return rc;
        trash.path = path;
        return 0;
    }
    return openTopdirTrash(topdirOf(directory, here), trash);
}

}  // namespace dos
