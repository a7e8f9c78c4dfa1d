// Each command on one file, copy, move, delete, protect and unprotect: what
// it leaves on both sides and what it asks.
#include "engine/ContentCompare.h"
#include "engine/PairList.h"
#include "operations/OperationBatch.h"
#include "operations/OperationWorker.h"
#include "platform/PlatformDrives.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkerFixture.h"
#include "view/ContainerOperations.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each command on one file: what it leaves on both sides, whether it
// counts, and its failure text. Every file keeps its last-write time.
TEST_F(OperationWorker, CarriesOutEachCommand)
{
    struct File {
        bool exists;
        std::string content;
        bool readOnly;
    };
    const File none{false, "", false};
    struct Case {
        const char* what;
        USHORT command;
        ULONG moveByCopy;
        File sourceBefore, targetBefore, sourceAfter, targetAfter;
        ULONG processed;
        std::string failure;  // $S the source file, $T the target file
        std::string reason = "";  // the system's, on the question's last line
    };
    const Case cases[] = {
        {"copy replaces", CMD_COPY_TO_TARGET, 0, {true, "new", false}, {true, "older", false}, {true, "new", false},
         {true, "new", false}, 1, ""},
        {"copy the other way", CMD_COPY_TO_SOURCE, 0, {true, "source", false}, {true, "target", false},
         {true, "target", false}, {true, "target", false}, 1, ""},
        {"copy onto a read-only file", CMD_COPY_TO_TARGET, 0, {true, "new", false}, {true, "old", true},
         {true, "new", false}, {true, "old", true}, 0, "Couldn't copy $S to $T", "Permission denied"},
        {"move", CMD_SOURCE_MOVE, 0, {true, "moving", false}, none, none, {true, "moving", false}, 1, ""},
        {"move onto an existing file", CMD_SOURCE_MOVE, 0, {true, "moving", false}, {true, "kept", false},
         {true, "moving", false}, {true, "kept", false}, 0, "Couldn't move $S to $T", "File exists"},
        {"move by copy replaces", CMD_SOURCE_MOVE, 1, {true, "moving", false}, {true, "old", false}, none,
         {true, "moving", false}, 1, ""},
        {"move by copy the other way", CMD_TARGET_MOVE, 1, none, {true, "back", false}, {true, "back", false}, none,
         1, ""},
        // The copy is made, the read-only original cannot be deleted: both stay.
        {"move by copy of a read-only file", CMD_SOURCE_MOVE, 1, {true, "fixed", true}, none, {true, "fixed", true},
         {true, "fixed", true}, 0, "Couldn't move $S to $T", "Permission denied"},
        {"delete", CMD_SOURCE_DELETE, 0, {true, "gone", false}, {true, "other", false}, none, {true, "other", false},
         1, ""},
        {"delete a read-only file", CMD_TARGET_DELETE, 0, none, {true, "fixed", true}, none, {true, "fixed", true}, 0,
         "Couldn't delete $T", "Permission denied"},
        {"protect", CMD_TARGET_PROTECT, 0, none, {true, "p", false}, none, {true, "p", true}, 1, ""},
        {"protect a read-only file", CMD_SOURCE_PROTECT, 0, {true, "p", true}, none, {true, "p", true}, none, 0,
         "Couldn't protect $S", "Permission denied"},
        {"protect a missing file", CMD_SOURCE_PROTECT, 0, none, none, none, none, 0,
         "Couldn't protect $S", "No such file or directory"},
        {"unprotect", CMD_SOURCE_UNPROTECT, 0, {true, "u", true}, none, {true, "u", false}, none, 1, ""},
        {"unprotect a file that is not read-only", CMD_TARGET_UNPROTECT, 0, none, {true, "u", false}, none,
         {true, "u", false}, 1, ""},
        {"unprotect a missing file", CMD_TARGET_UNPROTECT, 0, none, none, none, none, 0,
         "Couldn't remove protection on $T", "No such file or directory"},
    };
    const std::string name = "File One.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir from, to;
        useDirectories(from, to);
        auto lay = [&](const TempDir& dir, const File& file) {
            if (!file.exists) return;
            dir.writeFile(name, file.content, file.readOnly ? 0444 : 0644);
            // An odd second with a fraction: a time written back from the
            // two-second date words would show.
            setLocalMtime(dir.host(name), 2019, 4, 5, 6, 7, 9);
            timespec times[2] = {{0, UTIME_OMIT}, mtimeOf(dir.host(name))};
            times[1].tv_nsec = 123456789;
            utimensat(AT_FDCWD, dir.host(name).c_str(), times, 0);
        };
        lay(from, c.sourceBefore);
        lay(to, c.targetBefore);
        const timespec stamp = c.sourceBefore.exists ? mtimeOf(from.host(name)) : mtimeOf(to.host(name));
        bool sourceSide =
            c.command == CMD_COPY_TO_TARGET || (c.command >= CMD_SOURCE_OPEN && c.command <= CMD_SOURCE_UNPROTECT);
        setBatch({name}, sourceSide ? from : to);
        appState.moveByCopy = c.moveByCopy;
        size_t boxesBefore = desktop::messageBoxes().size();

        run(c.command);

        auto check = [&](const TempDir& dir, const File& file, const char* side) {
            ASSERT_EQ(exists(dir.host(name)), file.exists) << side;
            if (!file.exists) return;
            EXPECT_EQ(readFile(dir.host(name)), file.content) << side;
            EXPECT_EQ((modeOf(dir.host(name)) & 0222) == 0, file.readOnly) << side;
            const timespec now = mtimeOf(dir.host(name));
            EXPECT_TRUE(now.tv_sec == stamp.tv_sec && now.tv_nsec == stamp.tv_nsec)
                << side << ": the last-write time stays, to the nanosecond";
        };
        check(from, c.sourceAfter, "source");
        check(to, c.targetAfter, "target");
        EXPECT_EQ(appState.processedCount, c.processed);
        std::vector<std::string> expected;
        if (!c.failure.empty())
            expected.push_back(replaced(replaced(c.failure, "$S", from.platform(name)), "$T", to.platform(name)) +
                               TAIL + "\n" + c.reason);
        EXPECT_EQ(boxTextsFrom(boxesBefore), expected);
    }
}

