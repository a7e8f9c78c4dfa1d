// Rows of whole trees: the directories a copy or move makes, what a delete
// leaves, and what stands in the way of a path.
#include "operations/OperationWorker.h"
#include "platform/PlatformDrives.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/FileTestHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkerFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// With whole trees compared, a row's name is its path below the compared
// directory. Copy and Move make the directories it needs on the other side,
// each with the permissions and the exact times its source directory had
// before the run; one already there is taken as it stands. A move leaves
// the source's directories.
TEST_F(OperationWorker, CopyAndMoveMakeTheMissingDirectoriesLikeTheirSources)
{
    struct Case {
        const char* what;
        USHORT command;
        ULONG moveByCopy;
        bool targetHasSub;
    };
    const Case cases[] = {
        {"copy", CMD_COPY_TO_TARGET, 0, false},
        {"copy into a directory that is there", CMD_COPY_TO_TARGET, 0, true},
        {"move", CMD_SOURCE_MOVE, 0, false},
        {"move by copy", CMD_SOURCE_MOVE, 1, false},
        {"move the other way", CMD_TARGET_MOVE, 0, false},
    };
    const std::vector<std::string> names = {"sub\\dir\\deep\\file.c", "sub\\dir\\two.c", "sub\\other.txt", "top.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir left, right;
        const bool fromSource = c.command != CMD_TARGET_MOVE;
        const TempDir& from = fromSource ? left : right;
        const TempDir& to = fromSource ? right : left;
        useDirectories(left, right);
        from.makeDir("sub", 0750);
        from.makeDir("sub/dir", 0705);
        from.makeDir("sub/dir/deep", 0555);
        for (const std::string& name : names) from.writeFile(onHost(name), "content of " + name);
        // Odd seconds and a fraction: a time that went through the two-second words would show.
        const std::map<std::string, timespec> stamps = {
            {"sub", {1300000001, 111111111}}, {"sub/dir", {1300000003, 222222222}}, {"sub/dir/deep", {1300000005, 3}}};
        for (const auto& [dir, stamp] : stamps) {
            const timespec times[2] = {{stamp.tv_sec - 7, 5}, stamp};
            ASSERT_EQ(utimensat(AT_FDCWD, from.host(dir).c_str(), times, 0), 0);
        }
        if (c.targetHasSub) to.makeDir("sub", 0700);
        setBatch(names, from);
        appState.moveByCopy = c.moveByCopy;
        const size_t boxesBefore = desktop::messageBoxes().size();

        run(c.command);

        EXPECT_EQ(boxTextsFrom(boxesBefore), std::vector<std::string>{});
        EXPECT_EQ(appState.processedCount, names.size());
        for (const std::string& name : names) {
            EXPECT_EQ(readFile(to.host(onHost(name))), "content of " + name) << name;
            EXPECT_EQ(exists(from.host(onHost(name))), c.command == CMD_COPY_TO_TARGET) << name;
        }
        for (const auto& [dir, stamp] : stamps) {
            SCOPED_TRACE(dir);
            EXPECT_TRUE(std::filesystem::is_directory(from.host(dir))) << "the source's directories stay";
            if (c.targetHasSub && dir == "sub") {
                EXPECT_EQ(modeOf(to.host(dir)) & 07777, 0700u) << "a directory that was there stays as it was";
                continue;
            }
            EXPECT_EQ(modeOf(to.host(dir)) & 07777, modeOf(from.host(dir)) & 07777);
            const timespec made = mtimeOf(to.host(dir));
            EXPECT_TRUE(made.tv_sec == stamp.tv_sec && made.tv_nsec == stamp.tv_nsec)
                << made.tv_sec << "." << made.tv_nsec;
        }
        chmod(from.host("sub/dir/deep").c_str(), 0755);
        chmod(to.host("sub/dir/deep").c_str(), 0755);
    }
}

// Delete removes the files of a tree's rows and leaves every directory.
TEST_F(OperationWorker, DeleteInATreeRemovesFilesOnly)
{
    source.makeDir("sub");
    source.makeDir("sub/dir");
    const std::vector<std::string> names = {"sub\\dir\\file.c", "sub\\other.txt"};
    for (const std::string& name : names) source.writeFile(onHost(name), name);
    setBatch(names, source);

    run(CMD_SOURCE_DELETE);

    EXPECT_EQ(appState.processedCount, 2u);
    EXPECT_EQ(boxTextsFrom(0), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_directory(source.host("sub/dir")));
    EXPECT_TRUE(std::filesystem::is_empty(source.host("sub/dir")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(source.host("sub")), {}), 1);
}

