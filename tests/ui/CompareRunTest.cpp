/*
 * Runs the main window's compare against two temporary directories and checks what it shows:
 * summaries, status line, frame title, container cells, selection buttons and the pointer. The
 * fixture gives the source a.txt (4 bytes) and both.c (6), the target both.c (7) and z.h (2), with
 * the source's both.c two seconds newer. Further tests cover exclusion counts, subdirectories left
 * out at one level, an unreachable source, counts past 16 bits, sizes past 4 GiB, requests made
 * during a run, and closing the program mid-run.
 */
#include "engine/CompareRun.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "ui/StartUp.h"
#include "view/ContainerOperations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

class CompareRun : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        source.writeFile("a.txt", "aaaa");
        source.writeFile("both.c", "source");
        target.writeFile("both.c", "target!");
        target.writeFile("z.h", "zz");
        // 13:45:58 against 13:45:56: the source's copy is newer, so its row shows ">>" and the
        // source time.
        setLocalMtime(source.host("both.c"), 2026, 3, 15, 13, 45, 58);
        setLocalMtime(target.host("both.c"), 2026, 3, 15, 13, 45, 56);
    }

    TempDir source, target;
};

TEST_F(CompareRun, FillsThePairViewSummariesTitleAndStatus)
{
    compare(source.platform(), target.platform());
    EXPECT_EQ(itemText(ID_SOURCE_SUMMARY), source.platform() + "\n2 files\n10 bytes");
    EXPECT_EQ(itemText(ID_TARGET_SUMMARY), target.platform() + "\n2 files\n9 bytes");
    // a.txt only in the source, z.h only in the target, and both.c differing make 3.
    EXPECT_EQ(itemText(ID_STATUS_TEXT), "*\nAll files\n3 differences");
    EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 0 selected");
    // Rows go a.txt, both.c, z.h; columns 0 to 3 are the source's name, size, date and time, 4 the
    // mark, 5 to 8 the target's.
    ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 3);
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 1, 0), "both.c");
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 1, 4), ">>");
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 1, 3), "13:45:58");
    EXPECT_NE(desktop::cellText(appState.hwndContainer, 1, 2).find("2026"), std::string::npos);
    // The missing halves stay empty: no size 0, no zero date.
    for (int column : {5, 6, 7, 8}) EXPECT_EQ(desktop::cellText(appState.hwndContainer, 0, column), "") << column;
    for (int column : {0, 1, 2, 3}) EXPECT_EQ(desktop::cellText(appState.hwndContainer, 2, column), "") << column;
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 2, 5), "z.h");
    EXPECT_EQ(appState.ptrCurrent.load(), appState.ptrArrow);
}

// What the patterns of the command line and of the Configuration, and in a
// tree the version-control directories, leave out on both sides is counted
// after the differences; with nothing left out the status reads as before.
TEST_F(CompareRun, TheStatusSaysHowManyNamesWereExcluded)
{
    source.writeFile("x.o", "");
    source.makeDir(".git");
    source.writeFile(".git/config", "");
    source.makeDir("CVS");
    source.writeFile("CVS/Entries", "");
    target.writeFile("y.o", "");
    target.makeDir(".git");
    target.writeFile(".git/HEAD", "");
    appState.includeSubdirectories = 1;
    appState.showHiddenFiles = 1;
    ASSERT_EQ(appState.skipVersionControl, 1u) << "on from start-up";
    std::strcpy(appState.excludePatterns, "*.o");
    excludeInEveryRun({"z.h"});
    compare(source.platform(), target.platform());
    // Six left out: x.o and y.o by "*.o", z.h by the every-run pattern, and .git on each side plus
    // CVS as version-control directories. a.txt and both.c remain, two rows.
    EXPECT_EQ(itemText(ID_STATUS_TEXT), "* (subdirectories, hidden files)\nAll files\n2 differences, 6 excluded");
    EXPECT_EQ(appState.excludedCount.load(), 6u);
    EXPECT_EQ(desktop::shownRowCount(appState.hwndContainer), 2);
    EXPECT_EQ(itemText(ID_SOURCE_SUMMARY), source.platform() + "\n2 files\n10 bytes");

    appState.skipVersionControl = 0;
    compare(source.platform(), target.platform());
    // With version-control directories compared, only x.o, y.o and z.h are excluded.
    EXPECT_EQ(itemText(ID_STATUS_TEXT), "* (subdirectories, hidden files)\nAll files\n5 differences, 3 excluded");

    appState.excludePatterns[0] = '\0';
    excludeInEveryRun({});
    compare(source.platform(), target.platform());
    // The three names no longer excluded add three differences to the five before.
    EXPECT_EQ(itemText(ID_STATUS_TEXT), "* (subdirectories, hidden files)\nAll files\n8 differences");
    EXPECT_EQ(appState.excludedCount.load(), 0u);

    // One level: the version-control check box has no say, the patterns do.
    appState.includeSubdirectories = 0;
    appState.skipVersionControl = 1;
    std::strcpy(appState.excludePatterns, "*.o");
    compare(source.platform(), target.platform());
    // At one level .git and CVS count as 2 subdirs, .git once though on both sides; x.o and y.o
    // are excluded, and a.txt, both.c and z.h differ.
    EXPECT_EQ(itemText(ID_STATUS_TEXT),
              "* (hidden files); 2 subdirs not compared\nAll files\n3 differences, 2 excluded");
}

