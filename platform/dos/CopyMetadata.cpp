#include "CopyMetadata.h"

#include "ErrorMapping.h"
#include "../ErrorCodes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace dos {
namespace {

constexpr size_t MAX_ATTRIBUTE_SIZE = 65536;  // the kernel's limit for one value

// Gives `out` what it can of the source's owner and group; `mode` the
// permissions the copy may then have. 0 or the errno.
int keepOwner(int out, const struct stat& source, mode_t& mode)
{
    mode = source.st_mode & 07777;
    // EPERM: not this user's to give; EINVAL: an owner the file system cannot hold.
    if (fchown(out, source.st_uid, source.st_gid) != 0) {
        if (errno != EPERM && errno != EINVAL) return errno;
        if (fchown(out, static_cast<uid_t>(-1), source.st_gid) != 0 && errno != EPERM && errno != EINVAL)
            return errno;
    }
    if (!(mode & (S_ISUID | S_ISGID))) return 0;
    // Whatever the calls said, the file shows what it has now (a file system
    // may take an owner without keeping it).
    struct stat now;
    if (fstat(out, &now) != 0) return errno;
    if (now.st_uid != source.st_uid) mode &= ~static_cast<mode_t>(S_ISUID);
    if (now.st_gid != source.st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
    return 0;
}

bool isCopiedAttribute(const char* name)
{
    return std::strncmp(name, "user.", 5) == 0 || std::strcmp(name, "system.posix_acl_access") == 0 ||
           std::strcmp(name, "system.posix_acl_default") == 0;
}

// A file system that has no place for an attribute, or refuses it.
bool notTaken(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EACCES || error == E2BIG ||
           error == ERANGE || error == EINVAL;
}

// The names of `in`'s extended attributes, each ending in NUL; 0 or an errno.
int attributeNames(int in, std::vector<char>& names)
{
    for (;;) {
        ssize_t size = flistxattr(in, nullptr, 0);
        if (size <= 0) {
            names.clear();
            return size == 0 || errno == ENOTSUP || errno == EOPNOTSUPP ? 0 : errno;
        }
        names.resize(static_cast<size_t>(size));
        size = flistxattr(in, names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<size_t>(size));
            return 0;
        }
        if (errno != ERANGE) return errno;  // ERANGE: one was added meanwhile
    }
}

// 0 or an errno.
int copyAttributes(int in, int out)
{
    std::vector<char> names;
    if (int error = attributeNames(in, names)) return error;
    std::vector<char> value;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        if (!isCopiedAttribute(name)) continue;
        value.resize(MAX_ATTRIBUTE_SIZE);
        ssize_t size = fgetxattr(in, name, value.data(), value.size());
        if (size < 0) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return errno;
        }
        if (fsetxattr(out, name, value.data(), static_cast<size_t>(size), 0) != 0 && !notTaken(errno)) return errno;
    }
    return 0;
}

}  // namespace

APIRET copyMetadata(int in, const struct stat& source, int out)
{
    mode_t mode = 0;
    int error = keepOwner(out, source, mode);
    if (error == 0) error = copyAttributes(in, out);
    if (error == 0 && fchmod(out, mode) != 0) error = errno;
    const timespec times[2] = {source.st_atim, source.st_mtim};
    if (error == 0 && futimens(out, times) != 0) error = errno;
    return errorFromErrno(error);
}

}  // namespace dos
