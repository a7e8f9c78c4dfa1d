#include "PendingWrites.h"

#include "ErrorMapping.h"
#include "OwnedFd.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace dos {
namespace {

std::mutex lock;
// Where one directory on each file system with copies not yet written
// through is: only its name is kept, so that nothing holds a disk the user
// may want to unmount between a run's copies and its end.
std::map<dev_t, std::string> pending;

}  // namespace

void notePendingWrite(int directory)
{
    struct stat status;
    if (fstat(directory, &status) != 0) return;
    std::lock_guard<std::mutex> guard(lock);
    if (pending.count(status.st_dev)) return;
    char path[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(directory);
    const ssize_t length = readlink(self.c_str(), path, sizeof path);
    if (length > 0 && static_cast<size_t>(length) < sizeof path && path[0] == '/')
        pending.emplace(status.st_dev, std::string(path, static_cast<size_t>(length)));
}

APIRET flushPendingWrites()
{
    std::map<dev_t, std::string> flushing;
    {
        std::lock_guard<std::mutex> guard(lock);
        flushing.swap(pending);
    }
    int error = 0;
    for (const auto& [device, directory] : flushing) {
        // A directory gone since, or one now on another file system, holds
        // no copy of ours.
        OwnedFd fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat status;
        if (!fd.valid() || fstat(fd.get(), &status) != 0 || status.st_dev != device) continue;
        if (syncfs(fd.get()) != 0 && error == 0) error = errno;
    }
    return errorFromErrno(error);
}

}  // namespace dos
