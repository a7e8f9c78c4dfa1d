#include "CopyLeftovers.h"

#include "../ErrorCodes.h"
#include "OwnedFd.h"
#include "RegularOpen.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <random>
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
    OwnedFd file;
    struct stat held, named;
    if (openRegular(directory, name, O_RDONLY, AtLink::Refuse, file, held) == NO_ERROR &&
        flock(file.get(), LOCK_EX | LOCK_NB) == 0 && fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        unlinkat(directory, name, 0);
}  // the lock goes with the descriptor

}  // namespace

std::string temporaryName()
{
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof LETTERS - 2);
    std::string name = TEMPORARY_COPY_TEMPLATE;
    for (size_t at = name.size() - 6; at < name.size(); ++at) name[at] = LETTERS[pick(random)];
    return name;
}

void cleanLeftoversOnce(int directory)
{
    struct stat status;
    if (fstat(directory, &status) != 0) return;
    {
        std::lock_guard<std::mutex> lock(cleanedMutex);
        if (!cleaned.emplace(status.st_dev, status.st_ino).second) return;
    }
    // Read through a descriptor of its own, which the stream closes.
    OwnedDir dir = readDirectoryOf(OwnedFd(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!dir) return;
    while (const dirent* entry = readdir(dir.get())) {
        if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) && isTemporaryCopyName(entry->d_name))
            removeIfAbandoned(directory, entry->d_name);
    }
}

}  // namespace dos
