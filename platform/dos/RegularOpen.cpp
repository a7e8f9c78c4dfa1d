// Opening a regular file through a bare reference (RegularOpen.h).
#include "RegularOpen.h"

#include "../ErrorCodes.h"
#include "ErrorMapping.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace dos {

APIRET openRegular(int directory, const std::string& name, int access, AtLink link, OwnedFd& out,
                   struct stat& status)
{
    OwnedFd reference(openat(directory, name.c_str(), O_PATH | O_CLOEXEC | (link == AtLink::Refuse ? O_NOFOLLOW : 0)));
    if (!reference.valid()) return errorFromErrno(errno);
    if (fstat(reference.get(), &status) != 0) return errorFromErrno(errno);
    if (S_ISLNK(status.st_mode)) return errorFromErrno(ELOOP);
    if (S_ISDIR(status.st_mode)) return errorFromErrno(EISDIR);
    if (!S_ISREG(status.st_mode)) return ERROR_NOT_REGULAR_FILE;
    // Opened again through the reference: the very file just looked at.
    const std::string self = "/proc/self/fd/" + std::to_string(reference.get());
    OwnedFd file(open(self.c_str(), access | O_CLOEXEC | O_NOCTTY));
    if (!file.valid() && errno == ENOENT) {
        // No /proc: open by name, not blocking on a pipe swapped in since,
        // and keep it only when it is the file looked at.
        file.reset(openat(directory, name.c_str(),
                          access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (link == AtLink::Refuse ? O_NOFOLLOW : 0)));
        struct stat opened;
        if (file.valid() && (fstat(file.get(), &opened) != 0 || opened.st_dev != status.st_dev ||
                             opened.st_ino != status.st_ino)) {
            file.reset();
            errno = ENOENT;
        }
        if (file.valid()) fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    }
    if (!file.valid()) return errorFromErrno(errno);
    out = std::move(file);
    return NO_ERROR;
}

}  // namespace dos
