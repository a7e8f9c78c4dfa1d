// Reaching a file's parent, from a held base directory where the path lies
// below one (ReachedPath.h).
#include "ReachedPath.h"

#include "../DosFiles.h"
#include "ErrorMapping.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace dos {
namespace {

constexpr int DIRECTORY_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;

struct BaseDirectory {
    std::string host;  // as resolved from the path the caller named
    OwnedFd fd;        // none when it could not be opened
    APIRET failure = NO_ERROR;  // why not: what every path below it then fails with
};

// The calling thread's bases; empty ones hold nothing.
thread_local std::array<BaseDirectory, 2> bases;

struct HeldDirectory {
    std::string host;  // as resolved; empty holds nothing
    OwnedFd fd;
};

// The calling thread's held directories (DosHoldDirs).
thread_local std::array<HeldDirectory, 2> held;

bool componentWalkOnly = false;

// Whether `host` is `base` or lies below it; `rest` is what follows it
// ("" for the base itself, else "sub/dir").
bool isBelow(const std::string& host, const std::string& base, std::string& rest)
{
    if (base.empty() || host.compare(0, base.size(), base) != 0) return false;
    if (host.size() == base.size()) {
        rest.clear();
        return true;
    }
    if (base != "/" && host[base.size()] != '/') return false;
    rest = host.substr(base == "/" ? 1 : base.size() + 1);
    return true;
}

// The base that holds `host` most closely (a target inside the source has
// its own), or nullptr.
const BaseDirectory* baseOf(const std::string& host, std::string& rest)
{
    const BaseDirectory* found = nullptr;
    std::string below;
    for (const BaseDirectory& base : bases)
        if (!base.host.empty() && isBelow(host, base.host, below) &&
            (!found || base.host.size() > found->host.size())) {
            found = &base;
            rest = below;
        }
    return found;
}

// The code for a directory that could not be opened: missing or a file in
// its place, no such directory (the host's words where it said "Not a
// directory"); else the host's refusal.
APIRET directoryError(int error)
{
    if (error == ENOENT) return ERROR_PATH_NOT_FOUND;
    return errorFromErrno(error);  // ENOTDIR is ERROR_PATH_NOT_FOUND too
}

// The code for a directory on the way below a base that could not be
// entered: a link is told as such.
APIRET walkFailure(int parent, const std::string& name, int error)
{
    struct stat entry;
    const bool link = fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
    return link || error == ELOOP ? ERROR_LINK_ON_PATH : directoryError(error);
}

// Whether the walk one directory at a time should look again after openat2
// failed with `error`: it names a link, a missing directory or a file in the
// way exactly, retries a lookup a rename raced, and serves where the kernel
// has no openat2.
bool walkExplains(int error)
{
    return error == ELOOP || error == ENOENT || error == ENOTDIR || error == EXDEV || error == EAGAIN ||
           error == ENOSYS || error == EPERM;
}

// One directory at a time, none of them a link.
APIRET walkComponents(int base, const std::string& rest, OwnedFd& out)
{
    OwnedFd current(fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!current.valid()) return errorFromErrno(errno);
    for (size_t start = 0; start < rest.size();) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        const std::string name = rest.substr(start, end - start);
        start = end + 1;
        OwnedFd next(openat(current.get(), name.c_str(), DIRECTORY_FLAGS | O_NOFOLLOW));
        struct stat status;
        // O_PATH with O_NOFOLLOW opens a link itself: it must be a directory.
        if (next.valid() && (fstat(next.get(), &status) != 0 || !S_ISDIR(status.st_mode))) {
            next.reset();
            errno = ELOOP;
        }
        if (!next.valid()) return walkFailure(current.get(), name, errno);
        current = std::move(next);
    }
    out = std::move(current);
    return NO_ERROR;
}

