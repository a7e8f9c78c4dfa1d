#include "PendingWrites.h"

#include "ErrorMapping.h"
#include "OwnedFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace dos {
namespace {

std::mutex lock;
// One open directory on each file system with copies not yet written
// through: a directory renamed or removed since still names its file system.
std::map<dev_t, OwnedFd> pending;

}  // namespace

void notePendingWrite(int directory)
{
    struct stat status;
    if (fstat(directory, &status) != 0) return;
    std::lock_guard<std::mutex> guard(lock);
    if (pending.count(status.st_dev)) return;
    // syncfs takes no O_PATH descriptor: the directory opened for reading.
    OwnedFd readable(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.valid()) pending.emplace(status.st_dev, std::move(readable));
}

APIRET flushPendingWrites()
{
    std::map<dev_t, OwnedFd> flushing;
    {
        std::lock_guard<std::mutex> guard(lock);
        flushing.swap(pending);
    }
    int error = 0;
    for (const auto& [device, directory] : flushing)
        if (syncfs(directory.get()) != 0 && error == 0) error = errno;
    return errorFromErrno(error);
}

}  // namespace dos
