// Counters of the numbers taken in each trash, as TrashNumbers.h states.
// A trash is known by its info/ directory's device and inode.
#include "TrashNumbers.h"

#include "OwnedFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace dos {

namespace {

const char INFO_SUFFIX[] = ".trashinfo";

// The next number to try, by the hash of the name.
using Counters = std::unordered_map<size_t, int>;

std::mutex countersLock;
std::map<std::pair<dev_t, ino_t>, Counters> trashes;

size_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

void atLeast(Counters& counters, std::string_view name, int next)
{
    int& counter = counters[hashOf(name)];
    counter = std::max(counter, next);
}

// Counts one info file's name: "x.trashinfo" takes x's first number, and
// "x.7.trashinfo" also x's seventh (".7" may as well belong to a name of its
// own: both are counted, which only ever starts a counter higher).
void countInfoName(Counters& counters, std::string_view info)
{
    const size_t suffix = sizeof INFO_SUFFIX - 1;
    if (info.size() <= suffix || info.substr(info.size() - suffix) != INFO_SUFFIX) return;
    std::string_view name = info.substr(0, info.size() - suffix);
    atLeast(counters, name, 2);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size() || name[dot + 1] == '0' || name.size() - dot > 10)
        return;
    int number = 0;
    for (char c : name.substr(dot + 1)) {
        if (c < '0' || c > '9') return;
        number = number * 10 + (c - '0');
    }
    if (number >= 2) atLeast(counters, name.substr(0, dot), number + 1);
}

// The counters from what the info/ open as `infoFd` holds.
Counters readInfo(int infoFd)
{
    Counters counters;
    OwnedDir dir = readDirectoryOf(OwnedFd(openat(infoFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!dir) return counters;
    while (dirent* item = readdir(dir.get())) countInfoName(counters, item->d_name);
    return counters;
}

bool identityOf(int infoFd, std::pair<dev_t, ino_t>& id)
{
    struct stat st;
    if (fstat(infoFd, &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

}  // namespace

int nextTrashNumber(int infoFd, const std::string& name, int tried)
{
    std::pair<dev_t, ino_t> id;
    if (tried > 1 || !identityOf(infoFd, id)) return tried + 1;
    std::lock_guard<std::mutex> lock(countersLock);
    auto found = trashes.find(id);
    if (found == trashes.end()) found = trashes.emplace(id, readInfo(infoFd)).first;
    auto counter = found->second.find(hashOf(name));
    return counter == found->second.end() ? 2 : std::max(counter->second, 2);
}

void noteTrashNumber(int infoFd, const std::string& name, int number)
{
    std::pair<dev_t, ino_t> id;
    if (!identityOf(infoFd, id)) return;
    std::lock_guard<std::mutex> lock(countersLock);
    // A trash not yet counted is counted from its info/ when first needed.
    auto found = trashes.find(id);
    if (found != trashes.end()) atLeast(found->second, name, number + 1);
}

}  // namespace dos