// A move by copy first copies, then deletes; when both paths are one file
// (the other directory is this one under another drive letter) the copy
// changes nothing, and the file must not be deleted after it.
TEST_F(OperationWorker, AMoveOntoTheSameFileKeepsIt)
{
    for (ULONG byCopy : {0u, 1u}) {
        SCOPED_TRACE(byCopy);
        TempDir dir;
        dir.writeFile("keep.txt", "the only copy");
        ASSERT_EQ(platformMapDrive('D', dir.path().c_str()), NO_ERROR);
        setText(appState.sourceDir, dir.platform());
        setText(appState.targetDir, "D:\\");
        setBatch({"keep.txt"}, dir);
        appState.moveByCopy = byCopy;
        size_t boxesBefore = desktop::messageBoxes().size();

        run(CMD_SOURCE_MOVE);

        EXPECT_EQ(readFile(dir.host("keep.txt")), "the only copy");
        EXPECT_EQ(appState.processedCount, 0u);
        // A rename never replaces; a copy finds both paths one file.
        const std::string reason = byCopy ? "The two paths name one and the same file" : "File exists";
        EXPECT_EQ(boxTextsFrom(boxesBefore), std::vector<std::string>{"Couldn't move " + dir.platform("keep.txt") +
                                                                      " to D:\\keep.txt" + TAIL + "\n" + reason});
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no file left beside it";
    }
}

// A copy over a file whose bytes a content compare found the same gives it
// the source's time and keeps its bytes (the same file, nothing replaced);
// a source written since the compare is copied whole, as any copy.
TEST_F(OperationWorker, ACopyOfTheSameBytesGivesTheTimeAlone)
{
    for (const char* name : {"copied.txt", "written-since.txt"}) {
        source.writeFile(name, "same bytes");
        target.writeFile(name, "same bytes");
        setLocalMtime(source.host(name), 2026, 3, 15, 13, 45, 58);
        setLocalMtime(target.host(name), 2026, 3, 15, 13, 45, 50);
    }
    listForContents();
    ASSERT_EQ(startContentCompare(), 2u);
    ASSERT_TRUE(desktop::pumpUntil([] { return !contentCompareActive(); }));
    for (PRECORDCORE row = cnrNextRecord(appState.hwndContainer, nullptr); row;
         row = cnrNextRecord(appState.hwndContainer, row)) {
        ASSERT_EQ(std::string(reinterpret_cast<PairRecord*>(row)->mark, 2), "==");
        WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, row, MPFROM2SHORT(TRUE, CRA_SELECTED));
    }
    // The source changes after the compare: other bytes of the same size.
    source.writeFile("written-since.txt", "new bytes!");
    setLocalMtime(source.host("written-since.txt"), 2026, 3, 15, 13, 46, 10);
    struct stat before {};
    ASSERT_EQ(stat(target.host("copied.txt").c_str(), &before), 0);
    appState.currentCommand = CMD_COPY_TO_TARGET;
    ASSERT_EQ(gatherBatch(appState.hwndContainer), 2u);

    run(CMD_COPY_TO_TARGET);

    EXPECT_EQ(appState.processedCount, 2u);
    struct stat after {};
    ASSERT_EQ(stat(target.host("copied.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a copy put in its place";
    EXPECT_EQ(after.st_mtim.tv_sec, mtimeOf(source.host("copied.txt")).tv_sec);
    EXPECT_EQ(readFile(target.host("copied.txt")), "same bytes");
    EXPECT_EQ(readFile(target.host("written-since.txt")), "new bytes!");
    EXPECT_EQ(mtimeOf(target.host("written-since.txt")).tv_sec, mtimeOf(source.host("written-since.txt")).tv_sec);
}

}  // namespace
