// Files below a base directory are reached without following a link on the
// way: a subdirectory replaced by a link after the listing can neither be
// read, written, moved, deleted, trashed nor changed through.
#include "platform/DosFiles.h"
#include "platform/PlatformDrives.h"
#include "platform/dos/ReachedPath.h"
#include "platform/dos/RegularOpen.h"
#include "tests/support/FileTestHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Everything below a directory as it stands: each entry's kind, mode,
// last-write time and, for a file, its bytes.
std::map<std::string, std::string> snapshot(const std::string& top)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        struct stat st = lstatOf(entry.path());
        std::string facts = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) facts += " " + readFile(entry.path());
        entries[entry.path().string().substr(top.size())] = facts;
    }
    return entries;
}

class BaseDirectories : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        platformResetDrives();
        dos::useComponentWalk(GetParam());
        work.makeDir("base");
        work.makeDir("base/real");
        work.writeFile("base/here.txt", "here");
        work.makeDir("outside");
        work.makeDir("outside/deeper");
        work.makeDir("outside/d");
        work.writeFile("outside/f", "outside", 0600);
        work.writeFile("outside/deeper/f", "deeper", 0600);
        // The subdirectory the listing saw, now a link to a directory elsewhere.
        ASSERT_EQ(symlink(work.host("outside").c_str(), work.host("base/sub").c_str()), 0);
        before = snapshot(work.host("outside"));
    }
    void TearDown() override
    {
        DosHoldDirs(nullptr, nullptr);
        DosSetBaseDirs(nullptr, nullptr);
        dos::useComponentWalk(false);
    }
    std::string path(const std::string& name) const { return work.platform("base\\" + name); }

    TempDir work;
    std::map<std::string, std::string> before;
};

