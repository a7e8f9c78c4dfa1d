// Test entry point: Qt's offscreen platform unless a display is asked for,
// a private user profile and Trash and the default drive table for every
// process. Whatever a test process makes for scratch lives in one directory
// of its own, which it removes at its end: TMPDIR points there, so every
// TempDir, and those of its death tests' children (which end without their
// destructors), are inside it.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string makeScratchDirectory()
{
    const char* base = std::getenv("TMPDIR");
    std::string scratch = std::string(base && *base ? base : "/tmp") + "/tandrel-test-XXXXXX";
    if (!mkdtemp(scratch.data())) return "";
    // As /tmp is: tests that act as another user make their directories here too.
    chmod(scratch.c_str(), 01777);
    return scratch;
}

// Mount points below `dir` from the mount table, deepest last.
std::vector<std::string> mountsBelow(const std::string& dir)
{
    std::vector<std::string> points;
    std::ifstream table("/proc/self/mounts");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string device, point;
        fields >> device >> point;
        if (point.rfind(dir + "/", 0) == 0) points.push_back(point);
    }
    return points;
}

void removeScratchDirectory(const std::string& scratch)
{
    // A file system a test left mounted goes first, so that nothing outside
    // the directory is removed through it.
    std::vector<std::string> points = mountsBelow(scratch);
    for (auto point = points.rbegin(); point != points.rend(); ++point) umount2(point->c_str(), MNT_DETACH);
    if (!mountsBelow(scratch).empty()) {
        std::fprintf(stderr, "left in place, a file system is still mounted below it: %s\n", scratch.c_str());
        return;
    }
    std::error_code failed;
    std::filesystem::remove_all(scratch, failed);
    if (failed) std::fprintf(stderr, "could not remove %s: %s\n", scratch.c_str(), failed.message().c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("TANDREL_DRIVES");
    // A directory and profile for this process; a death test's child process keeps its parent's.
    std::string scratch;
    if (!std::getenv("TANDREL_TEST_PROFILE")) {
        scratch = makeScratchDirectory();
        const std::string profileDir = scratch + "/profile";
        if (!scratch.empty() && mkdir(profileDir.c_str(), 0700) == 0) {
            setenv("TMPDIR", scratch.c_str(), 1);
            setenv("USER_INI", (profileDir + "/user.ini").c_str(), 1);
            setenv("TANDREL_TEST_PROFILE", "1", 1);
            // A Delete puts its files in the Trash: never the running user's.
            setenv("XDG_DATA_HOME", (profileDir + "/data").c_str(), 1);
        }
    }
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (!scratch.empty()) removeScratchDirectory(scratch);
    return result;
}
