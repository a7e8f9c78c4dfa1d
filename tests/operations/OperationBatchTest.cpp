/*
 * Checks how the selected comparison rows become the operation batch in appState, and how file
 * commands sent to the client window run, or are refused, around the progress dialog and a running
 * comparison. Each test fills two temporary directories and compares them, so the container shows
 * one row per name. It then sets row selection, sets appState.currentCommand and calls
 * gatherBatch, or sends WM_COMMAND. The desktop helpers pump messages, answer dialogs and record
 * alarms, message boxes and opened objects, and the assertions read them back.
 */
#include "engine/CompareRun.h"
#include "operations/OperationBatch.h"
#include "operations/OperationWorker.h"
#include "platform/PlatformDrives.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "view/ContainerOperations.h"

#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Each side's sizes differ (source 10, 20, 30, 40; target 11, 31, 50, 40), so a batch's total
// shows which half of each row was gathered.
class OperationBatch : public MainWindowTest {
protected:
    // Rows, in order: a (both), b (source only), c (both), d (target only), e (both).
    void SetUp() override
    {
        // The base fixture must run first, since compare fills the container it creates.
        MainWindowTest::SetUp();
        source.writeFile("a", std::string(10, 'a'));
        source.writeFile("b", std::string(20, 'b'));
        source.writeFile("c", std::string(30, 'c'));
        source.writeFile("e", std::string(40, 'e'));
        target.writeFile("a", std::string(11, 'a'));
        target.writeFile("c", std::string(31, 'c'));
        target.writeFile("d", std::string(50, 'd'));
        target.writeFile("e", std::string(40, 'e'));
        // a through e give five rows; the assertion guards the row indices that every test selects
        // by.
        compare(source.platform(), target.platform());
        ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 5);
    }

    // Every record is visited and either selected or cleared, so a selection from an earlier case
    // never carries into the next one. For example, {0, 2} selects a and c.
    void selectOnly(const std::set<int>& rows)
    {
        int index = 0;
        for (PRECORDCORE r = cnrNextRecord(appState.hwndContainer, nullptr); r;
             r = cnrNextRecord(appState.hwndContainer, r), ++index)
            WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, r,
                       MPFROM2SHORT(rows.count(index) ? TRUE : FALSE, CRA_SELECTED));
    }

    // The list starts at batch.next because the batch itself is a head that names no file.
    static std::vector<std::string> names()
    {
        std::vector<std::string> listed;
        for (const FileEntry* e = appState.batch.next; e; e = e->next) listed.push_back(e->find.achName);
        return listed;
    }

    TempDir source, target;
};

TEST_F(OperationBatch, TakesTheHalfEachCommandAsksFor)
{
    struct Case {
        USHORT command;
        std::set<int> selected;
        std::vector<std::string> names;
        // The expected sum of fileSize over the gathered files.
        ULONGLONG total;
    };
    // Row b has no target file and d has no source file, so CMD_TARGET_DELETE over rows 0 to 2
    // gathers a and c, with a total of 11 + 31 = 42.
    const Case cases[] = {
        {CMD_COPY_TO_TARGET, {}, {}, 0},
        {CMD_COPY_TO_TARGET, {3}, {}, 0},  // only a row without a source file
        {CMD_COMPARE, {0, 1}, {"a"}, 10},  // a pair and a source-only row: the pair's source half
        {CMD_TARGET_DELETE, {0, 1, 2}, {"a", "c"}, 11 + 31},
        {CMD_COPY_TO_SOURCE, {0, 1}, {"a"}, 11},
        {CMD_SOURCE_PROTECT, {0, 1, 2, 3, 4}, {"a", "b", "c", "e"}, 10 + 20 + 30 + 40},
        {CMD_TARGET_UNPROTECT, {0, 1, 2, 3, 4}, {"a", "c", "d", "e"}, 11 + 31 + 50 + 40},
        {CMD_SOURCE_FUNCTIONS, {0, 2}, {}, 0},  // opens a pop-up; gathers nothing
    };
    for (const Case& c : cases) {
        selectOnly(c.selected);
        appState.currentCommand = c.command;
        // gatherBatch returns how many files it gathered, so the count must match the expected
        // names.
        EXPECT_EQ(gatherBatch(appState.hwndContainer), c.names.size()) << c.command;
        EXPECT_EQ(names(), c.names) << c.command;
        EXPECT_EQ(appState.batch.fileSize, c.total) << c.command;
        // Every total here stays below 4 GiB, so the 32-bit cbFile equals the 64-bit sum. The test
        // below shows where the two part.
        EXPECT_EQ(appState.batch.find.cbFile, c.total) << c.command;
        EXPECT_EQ(appState.batch.find.achName[0], '\0') << "the head names no file";
    }
}