TEST_P(BaseDirectories, NoCallGoesThroughALinkOnThePath)
{
    struct Case {
        const char* what;
        std::function<APIRET(const BaseDirectories&)> call;
    };
    const Case cases[] = {
        {"copy from",
         [this](const BaseDirectories&) {
             return DosCopy(path("sub\\f").c_str(), path("copied").c_str(), DCPY_EXISTING);
         }},
        {"copy from, deeper",
         [this](const BaseDirectories&) {
             return DosCopy(path("sub\\deeper\\f").c_str(), path("copied").c_str(), DCPY_EXISTING);
         }},
        {"copy to",
         [this](const BaseDirectories&) {
             return DosCopy(path("here.txt").c_str(), path("sub\\new").c_str(), DCPY_EXISTING);
         }},
        {"copy over",
         [this](const BaseDirectories&) {
             return DosCopy(path("here.txt").c_str(), path("sub\\f").c_str(), DCPY_EXISTING | DCPY_KEEPREPLACED);
         }},
        {"move from",
         [this](const BaseDirectories&) { return DosMove(path("sub\\f").c_str(), path("moved").c_str()); }},
        {"move to",
         [this](const BaseDirectories&) { return DosMove(path("here.txt").c_str(), path("sub\\new").c_str()); }},
        {"delete", [this](const BaseDirectories&) { return DosDelete(path("sub\\f").c_str()); }},
        {"trash", [this](const BaseDirectories&) { return DosTrash(path("sub\\f").c_str()); }},
        {"delete a directory", [this](const BaseDirectories&) { return DosDeleteDir(path("sub\\d").c_str()); }},
        {"open to read",
         [this](const BaseDirectories&) {
             HFILE file;
             ULONG action;
             return DosOpen(path("sub\\f").c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                            OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr);
         }},
        {"open to create",
         [this](const BaseDirectories&) {
             HFILE file;
             ULONG action;
             return DosOpen(path("sub\\new").c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                            OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr);
         }},
        {"query", [this](const BaseDirectories&) {
             FILESTATUS3L status;
             return DosQueryPathInfo(path("sub\\f").c_str(), FIL_STANDARDL, &status, sizeof status);
         }},
        {"protect",
         [this](const BaseDirectories&) {
             FILESTATUS3 status{};
             status.attrFile = FILE_READONLY;
             return DosSetPathInfo(path("sub\\f").c_str(), FIL_STANDARD, &status, sizeof status, 0);
         }},
        {"make a directory",
         [this](const BaseDirectories&) {
             DIRSTAMP stamp;
             BOOL created;
             return DosCreateDir(path("sub\\made").c_str(), path("real").c_str(), &stamp, &created);
         }},
        {"make a directory like one behind a link",
         [this](const BaseDirectories&) {
             DIRSTAMP stamp;
             BOOL created;
             return DosCreateDir(path("made").c_str(), path("sub\\d").c_str(), &stamp, &created);
         }},
        {"finish a directory",
         [this](const BaseDirectories&) {
             DIRSTAMP stamp{};
             return DosFinishDir(path("sub\\d").c_str(), &stamp);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(DosSetBaseDirs(work.platform("base").c_str(), nullptr), NO_ERROR);
        EXPECT_EQ(c.call(*this), ERROR_LINK_ON_PATH);
        char words[100];
        DosQueryErrorText(ERROR_LINK_ON_PATH, words, sizeof words);
        EXPECT_STREQ(words, "A directory on its path is now a link");
        EXPECT_EQ(snapshot(work.host("outside")), before);
        EXPECT_EQ(readFile(work.host("base/here.txt")), "here");
        EXPECT_FALSE(exists(work.host("base/copied")) || exists(work.host("base/moved")) ||
                     exists(work.host("base/made")));
    }
}

// Below no base a path resolves as the host resolves it, links and all; the
// bases end with the run.
TEST_P(BaseDirectories, OutsideTheBasesLinksAreFollowedAsBefore)
{
    FILESTATUS3L status;
    ASSERT_EQ(DosSetBaseDirs(work.platform("base").c_str(), nullptr), NO_ERROR);
    EXPECT_EQ(DosQueryPathInfo(path("sub\\f").c_str(), FIL_STANDARDL, &status, sizeof status), ERROR_LINK_ON_PATH);
    ASSERT_EQ(DosSetBaseDirs(nullptr, nullptr), NO_ERROR);
    EXPECT_EQ(DosQueryPathInfo(path("sub\\f").c_str(), FIL_STANDARDL, &status, sizeof status), NO_ERROR);
}

// Real directories below a base are reached whole, however deep, and the
// nearest base holds a path (a target inside the source).
TEST_P(BaseDirectories, DirectoriesBelowABaseAreReached)
{
    work.makeDir("base/real/inner");
    work.makeDir("base/real/inner/target");
    work.writeFile("base/real/inner/a.txt", "a");
    ASSERT_EQ(DosSetBaseDirs(work.platform("base").c_str(), work.platform("base\\real\\inner\\target").c_str()),
              NO_ERROR);
    EXPECT_EQ(DosCopy(path("real\\inner\\a.txt").c_str(), path("real\\inner\\target\\a.txt").c_str(), DCPY_EXISTING),
              NO_ERROR);
    EXPECT_EQ(readFile(work.host("base/real/inner/target/a.txt")), "a");
    EXPECT_EQ(DosDelete(path("real\\inner\\a.txt").c_str()), NO_ERROR);
    EXPECT_EQ(DosCopy(path("missing\\a.txt").c_str(), path("b.txt").c_str(), DCPY_EXISTING), ERROR_PATH_NOT_FOUND);
    work.writeFile("base/file", "a file in a directory's place");
    EXPECT_EQ(DosDelete(path("file\\a.txt").c_str()), ERROR_PATH_NOT_FOUND);
}

// A base that could not be held keeps every path below it out of reach,
// even once a directory of that name appears (with a link inside).
TEST_P(BaseDirectories, NothingBelowABaseThatCouldNotBeHeldIsReached)
{
    EXPECT_EQ(DosSetBaseDirs(work.platform("later").c_str(), work.platform("base").c_str()), ERROR_PATH_NOT_FOUND);
    work.makeDir("later");
    ASSERT_EQ(symlink(work.host("outside").c_str(), work.host("later/sub").c_str()), 0);
    EXPECT_EQ(DosDelete(work.platform("later\\sub\\f").c_str()), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(snapshot(work.host("outside")), before);
    EXPECT_EQ(DosDelete(path("sub\\f").c_str()), ERROR_LINK_ON_PATH) << "the other base is held all the same";
}

// A held directory is reached with no lookup: renamed and a link put in its
// place, its files are still its own, never the link's. It is reached as
// any directory below a base (no link on the way), and new bases let it go.
TEST_P(BaseDirectories, AHeldDirectoryIsTheOneHeldNeverALinkInItsPlace)
{
    work.writeFile("base/real/f", "held");
    ASSERT_EQ(DosSetBaseDirs(work.platform("base").c_str(), nullptr), NO_ERROR);
    EXPECT_EQ(DosHoldDirs(path("sub").c_str(), path("real").c_str()), ERROR_LINK_ON_PATH)
        << "a link is never held; the other directory is held all the same";
    ASSERT_EQ(rename(work.host("base/real").c_str(), work.host("base/moved").c_str()), 0);
    ASSERT_EQ(symlink(work.host("outside").c_str(), work.host("base/real").c_str()), 0);

    HFILE file;
    ULONG action, got = 0;
    char bytes[16] = {};
    ASSERT_EQ(DosOpen(path("real\\f").c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr),
              NO_ERROR);
    EXPECT_EQ(DosRead(file, bytes, sizeof bytes, &got), NO_ERROR);
    DosClose(file);
    EXPECT_EQ(std::string(bytes, got), "held");
    EXPECT_EQ(DosDelete(path("sub\\f").c_str()), ERROR_LINK_ON_PATH) << "the failed one is reached as before";

    ASSERT_EQ(DosSetBaseDirs(work.platform("base").c_str(), nullptr), NO_ERROR);
    FILESTATUS3L status;
    EXPECT_EQ(DosQueryPathInfo(path("real\\f").c_str(), FIL_STANDARDL, &status, sizeof status), ERROR_LINK_ON_PATH);
    EXPECT_EQ(snapshot(work.host("outside")), before);
}

INSTANTIATE_TEST_SUITE_P(Walk, BaseDirectories, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "OneDirectoryAtATime" : "InOneCall";
                         });

// ---------------------------------------------------------------------------
// Pipes, sockets and devices are never opened for reading or writing by a
// file call: opening a pipe could hold the caller or take another's data,
// opening a device could act on it. inotify tells every real open of the
// node (a bare O_PATH reference is none).

// Makes `name` in `dir` as `kind`; false where the host refuses (a device
// needs root).
bool makeSpecial(const TempDir& dir, const std::string& name, char kind)
{
    const std::string host = dir.host(name);
    if (kind == 'p') return mkfifo(host.c_str(), 0666) == 0;
    if (kind == 'c') return mknod(host.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, host.c_str(), sizeof address.sun_path - 1);
    bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return made;
}

// A read looks at the name, then opens it by name: what is put in the
// file's place between the two is refused, and a link put there is never
// followed (it could lead to a device, or a pipe: here a pipe, whose open
// inotify would tell).
TEST(SpecialFiles, WhatTakesAFilesPlaceBetweenTheLookAndTheOpenIsNotRead)
{
    platformResetDrives();
    static TempDir* at = nullptr;
    struct Case {
        const char* what;
        void (*swap)();
    };
    const Case cases[] = {
        {"a link to a pipe",
         [] {
             EXPECT_EQ(symlink(at->host("pipe").c_str(), at->host("link").c_str()), 0);
             EXPECT_EQ(rename(at->host("link").c_str(), at->host("file").c_str()), 0);
         }},
        {"another file",
         [] {
             at->writeFile("other", "other bytes");
             EXPECT_EQ(rename(at->host("other").c_str(), at->host("file").c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        at = &dir;
        dir.writeFile("file", "the file looked at");
        ASSERT_EQ(mkfifo(dir.host("pipe").c_str(), 0666), 0);
        int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, dir.host("pipe").c_str(), IN_OPEN), 0);
        dos::setBeforeOpenByName(c.swap);
        HFILE file;
        ULONG action;
        const APIRET rc = DosOpen(dir.platform("file").c_str(), &file, &action, 0, FILE_NORMAL,
                                  OPEN_ACTION_OPEN_IF_EXISTS, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr);
        dos::setBeforeOpenByName(nullptr);
        if (rc == NO_ERROR) DosClose(file);
        EXPECT_NE(rc, NO_ERROR);
        char events[4096];
        EXPECT_LT(read(watch, events, sizeof events), 0) << "the pipe was opened";
        close(watch);
    }
}

TEST(SpecialFiles, NoCallOpensAPipeASocketOrADevice)
{
    platformResetDrives();
    struct Kind {
        const char* what;
        char kind;
    };
    const Kind kinds[] = {{"pipe", 'p'}, {"device", 'c'}, {"socket", 's'}};
    struct Call {
        const char* what;
        const char* name;  // what the special file is called
        std::function<APIRET(const TempDir&)> call;
        APIRET expected;
    };
    auto open = [](const TempDir& d, ULONG access) {
        HFILE file;
        ULONG action;
        APIRET rc = DosOpen(d.platform("special").c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                            OPEN_SHARE_DENYNONE | access, nullptr);
        if (rc == NO_ERROR) DosClose(file);
        return rc;
    };
    const Call calls[] = {
        {"copy from", "special",
         [](const TempDir& d) {
             return DosCopy(d.platform("special").c_str(), d.platform("copy").c_str(), DCPY_EXISTING);
         },
         ERROR_NOT_REGULAR_FILE},
        {"copy over", "special",
         [](const TempDir& d) {
             return DosCopy(d.platform("file").c_str(), d.platform("special").c_str(), DCPY_EXISTING);
         },
         ERROR_ACCESS_DENIED},
        {"open to read", "special", [&](const TempDir& d) { return open(d, OPEN_ACCESS_READONLY); },
         ERROR_ACCESS_DENIED},
        {"open to write", "special", [&](const TempDir& d) { return open(d, OPEN_ACCESS_READWRITE); },
         ERROR_ACCESS_DENIED},
        // A leftover's name: the cleaner before the first copy into the directory opens no such node.
        {"clean leftovers", ".tandrel-copy-ABC123",
         [](const TempDir& d) {
             return DosCopy(d.platform("file").c_str(), d.platform("copy").c_str(), DCPY_EXISTING);
         },
         NO_ERROR},
    };
    for (const Kind& kind : kinds)
        for (const Call& call : calls) {
            SCOPED_TRACE(std::string(kind.what) + ", " + call.what);
            TempDir dir;
            dir.writeFile("file", "file");
            if (!makeSpecial(dir, call.name, kind.kind)) GTEST_SKIP() << "cannot make a " << kind.what << " here";
            int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, dir.host(call.name).c_str(), IN_OPEN), 0);
            EXPECT_EQ(call.call(dir), call.expected);
            char events[4096];
            EXPECT_LT(read(watch, events, sizeof events), 0) << "the " << kind.what << " was opened";
            close(watch);
            EXPECT_TRUE(exists(dir.host(call.name)));
        }
}

}  // namespace