// Without subdirectories the first line says how many subdirectories, and
// hidden files while those are not listed, the comparison left out, a name
// on both sides once; in a tree it says nothing of them.
TEST_F(CompareRun, WithoutSubdirectoriesTheStatusSaysWhatWasNotCompared)
{
    source.makeDir("sub");
    target.makeDir("sub");
    target.makeDir("docs");
    source.writeFile(".hidden", "");
    struct Case {
        ULONG subdirectories, hidden;
        const char* status;
    };
    // "sub" is on both sides and counts once, "docs" on the target makes 2; showing hidden files
    // turns .hidden into a fourth difference.
    const Case cases[] = {
        {0, 0, "*; 2 subdirs, 1 hidden file not compared\nAll files\n3 differences"},
        {0, 1, "* (hidden files); 2 subdirs not compared\nAll files\n4 differences"},
        {1, 0, "* (subdirectories)\nAll files\n3 differences"},
    };
    for (const Case& c : cases) {
        appState.includeSubdirectories = c.subdirectories;
        appState.showHiddenFiles = c.hidden;
        compare(source.platform(), target.platform());
        EXPECT_EQ(itemText(ID_STATUS_TEXT), c.status);
    }
    target.makeDir("sub/deeper");
    ASSERT_EQ(rmdir(target.host("docs").c_str()), 0);
    ASSERT_EQ(unlink(source.host(".hidden").c_str()), 0);
    appState.includeSubdirectories = 0;
    appState.showHiddenFiles = 0;
    compare(source.platform(), target.platform());
    // Only "sub" is left to count; sub/deeper lies below it, and with .hidden gone the hidden-file
    // note is dropped.
    EXPECT_EQ(itemText(ID_STATUS_TEXT), "*; 1 subdir not compared\nAll files\n3 differences");
}

TEST_F(CompareRun, LeavesTheSelectionButtonsOffUntilARowIsSelected)
{
    // The buttons start enabled; the compare turns them off until a row is selected.
    for (ULONG id : {CMD_COPY_TO_TARGET, CMD_SOURCE_FUNCTIONS, CMD_COPY_TO_SOURCE, CMD_TARGET_FUNCTIONS})
        EXPECT_TRUE(enabled(id)) << "created enabled: " << id;
    compare(source.platform(), target.platform());
    for (ULONG id : {CMD_FUNCTIONS, CMD_DIRECTORIES, ID_STATUS_TEXT, ID_SOURCE_SUMMARY, ID_TARGET_SUMMARY})
        EXPECT_TRUE(enabled(id)) << id;
    for (ULONG id : {CMD_COPY_TO_TARGET, CMD_SOURCE_FUNCTIONS, CMD_COPY_TO_SOURCE, CMD_TARGET_FUNCTIONS})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(appState.buttonsEnabled.load(), 0u);

    desktop::clickRow(appState.hwndContainer, 1);
    for (ULONG id : {CMD_COPY_TO_TARGET, CMD_SOURCE_FUNCTIONS, CMD_COPY_TO_SOURCE, CMD_TARGET_FUNCTIONS})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_EQ(appState.buttonsEnabled.load(), 1u);
    EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 1 selected");
    desktop::clickRow(appState.hwndContainer, 2);
    EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 2 selected");
    // Clicking a selected row again deselects it, so the count drops back to 0.
    desktop::clickRow(appState.hwndContainer, 1);
    desktop::clickRow(appState.hwndContainer, 2);
    EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 0 selected");
    EXPECT_FALSE(enabled(CMD_COPY_TO_TARGET));

    // After a rescan the first selection enables them again.
    desktop::clickRow(appState.hwndContainer, 0);
    // Row 0 was selected before; the rescan clears the selection and turns the buttons off again.
    compare(source.platform(), target.platform());
    EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 0 selected");
    EXPECT_FALSE(enabled(CMD_COPY_TO_SOURCE));
    desktop::clickRow(appState.hwndContainer, 0);
    EXPECT_TRUE(enabled(CMD_COPY_TO_SOURCE));
}

TEST_F(CompareRun, AnUnreachableSourceIsReportedAndEveryTargetFileStands)
{
    cancelDirectoriesDialog();
    std::string missing = source.platform("missing");
    compare(missing, target.platform());
    auto boxes = desktop::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Couldn't get to " + missing + " directory.");
    EXPECT_EQ(itemText(ID_SOURCE_SUMMARY), missing + "\n0 files\n0 bytes");
    // Only the target's files are listed: both.c in row 0 with an empty source half, then z.h.
    EXPECT_EQ(desktop::shownRowCount(appState.hwndContainer), 2);
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 0, 5), "both.c");
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 0, 0), "");
    EXPECT_EQ(appState.currentCommand, CMD_DIRECTORIES) << "the failed scan asked for other directories";
    EXPECT_EQ(directoriesShown, 1);
}

