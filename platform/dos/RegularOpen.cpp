// Opening a name that must be a regular file, and nothing else (RegularOpen.h).
#include "RegularOpen.h"

#include "../ErrorCodes.h"
#include "ErrorMapping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace dos {

namespace {

constexpr int OPEN_FLAGS = O_CLOEXEC | O_NOCTTY;

void (*beforeOpenByName)() = nullptr;

// Only a regular file is opened; a link is told as such.
APIRET regularOnly(const struct stat& status)
{
    if (S_ISLNK(status.st_mode)) return errorFromErrno(ELOOP);
    if (S_ISDIR(status.st_mode)) return errorFromErrno(EISDIR);
    return S_ISREG(status.st_mode) ? NO_ERROR : ERROR_NOT_REGULAR_FILE;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens by name what was looked at as `status`, without blocking on a pipe
// swapped in since, and keeps it only when it is that very file. With
// AtLink::Refuse a link put there since is not followed (O_NOFOLLOW).
APIRET openLookedAt(int directory, const std::string& name, int access, AtLink link, const struct stat& status,
                    OwnedFd& out)
{
    if (beforeOpenByName) beforeOpenByName();
    OwnedFd file(openat(directory, name.c_str(),
                        access | OPEN_FLAGS | O_NONBLOCK | (link == AtLink::Refuse ? O_NOFOLLOW : 0)));
    if (!file.valid()) return errorFromErrno(errno);
    struct stat opened;
    if (fstat(file.get(), &opened) != 0) return errorFromErrno(errno);
    if (!sameFile(opened, status)) return errorFromErrno(ENOENT);
    out = std::move(file);
    return NO_ERROR;
}

// Opened again through a bare reference: the very file just looked at,
// whatever the name holds by then.
APIRET openThroughReference(int directory, const std::string& name, int access, AtLink link, OwnedFd& out,
                            struct stat& status)
{
    OwnedFd reference(openat(directory, name.c_str(), O_PATH | O_CLOEXEC | (link == AtLink::Refuse ? O_NOFOLLOW : 0)));
    if (!reference.valid()) return errorFromErrno(errno);
    if (fstat(reference.get(), &status) != 0) return errorFromErrno(errno);
    APIRET rc = regularOnly(status);
    if (rc != NO_ERROR) return rc;
    const std::string self = "/proc/self/fd/" + std::to_string(reference.get());
    OwnedFd file(open(self.c_str(), access | OPEN_FLAGS));
    if (file.valid()) {
        out = std::move(file);
        return NO_ERROR;
    }
    if (errno != ENOENT) return errorFromErrno(errno);
    // No /proc: by name, then blocking again.
    rc = openLookedAt(directory, name, access, link, status, file);
    if (rc != NO_ERROR) return rc;
    fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    out = std::move(file);
    return NO_ERROR;
}

// Reading a name that is no link: looked at, then opened by name and
// checked. A name that is a link, to be followed, goes through a reference:
// a look through a link tells nothing of what the link holds a moment later.
APIRET openToRead(int directory, const std::string& name, AtLink link, OwnedFd& out, struct stat& status)
{
    if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errorFromErrno(errno);
    if (S_ISLNK(status.st_mode) && link == AtLink::Follow)
        return openThroughReference(directory, name, O_RDONLY, link, out, status);
    APIRET rc = regularOnly(status);
    return rc == NO_ERROR ? openLookedAt(directory, name, O_RDONLY, AtLink::Refuse, status, out) : rc;
}

}  // namespace

APIRET openRegular(int directory, const std::string& name, int access, AtLink link, OwnedFd& out,
                   struct stat& status)
{
    if (access == O_RDONLY) return openToRead(directory, name, link, out, status);
    return openThroughReference(directory, name, access, link, out, status);
}

void setBeforeOpenByName(void (*hook)()) { beforeOpenByName = hook; }

}  // namespace dos
