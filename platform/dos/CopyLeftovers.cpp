#include "CopyLeftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace dos {
namespace {

// The directories cleaned, by device and inode, so that two paths to one
// directory count once.
std::mutex cleanedMutex;
std::set<std::pair<dev_t, ino_t>> cleaned;

bool isTemporaryCopyName(const char* name)
{
    const size_t prefix = sizeof TEMPORARY_COPY_TEMPLATE - 1 - 6;
    if (std::strlen(name) != prefix + 6 || std::strncmp(name, TEMPORARY_COPY_TEMPLATE, prefix) != 0) return false;
    for (const char* c = name + prefix; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
    return true;
}

// Removes `name` when it is a regular file whose lock can be taken, and the
// name still is that file once the lock is held.
void removeIfAbandoned(int directory, const char* name)
{
    int fd = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held, named;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        unlinkat(directory, name, 0);
    close(fd);  // the lock goes with it
}

}  // namespace

void cleanLeftoversOnce(const std::string& directory, const struct stat& status)
{
    {
        std::lock_guard<std::mutex> lock(cleanedMutex);
        if (!cleaned.emplace(status.st_dev, status.st_ino).second) return;
    }
    DIR* dir = opendir(directory.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) && isTemporaryCopyName(entry->d_name))
            removeIfAbandoned(dirfd(dir), entry->d_name);
    }
    closedir(dir);
}

}  // namespace dos
