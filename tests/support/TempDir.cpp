/*
 * Creates a uniquely named directory under TMPDIR, or /tmp, for each TempDir and removes it with
 * everything in it on destruction. The free functions read and set file contents, times and modes
 * by host path, and turn host paths into platform paths on drive C:.
 */
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tandrel-test-XXXXXX";
    // mkdtemp replaces the X's in place; on failure the test is marked failed, but the pattern is
    // still kept as the path.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary directory";
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::platform(const std::string& name) const
{
    // An empty name gives the directory itself, so "/tmp/t" becomes "C:\tmp\t".
    return platformPathOf(name.empty() ? path_ : host(name));
}

void TempDir::writeFile(const std::string& name, const std::string& content, mode_t mode) const
{
    std::string file = host(name);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
    }
    chmod(file.c_str(), mode);
}

void TempDir::makeDir(const std::string& name, mode_t mode) const
{
    mkdir(host(name).c_str(), mode);
}

std::string platformPathOf(const std::string& host)
{
    // For example, "/tmp/a/b" becomes "C:\tmp\a\b".
    std::string path = "C:" + host;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string readFile(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& host)
{
    struct stat st;
    return lstat(host.c_str(), &st) == 0;
}

void setLocalMtime(const std::string& host, int year, int month, int day, int hour, int minute, int second)
{
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    timespec times[2];
    // Access and modification times get the same second, and AT_SYMLINK_NOFOLLOW sets a link's own
    // times.
    times[0].tv_sec = times[1].tv_sec = mktime(&local);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, host.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

timespec mtimeOf(const std::string& host)
{
    struct stat st {};
    // Unlike exists, stat follows links; when it fails, the zeroed time is returned.
    stat(host.c_str(), &st);
    return st.st_mtim;
}

mode_t modeOf(const std::string& host)
{
    struct stat st {};
    stat(host.c_str(), &st);
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
    return st.st_mode & 07777;
}
