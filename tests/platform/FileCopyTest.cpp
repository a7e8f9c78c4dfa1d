#include "platform/DosFiles.h"
#include "platform/PlatformDrives.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::vector<std::string> entriesOf(const std::string& host)
{
    std::vector<std::string> names;
    DIR* dir = opendir(host.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr)
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    if (dir) closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `action` in a child process and returns what it returned.
APIRET inChild(const std::function<APIRET()>& action)
{
    pid_t child = fork();
    if (child == 0) _exit(static_cast<int>(action()));
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<APIRET>(WEXITSTATUS(status)) : 255;
}

class FileCopy : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        source.writeFile("data.bin", std::string(300000, 'S'));
        setLocalMtime(source.host("data.bin"), 2021, 3, 4, 5, 6, 7);
        target.writeFile("data.bin", "old target");
        setLocalMtime(target.host("data.bin"), 2019, 1, 1, 0, 0, 0);
    }

    APIRET copy(const std::string& name = "data.bin")
    {
        return DosCopy(source.platform(name).c_str(), target.platform(name).c_str(), DCPY_EXISTING);
    }

    TempDir source;
    TempDir target;
};

TEST_F(FileCopy, ReplacesTheTargetWithDataTimeAndReadOnlyAttribute)
{
    chmod(source.host("data.bin").c_str(), 0444);
    ASSERT_EQ(copy(), NO_ERROR);
    EXPECT_TRUE(readFile(target.host("data.bin")) == readFile(source.host("data.bin")));
    EXPECT_TRUE(sameTime(mtimeOf(target.host("data.bin")), mtimeOf(source.host("data.bin"))));
    EXPECT_EQ(modeOf(target.host("data.bin")), 0444u);
    EXPECT_EQ(entriesOf(target.path()), std::vector<std::string>{"data.bin"});
}

TEST_F(FileCopy, CopiesToANewNameAndEmptyFiles)
{
    source.writeFile("empty", "");
    ASSERT_EQ(copy("empty"), NO_ERROR);
    EXPECT_TRUE(exists(target.host("empty")));
    EXPECT_EQ(readFile(target.host("empty")), "");
}

TEST_F(FileCopy, CopyOntoItselfChangesNothing)
{
    timespec before = mtimeOf(source.host("data.bin"));
    std::string same = source.platform("data.bin");
    EXPECT_EQ(DosCopy(same.c_str(), same.c_str(), DCPY_EXISTING), NO_ERROR);
    EXPECT_TRUE(readFile(source.host("data.bin")) == std::string(300000, 'S'));
    EXPECT_TRUE(sameTime(mtimeOf(source.host("data.bin")), before));
    EXPECT_EQ(entriesOf(source.path()), std::vector<std::string>{"data.bin"});
}

TEST_F(FileCopy, FailureLeavesTheTargetAsItWas)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<APIRET()> act;
    };
    const Case cases[] = {
        {"read-only target", [&] { chmod(target.host("data.bin").c_str(), 0444); }, [&] { return copy(); }},
        {"vanished source", [&] { unlink(source.host("data.bin").c_str()); }, [&] { return copy(); }},
        {"source is a directory",
         [&] {
             unlink(source.host("data.bin").c_str());
             source.makeDir("data.bin");
         },
         [&] { return copy(); }},
        {"no replacing without DCPY_EXISTING", [] {},
         [&] { return DosCopy(source.platform("data.bin").c_str(), target.platform("data.bin").c_str(), 0); }},
        {"write fails in mid-copy",
         [&] { source.writeFile("data.bin", std::string(3 << 20, 'L')); },
         [&] {
             // A file size limit makes the kernel refuse writes past 1 MiB.
             return inChild([&] {
                 signal(SIGXFSZ, SIG_IGN);
                 rlimit limit{1 << 20, 1 << 20};
                 setrlimit(RLIMIT_FSIZE, &limit);
                 return copy();
             });
         }},
        {"unreadable source",
         [&] {
             chmod(source.host("data.bin").c_str(), 0);
             chmod(target.path().c_str(), 0777);
             chmod(target.host("data.bin").c_str(), 0666);
             chmod(source.path().c_str(), 0777);
         },
         [&] {
             if (geteuid() != 0) return copy();
             // Root reads everything: the copy runs as an ordinary user.
             return inChild([&] {
                 setgroups(0, nullptr);
                 if (setgid(65534) != 0 || setuid(65534) != 0) return APIRET{254};
                 return copy();
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source.writeFile("data.bin", std::string(300000, 'S'));
        target.writeFile("data.bin", "old target");
        setLocalMtime(target.host("data.bin"), 2019, 1, 1, 0, 0, 0);
        timespec before = mtimeOf(target.host("data.bin"));
        c.prepare();
        APIRET rc = c.act();
        EXPECT_NE(rc, NO_ERROR);
        EXPECT_NE(rc, 254u) << "could not drop privileges";
        chmod(target.host("data.bin").c_str(), 0644);
        std::string now = readFile(target.host("data.bin"));
        EXPECT_TRUE(now == "old target") << "the target now holds " << now.size() << " bytes";
        EXPECT_TRUE(sameTime(mtimeOf(target.host("data.bin")), before));
        EXPECT_EQ(entriesOf(target.path()), std::vector<std::string>{"data.bin"}) << "a temporary file was left";
        // Back to a plain layout for the next case.
        rmdir(source.host("data.bin").c_str());
        chmod(target.path().c_str(), 0700);
        chmod(source.path().c_str(), 0700);
    }
}

TEST_F(FileCopy, MissingTargetDirectoryFails)
{
    EXPECT_EQ(DosCopy(source.platform("data.bin").c_str(), target.platform("none\\data.bin").c_str(),
                      DCPY_EXISTING),
              ERROR_PATH_NOT_FOUND);
}

}  // namespace
