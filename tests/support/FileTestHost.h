// What the file tests need of the host beyond a temporary directory: the
// names in a directory, and a file system of their own, mounted for one
// test (which needs root; a test skips when the host refuses). A child
// process that runs as another user is in ChildProcess.h.
#pragma once

#include "tests/support/TempDir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/mount.h>

#include <algorithm>
#include <string>
#include <vector>

inline struct stat lstatOf(const std::string& host)
{
    struct stat st {};
    lstat(host.c_str(), &st);
    return st;
}

// The names in a directory, "." and ".." left out, in byte order.
inline std::vector<std::string> entriesOf(const std::string& host)
{
    std::vector<std::string> names;
    DIR* dir = opendir(host.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr)
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    if (dir) closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A tmpfs or ramfs mounted on a directory inside a temporary directory,
// unmounted before that directory is removed.
class ScratchMount {
public:
    explicit ScratchMount(const char* type) : point_(base_.host("mnt"))
    {
        base_.makeDir("mnt");
        mounted_ = mount("none", point_.c_str(), type, 0, nullptr) == 0;
    }
    ~ScratchMount()
    {
        if (mounted_) umount2(point_.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return point_; }
    std::string host(const std::string& name) const { return point_ + "/" + name; }
    std::string platform(const std::string& name) const { return platformPathOf(host(name)); }

private:
    TempDir base_;
    std::string point_;
    bool mounted_ = false;
};
