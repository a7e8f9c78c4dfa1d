// A temporary directory for one test, with helpers to lay out files.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Host path of the directory, or of a name inside it.
    const std::string& path() const { return path_; }
    std::string host(const std::string& name) const { return path_ + "/" + name; }
    // The same as a platform path on drive C:, with backslashes.
    std::string platform(const std::string& name = "") const;

    void writeFile(const std::string& name, const std::string& content, mode_t mode = 0644) const;
    void makeDir(const std::string& name, mode_t mode = 0755) const;

private:
    std::string path_;
};

// Host path in platform form on drive C:.
std::string platformPathOf(const std::string& host);
std::string readFile(const std::string& host);
bool exists(const std::string& host);
// Sets a file's last-write time to a local date and time.
void setLocalMtime(const std::string& host, int year, int month, int day, int hour, int minute, int second);
timespec mtimeOf(const std::string& host);
mode_t modeOf(const std::string& host);