// One selection of a and c gives a source total of 10 + 30 = 40 and a target total of 11 + 31 =
// 42. The first entry is a's own side: 10 for the source, 11 for the target.
TEST_F(OperationBatch, OneSelectionGivesEachSideItsOwnBatch)
{
    selectOnly({0, 2});
    appState.currentCommand = CMD_SOURCE_MOVE;
    ASSERT_EQ(gatherBatch(appState.hwndContainer), 2u);
    ASSERT_NE(appState.batch.next, nullptr);
    EXPECT_EQ(appState.batch.next->fileSize, 10u);
    EXPECT_EQ(appState.batch.fileSize, 40u);
    appState.currentCommand = CMD_TARGET_MOVE;
    ASSERT_EQ(gatherBatch(appState.hwndContainer), 2u);
    EXPECT_EQ(appState.batch.next->fileSize, 11u);
    EXPECT_EQ(appState.batch.fileSize, 42u);
}

TEST_F(OperationBatch, SizesAndTheTotalPass4GiBWhole)
{
    // truncate makes sparse files, so sizes of several GiB use no real disk.
    constexpr off_t GiB = off_t{1} << 30;
    ASSERT_EQ(truncate(source.host("a").c_str(), 3 * GiB), 0);
    ASSERT_EQ(truncate(source.host("c").c_str(), 2 * GiB), 0);
    source.writeFile("b", "");
    // The view is compared again so that rows carry the new sizes: 3 + 2 + 0 = 5 GiB in all.
    compare(source.platform(), target.platform());
    selectOnly({0, 1, 2});
    appState.currentCommand = CMD_COPY_TO_TARGET;
    ASSERT_EQ(gatherBatch(appState.hwndContainer), 3u);
    EXPECT_EQ(appState.batch.fileSize, static_cast<ULONGLONG>(5 * GiB));
    // 5 GiB does not fit in 32 bits, and the field holds 0xFFFFFFFF rather than wrapping to 1 GiB.
    EXPECT_EQ(appState.batch.find.cbFile, 0xFFFFFFFFu);  // the 32-bit field stops there
    EXPECT_EQ(appState.batch.next->fileSize, static_cast<ULONGLONG>(3 * GiB));
    EXPECT_EQ(appState.batch.next->next->fileSize, 0u);  // an empty file counts 0
}

TEST_F(OperationBatch, ACommandWithNothingToGatherOnlySoundsTheAlarm)
{
    // A batch from before is thrown away all the same.
    selectOnly({0});
    appState.currentCommand = CMD_COPY_TO_TARGET;
    // This first gather leaves a one-entry batch, which the later key press must clear.
    ASSERT_EQ(gatherBatch(appState.hwndContainer), 1u);
    selectOnly({3});
    // The key press only reaches the container if it holds the focus.
    WinSetFocus(HWND_DESKTOP, appState.hwndContainer);
    desktop::pressKey(appState.hwndContainer, 'c', false, true);  // Alt+C: copy to the target
    desktop::pumpPending();
    EXPECT_EQ(appState.currentCommand, CMD_COPY_TO_TARGET);
    EXPECT_EQ(desktop::alarms(), std::vector<ULONG>{WA_WARNING});
    EXPECT_EQ(appState.batch.next, nullptr);
    EXPECT_EQ(appState.batch.fileSize, 0u);
    EXPECT_TRUE(desktop::messageBoxes().empty());
}

TEST_F(OperationBatch, FileCommandsAreRefusedWhileAComparisonRuns)
{
    selectOnly({0});
    // This starts a comparison that is still running when the commands below arrive.
    requestCompareRun();
    // The run waits for this thread to serve it, so it is still under way.
    for (USHORT command : {CMD_COPY_TO_TARGET, CMD_SOURCE_DELETE, CMD_COMPARE})
        WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(command), nullptr);
    // Each of the three refused commands sounds one warning.
    EXPECT_EQ(desktop::alarms(), (std::vector<ULONG>{WA_WARNING, WA_WARNING, WA_WARNING}));
    EXPECT_EQ(appState.batch.next, nullptr) << "no batch was gathered";
    // The run is allowed to finish so it does not outlive the test.
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
}

TEST_F(OperationBatch, ACopyReplacesTheNamesakeInItsOwnLetterCase)
{
    TempDir from, to;
    from.writeFile("README", "new text");
    to.writeFile("readme", "old");
    // The target's copy is given an older time, so the copy has a newer file to replace it with.
    setLocalMtime(to.host("readme"), 2020, 1, 1, 0, 0, 0);
    compare(from.platform(), to.platform());
    // README and readme make a single row, so the compare matches the two names without regard to
    // letter case.
    ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 1);
    selectOnly({0});
    int closed = 0;
    // When the progress dialog opens, the handler clicks OK to start the work, then waits for the
    // worker to finish. The counter shows the dialog opened exactly once.
    desktop::onDialog(DLG_PROGRESS, [&](HWND dialog) {
        desktop::click(WinWindowFromID(dialog, DID_OK));
        EXPECT_TRUE(desktop::pumpUntil([&] { return !operationRunning(); }));
        ++closed;
    });
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_COPY_TO_TARGET), nullptr);
    // The wait covers both the operation and any comparison run that follows it.
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive() && !operationRunning(); }));
    desktop::pumpPending();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(readFile(to.host("readme")), "new text");
    EXPECT_FALSE(exists(to.host("README"))) << "no second file beside its namesake";
    EXPECT_TRUE(desktop::messageBoxes().empty());
}