TEST_F(CompareRun, TheSameDirectoryOnBothSidesHasNoDifferences)
{
    compare(source.platform(), source.platform());
    EXPECT_EQ(appState.differences.load(), 0u);
    EXPECT_EQ(desktop::shownRowCount(appState.hwndContainer), 2);
    appState.screenMode = SCREEN_MISMATCHES;
    compare(source.platform(), source.platform());
    // Showing only mismatches hides both matching rows.
    EXPECT_EQ(desktop::shownRowCount(appState.hwndContainer), 0);
    EXPECT_EQ(itemText(ID_STATUS_TEXT), "*\nAll mismatches\n0 differences");
}

TEST_F(CompareRun, CountsPastSixteenBitsUpToTheStatusLine)
{
    // 65,537 empty files on one side only: a 16-bit count would show 1.
    TempDir many;
    for (int i = 0; i < 65537; ++i) {
        int fd = creat(many.host("f" + std::to_string(i)).c_str(), 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    compare(many.platform(), target.platform(), 100000);  // a busy machine takes its time over 65,537 files
    // 65,537 source-only files plus both.c and z.h, target-only here, make 65,539.
    EXPECT_EQ(appState.differences.load(), 65539u);
    EXPECT_EQ(itemText(ID_STATUS_TEXT), "*\nAll files\n65539 differences");
    EXPECT_EQ(itemText(ID_SOURCE_SUMMARY), many.platform() + "\n65537 files\n0 bytes");
}

TEST_F(CompareRun, ShowsSizesPast4GiBWhole)
{
    // Sparse files: no disk is used.
    constexpr off_t GiB = off_t{1} << 30;
    source.writeFile("big", "");
    target.writeFile("big", "");
    // 5 GiB is 5,368,709,120 bytes; with a.txt and both.c the source totals 5,368,709,130, and the
    // target's 6 GiB, 6,442,450,944, plus 9 gives 6,442,450,953.
    ASSERT_EQ(truncate(source.host("big").c_str(), 5 * GiB), 0);
    ASSERT_EQ(truncate(target.host("big").c_str(), 6 * GiB), 0);
    appState.compareBySize = 1;
    compare(source.platform(), target.platform());
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 1, 0), "big");
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 1, 1), "5368709120");
    // With compare by size on, the target's larger copy gives "<<".
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 1, 4), "<<");
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 1, 6), "6442450944");
    EXPECT_EQ(itemText(ID_SOURCE_SUMMARY), source.platform() + "\n3 files\n5368709130 bytes");
    EXPECT_EQ(itemText(ID_TARGET_SUMMARY), target.platform() + "\n3 files\n6442450953 bytes");
}

TEST_F(CompareRun, RequestsDuringARunMakeOneMoreRunAfterIt)
{
    std::string missing = source.platform("missing");
    // requestCompareRun takes no arguments; the run reads the directories from appState.
    std::strcpy(appState.sourceDir, missing.c_str());
    std::strcpy(appState.targetDir, target.platform().c_str());
    cancelDirectoriesDialog();
    // Each run of an unreachable source reports it once: three requests, two
    // runs; the Select Directories dialog both runs asked for waits for their
    // end and opens once.
    requestCompareRun();
    requestCompareRun();
    requestCompareRun();
    // pumpUntil returns true once no run is active.
    EXPECT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    EXPECT_EQ(desktop::messageBoxes().size(), 2u);
    // The dialog is still pending after the last run ends and opens only when the queue is pumped.
    EXPECT_EQ(directoriesShown, 0);
    desktop::pumpPending();
    EXPECT_EQ(directoriesShown, 1);
    EXPECT_FALSE(compareRunActive());
}

TEST_F(CompareRun, EndingTheProgramDuringARunNeitherHangsNorCrashes)
{
    // Three thousand files keep the run going while WM_CLOSE is handled.
    for (int i = 0; i < 3000; ++i) source.writeFile("file" + std::to_string(i), "x");
    std::strcpy(appState.sourceDir, source.platform().c_str());
    std::strcpy(appState.targetDir, target.platform().c_str());
    requestCompareRun();
    WinPostMsg(appState.hwndClient, WM_CLOSE, nullptr, nullptr);
    // Messages are dispatched as in the program's main loop until WinGetMsg returns false after
    // the close.
    QMSG message;
    while (WinGetMsg(1, &message, 0, 0, 0)) WinDispatchMsg(1, &message);
    // The clean-up of the main routine waits for the run, then releases the state.
    releaseState();
    // A null sourceDir shows the state was released after the run ended.
    EXPECT_EQ(appState.sourceDir, nullptr);
}

}  // namespace
