#include "PendingWrites.h"

#include "ErrorMapping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace dos {
namespace {

std::mutex lock;
// One directory on each file system with copies not yet written through.
std::map<dev_t, std::string> pending;

}  // namespace

void notePendingWrite(const std::string& directory)
{
    struct stat status;
    if (stat(directory.c_str(), &status) != 0) return;
    std::lock_guard<std::mutex> guard(lock);
    pending.emplace(status.st_dev, directory);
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
        int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A directory gone since holds no copy of ours any more.
        if (fd < 0) continue;
        if (syncfs(fd) != 0 && error == 0) error = errno;
        close(fd);
    }
    return errorFromErrno(error);
}

}  // namespace dos