TEST_F(OperationBatch, AMoveThatFailsAfterItsCopyStillRescans)
{
    // Another drive: the move copies, then cannot delete the read-only original.
    TempDir from, to;
    // Mode 0444 makes the original read-only, and the target sits on mapped drive D:, so the move
    // must copy first.
    from.writeFile("m", "moving", 0444);
    ASSERT_EQ(platformMapDrive('D', to.path().c_str()), NO_ERROR);
    compare(from.platform(), "D:\\");
    selectOnly({0});
    desktop::onDialog(DLG_PROGRESS, [&](HWND dialog) {
        desktop::click(WinWindowFromID(dialog, DID_OK));
        EXPECT_TRUE(desktop::pumpUntil([&] { return !operationRunning(); }));
    });
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_SOURCE_MOVE), nullptr);
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive() && !operationRunning(); }));
    desktop::pumpPending();
    ASSERT_EQ(desktop::messageBoxes().size(), 1u);
    // The single failure is reported in a message box that begins "Couldn't move ". No file counts
    // as processed.
    EXPECT_EQ(desktop::messageBoxes()[0].text.rfind("Couldn't move ", 0), 0u);
    EXPECT_EQ(appState.processedCount.load(), 0u);
    EXPECT_TRUE(exists(from.host("m")));
    EXPECT_EQ(readFile(to.host("m")), "moving");
    // "moving" is 6 bytes, so a target summary of one 6-byte file shows the view was rebuilt after
    // the failed move.
    EXPECT_EQ(itemText(ID_TARGET_SUMMARY), "D:\\\n1 files\n6 bytes") << "the view was rebuilt";
}

TEST_F(OperationBatch, CommandsPostedWhileTheProgressDialogIsOpenAreRefused)
{
    selectOnly({0, 2});
    int opened = 0;
    ULONG commandInside = 0;
    std::vector<ULONG> alarmsInside;
    // Inside the dialog, four posted commands are pumped. Each is refused with a warning and
    // leaves currentCommand as the copy. Cancel then closes the dialog.
    desktop::onDialog(DLG_PROGRESS, [&](HWND dialog) {
        ++opened;
        // Keys typed before the dialog took the input arrive inside its loop.
        for (USHORT command : {CMD_SOURCE_DELETE, CMD_COPY_TO_SOURCE, CMD_DIRECTORIES, CMD_SELECT})
            WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(command), nullptr);
        desktop::pumpPending();
        commandInside = appState.currentCommand;
        alarmsInside = desktop::alarms();
        desktop::click(WinWindowFromID(dialog, DID_CANCEL));
    });
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_COPY_TO_TARGET), nullptr);
    desktop::pumpPending();
    EXPECT_EQ(opened, 1) << "no second dialog inside the first";
    EXPECT_EQ(commandInside, CMD_COPY_TO_TARGET);
    EXPECT_EQ(alarmsInside, std::vector<ULONG>(4, WA_WARNING));
    for (const char* name : {"a", "c"}) {
        // Unchanged sizes (a 10/11, c 30/31) show that the cancelled copy wrote nothing.
        EXPECT_EQ(readFile(source.host(name)).size(), name[0] == 'a' ? 10u : 30u) << name;
        EXPECT_EQ(readFile(target.host(name)).size(), name[0] == 'a' ? 11u : 31u) << name;
    }
}

TEST_F(OperationBatch, AFileCommandAfterAnOpenNeverRunsAsTheOpen)
{
    // The open's worker takes its command as it starts; the delete that
    // follows is refused while it runs, or asks for confirmation after it.
    selectOnly({0});
    // Any progress dialog is cancelled, so a delete that reached its confirmation would still not
    // remove a.
    desktop::onDialog(DLG_PROGRESS, [](HWND dialog) { desktop::click(WinWindowFromID(dialog, DID_CANCEL)); });
    WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_SOURCE_OPEN), nullptr);
    WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_SOURCE_DELETE), nullptr);
    desktop::pumpPending();
    ASSERT_TRUE(desktop::pumpUntil([] { return !operationRunning(); }));
    EXPECT_TRUE(exists(source.host("a"))) << "the delete never ran without its dialog";
    // Only the open ran, and it opened exactly one object.
    EXPECT_EQ(desktop::openedObjects().size(), 1u);
}

}  // namespace