// A path that passes 260 characters only through its depth fails that file
// with the command's question, naming the whole path; no directory is made
// for it, and the files that fit go on.
TEST_F(OperationWorker, ATreePathPastTheLongestFailsWhole)
{
    const size_t room = 260 - source.platform().size() - 1;
    std::string deep;
    while (deep.size() + 12 <= room) deep += std::string(10, 'd') + "\\";
    ASSERT_GE(target.platform().size(), source.platform().size());
    const std::string fitting = deep + std::string(room - deep.size(), 'f');
    const std::string tooLong = fitting + "x";
    std::filesystem::create_directories(source.host(onHost(deep)));
    source.writeFile(onHost(tooLong), "too deep");
    source.writeFile(onHost(fitting), "just fits");
    setBatch({tooLong, fitting}, source);
    desktop::answerNextMessageBox(MBID_YES);

    run(CMD_COPY_TO_TARGET);

    EXPECT_EQ(boxTextsFrom(0), std::vector<std::string>{"Couldn't copy " + source.platform(tooLong) + " to " +
                                                        target.platform(tooLong) + TAIL +
                                                        "\nThe path would pass 260 characters"});
    EXPECT_EQ(appState.processedCount, 1u);
    EXPECT_EQ(readFile(target.host(onHost(fitting))), "just fits");
    EXPECT_FALSE(exists(target.host(onHost(tooLong))));
}

// A file or a link in the place of one of the path's directories on the
// other side fails that file with the command's question and stays as it
// is: nothing is replaced, and nothing is written where a link points.
TEST_F(OperationWorker, AFileOrALinkInTheWayOfADirectoryFailsTheFile)
{
    enum class InTheWay { File, LinkToADirectory, DeeperFile };
    struct Case {
        const char* what;
        InTheWay inTheWay;
        USHORT command;
        const char* verb;
    };
    const Case cases[] = {
        {"a file, copy", InTheWay::File, CMD_COPY_TO_TARGET, "copy"},
        {"a file, move", InTheWay::File, CMD_SOURCE_MOVE, "move"},
        {"a link, copy", InTheWay::LinkToADirectory, CMD_COPY_TO_TARGET, "copy"},
        {"a link, move", InTheWay::LinkToADirectory, CMD_SOURCE_MOVE, "move"},
        {"a file further down, copy", InTheWay::DeeperFile, CMD_COPY_TO_TARGET, "copy"},
    };
    const std::string name = "sub\\dir\\file.c";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir from, to, elsewhere;
        useDirectories(from, to);
        from.makeDir("sub");
        from.makeDir("sub/dir");
        from.writeFile("sub/dir/file.c", "moving");
        from.writeFile("after.txt", "after");
        elsewhere.makeDir("dir");
        if (c.inTheWay == InTheWay::File) to.writeFile("sub", "a file named sub");
        if (c.inTheWay == InTheWay::LinkToADirectory) {
            ASSERT_EQ(symlink(elsewhere.path().c_str(), to.host("sub").c_str()), 0);
        }
        if (c.inTheWay == InTheWay::DeeperFile) {
            to.makeDir("sub");
            to.writeFile("sub/dir", "a file named dir");
        }
        const std::string inTheWay = c.inTheWay == InTheWay::DeeperFile ? "sub/dir" : "sub";
        const struct stat before = lstatOf(to.host(inTheWay));
        setBatch({name, "after.txt"}, from);
        desktop::answerNextMessageBox(MBID_YES);
        const size_t boxesBefore = desktop::messageBoxes().size();

        run(c.command);

        EXPECT_EQ(boxTextsFrom(boxesBefore),
                  std::vector<std::string>{"Couldn't " + std::string(c.verb) + " " + from.platform(name) + " to " +
                                           to.platform(name) + TAIL + "\nFile exists"});
        EXPECT_EQ(appState.processedCount, 1u) << "the next file goes on";
        EXPECT_EQ(readFile(to.host("after.txt")), "after");
        EXPECT_EQ(readFile(from.host("sub/dir/file.c")), "moving");
        const struct stat after = lstatOf(to.host(inTheWay));
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.host("dir"))) << "nothing went through the link";
    }
}

// A directory made in the run that is gone by its end cannot be given its
// source's permissions and times: that is told once, after the files.
TEST_F(OperationWorker, ADirectoryMadeAndGoneByTheEndIsTold)
{
    source.makeDir("sub");
    source.writeFile("sub/a.txt", "a");
    source.writeFile("top.txt", "top");
    setBatch({"sub\\a.txt", "top.txt"}, source);
    reportToStandIn();
    ULONG posts;
    DosResetEventSem(appState.hevResume, &posts);

    start(CMD_COPY_TO_TARGET);
    ASSERT_TRUE(desktop::pumpUntil([] { return seen.size() >= 2; }));
    ASSERT_EQ(readFile(target.host("sub/a.txt")), "a");
    std::filesystem::remove_all(target.host("sub"));
    DosPostEventSem(appState.hevResume);
    finish();

    EXPECT_EQ(appState.processedCount, 2u);
    EXPECT_EQ(readFile(target.host("top.txt")), "top");
    const std::vector<desktop::MessageBoxSeen> boxes = desktop::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Couldn't give " + target.platform("sub") +
                                 " the permissions and times of the directory it was made from.");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
}

}  // namespace