// The directory `rest` below the held `base`, without a link on the way.
APIRET openBeneath(int base, const std::string& rest, OwnedFd& out)
{
    if (rest.empty()) {
        out.reset(fcntl(base, F_DUPFD_CLOEXEC, 0));
        return out.valid() ? NO_ERROR : errorFromErrno(errno);
    }
    if (!componentWalkOnly) {
        open_how how{};
        how.flags = DIRECTORY_FLAGS;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd = syscall(SYS_openat2, base, rest.c_str(), &how, sizeof how);
        for (int retry = 0; fd < 0 && errno == EAGAIN && retry < 2; ++retry)
            fd = syscall(SYS_openat2, base, rest.c_str(), &how, sizeof how);
        if (fd >= 0) {
            out.reset(static_cast<int>(fd));
            return NO_ERROR;
        }
        if (!walkExplains(errno)) return errorFromErrno(errno);
    }
    return walkComponents(base, rest, out);
}

}  // namespace

std::string directoryOf(const std::string& host)
{
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

namespace {

// The directory at `host`: from the base that holds it, else as the host
// resolves it.
APIRET reachDirectory(const std::string& host, OwnedFd& out)
{
    std::string rest;
    if (const BaseDirectory* base = baseOf(host, rest))
        return base->fd.valid() ? openBeneath(base->fd.get(), rest, out) : base->failure;
    out.reset(open(host.c_str(), DIRECTORY_FLAGS));
    return out.valid() ? NO_ERROR : directoryError(errno);
}

}  // namespace

APIRET reachPath(const ResolvedPath& path, ReachedPath& out)
{
    const bool root = path.parts.empty();
    out.directoryHost = root ? path.host : directoryOf(path.host);
    out.name = root ? "." : path.parts.back();
    for (const HeldDirectory& directory : held)
        if (directory.fd.valid() && directory.host == out.directoryHost) {
            out.directory.borrow(directory.fd.get());
            return NO_ERROR;
        }
    OwnedFd parent;
    APIRET rc = reachDirectory(out.directoryHost, parent);
    out.directory.own(std::move(parent));
    return rc;
}

APIRET reachPath(PCSZ path, ReachedPath& out)
{
    ResolvedPath resolved;
    APIRET rc = resolvePath(path, resolved);
    return rc == NO_ERROR ? reachPath(resolved, out) : rc;
}

void useComponentWalk(bool on) { componentWalkOnly = on; }

}  // namespace dos

using namespace dos;

namespace {

// Resolves each of the two paths a call names (either may be null) and lets
// `open(host, entry)` open it into its entry: the first failure, the other
// opened all the same.
template <typename Entry, typename Open>
APIRET openNamed(PCSZ firstPath, PCSZ secondPath, std::array<Entry, 2>& named, Open open)
{
    const PCSZ paths[2] = {firstPath, secondPath};
    APIRET first = NO_ERROR;
    for (size_t i = 0; i < named.size(); ++i) {
        if (!paths[i]) continue;
        ResolvedPath resolved;
        APIRET rc = resolvePath(paths[i], resolved);
        if (rc == NO_ERROR) rc = open(resolved.host, named[i]);
        if (first == NO_ERROR) first = rc;
    }
    return first;
}

}  // namespace

APIRET DosSetBaseDirs(PCSZ pszFirst, PCSZ pszSecond)
{
    std::array<BaseDirectory, 2> named;
    APIRET first = openNamed(pszFirst, pszSecond, named, [](const std::string& host, BaseDirectory& base) {
        base.fd.reset(open(host.c_str(), DIRECTORY_FLAGS));
        base.host = host;
        if (!base.fd.valid()) base.failure = directoryError(errno);
        return base.failure;
    });
    bases = std::move(named);
    held = {};
    return first;
}

APIRET DosHoldDirs(PCSZ pszFirst, PCSZ pszSecond)
{
    std::array<HeldDirectory, 2> named;
    APIRET first = openNamed(pszFirst, pszSecond, named, [](const std::string& host, HeldDirectory& directory) {
        APIRET rc = reachDirectory(host, directory.fd);
        if (rc == NO_ERROR) directory.host = host;
        else directory.fd.reset();
        return rc;
    });
    held = std::move(named);
    return first;
}
