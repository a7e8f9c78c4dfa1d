/*
 * Tests the progress dialog that the copy, move, delete, protect and unprotect commands open. Each
 * test builds temporary source and target trees, compares them into the main window's container
 * and selects rows. It then either opens the dialog itself over a gathered batch (runDialog) or
 * sends the command to the main window (giveCommand). A callback registered with desktop::onDialog
 * drives the shown dialog: button 1 starts, pauses and resumes, and Cancel or Escape ends it. The
 * test then checks the files on disk, the message boxes, appState and the slider positions that a
 * subclassed slider procedure recorded into the globals armPositions and sliderProc, which SetUp
 * resets.
 */
#include "engine/CompareRun.h"
#include "engine/PairList.h"
#include "operations/OperationBatch.h"
#include "operations/OperationWorker.h"
#include "operations/ProgressDialog.h"
#include "operations/SelectionRules.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/FileTestHost.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "view/ContainerOperations.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// 2^30 bytes. The 4 GiB and 12 GiB cases build sizes of 2^32 bytes and more, which reach the
// dialog through the ULONGLONG size parameter of post and makeFile.
constexpr ULONGLONG GiB = 1ull << 30;

// The arm positions the dialog gives its slider, in order.
std::vector<ULONG> armPositions;
// The slider's own window procedure, kept by recordSlider when it subclasses the slider.
// recordingSliderProc forwards every message to it, so it must be set before the subclassed slider
// gets any message.
PFNWP sliderProc = nullptr;

// Only the arm-position form of SLM_SETSLIDERINFO is recorded, so queries and other slider
// settings add nothing to armPositions. Every message, recorded or not, is passed on, so the
// slider still moves and sliderAt reads the real position.
MRESULT recordingSliderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // LONGFROMMP(mp2) is the new arm position. For files of 250 and 750 bytes the tests expect 25
    // and then 100 here.
    if (msg == SLM_SETSLIDERINFO && SHORT1FROMMP(mp1) == SMA_SLIDERARMPOSITION) armPositions.push_back(LONGFROMMP(mp2));
    return sliderProc(hwnd, msg, mp1, mp2);
}

// One file's bytes and permission bits. The defaulted == lets a snapshot taken before a run be
// compared whole with one taken after, so any change of content or mode fails the test.
struct FileState {
    std::string content;
    mode_t mode;
    bool operator==(const FileState&) const = default;
};

// Every file of a directory with its bytes and mode.
std::map<std::string, FileState> snapshot(const TempDir& dir)
{
    // Keyed by file name in a sorted map, so two snapshots are equal only when they list the same
    // names. The iterator is not recursive, so only the directory's top-level entries are taken.
    std::map<std::string, FileState> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        files[name] = {readFile(dir.host(name)), modeOf(dir.host(name))};
    }
    return files;
}

// The owner's write bit. Its absence is the tests' sign that protect has made a file read-only.
bool writable(const std::string& host) { return (modeOf(host) & S_IWUSR) != 0; }

// Fixture over the main window test, with helpers that list and select rows, open or command the
// dialog, press its buttons, read its texts and list, and record its slider.
class ProgressDialog : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Both globals outlive a test. Clearing them keeps the positions a previous test recorded,
        // and its stale procedure, out of this one.
        armPositions.clear();
        sliderProc = nullptr;
    }

    void TearDown() override
    {
        // Runs before the base teardown. A worker that a failed test left running is reported here
        // and waited for, instead of carrying on into the next test.
        EXPECT_TRUE(desktop::pumpUntil([] { return !operationRunning(); })) << "a worker was left running";
        MainWindowTest::TearDown();
    }

    // Lists the two directories and selects every row.
    void compareAndSelectAll(const TempDir& source, const TempDir& target)
    {
        // cnrNextRecord with nullptr gives the first record and then each following one until
        // null, so every listed row gets selected emphasis.
        compare(source.platform(), target.platform());
        for (PRECORDCORE r = cnrNextRecord(appState.hwndContainer, nullptr); r;
             r = cnrNextRecord(appState.hwndContainer, r))
            WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));
    }

    // Gathers the batch for `command` from the selected rows and runs the
    // dialog over it with `respond` inside; the dialog's result.
    static ULONG runDialog(USHORT command, std::function<void(HWND)> respond)
    {
        // Set before gatherBatch and WinDlgBox, so the batch and the dialog are both for the
        // command under test. The expectation fails when the selected rows give an empty batch.
        appState.currentCommand = command;
        EXPECT_GT(gatherBatch(appState.hwndContainer), 0u);
        bool responded = false;
        // Registered before WinDlgBox, which is modal and returns only when the dialog ends;
        // respond runs while the dialog is shown. closeIfOpen runs afterwards, so the dialog ends
        // even when respond stopped early on a failed expectation.
        desktop::onDialog(DLG_PROGRESS, [&](HWND dialog) {
            responded = true;
            respond(dialog);
            closeIfOpen(dialog);
        });
        ULONG result = WinDlgBox(HWND_DESKTOP, appState.hwndClient, progressDlgProc, 0, DLG_PROGRESS, nullptr);
        // Still false here means the handler never ran: WinDlgBox returned without the dialog
        // being handed to respond.
        EXPECT_TRUE(responded);
        return result;
    }

    // Gives `command`, starts it in its dialog and answers the first
    // failure question No; the number of boxes shown before.
    static size_t runAnsweringNo(USHORT command)
    {
        // Queued before the command, so the first failure question is answered No as soon as it
        // appears. The count taken before lets callers find the boxes this run added, as
        // boxes[boxesBefore] onwards.
        desktop::answerNextMessageBox(MBID_NO);
        const size_t boxesBefore = desktop::messageBoxes().size();
        giveCommand(command, [&](HWND dialog) {
            // "Pause" on button 1 shows that the run has started. The No then stops it, which
            // closes the dialog.
            pressButton1(dialog, "Pause");
            EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
        });
        // A run that changed files may start a rescan. Waiting for it keeps the next case from
        // starting while a compare is still under way.
        EXPECT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
        return boxesBefore;
    }

    // A question with $S and $T standing for `name` in the source and the target.
    static std::string withPaths(std::string text, const TempDir& source, const TempDir& target,
                                 const std::string& name)
    {
        // Only the first $S and the first $T are replaced. For example, "Couldn't copy $S to $T."
        // with name "a" becomes the source's platform path of a, then the target's.
        if (text.find("$S") != std::string::npos) text.replace(text.find("$S"), 2, source.platform(name));
        if (text.find("$T") != std::string::npos) text.replace(text.find("$T"), 2, target.platform(name));
        return text;
    }

    // The command as the user gives it to the main window.
    static void giveCommand(USHORT command, std::function<void(HWND)> respond)
    {
        // Unlike runDialog, the main window opens the dialog here through its own WM_COMMAND
        // handling, so the handler only has to be registered before WinSendMsg delivers the
        // command.
        desktop::onDialog(DLG_PROGRESS, [respond](HWND dialog) {
            respond(dialog);
            closeIfOpen(dialog);
        });
        WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(command), nullptr);
    }

    // A test that failed half-way still leaves no dialog open.
    static void closeIfOpen(HWND dialog)
    {
        // Nothing to do when respond has already ended the dialog. Otherwise the test fails,
        // Cancel is clicked, and the function waits until the dialog is hidden so that the modal
        // call can return.
        if (!open(dialog)) return;
        ADD_FAILURE() << "the dialog was still open";
        desktop::click(WinWindowFromID(dialog, DID_CANCEL));
        desktop::pumpUntil([dialog] { return !open(dialog); });
    }

    // "Open" means visible: a dialog that has ended is hidden, even where its handle still exists.
    static bool open(HWND dialog) { return WinIsWindowVisible(dialog); }

    static std::string text(HWND window)
    {
        // Zero-initialised, so a window with no text gives "". WinQueryWindowText writes at most
        // sizeof buffer characters.
        char buffer[341] = "";
        WinQueryWindowText(window, sizeof buffer, buffer);
        return buffer;
    }
    static std::string itemText(HWND dialog, ULONG id) { return text(WinWindowFromID(dialog, id)); }

    static std::vector<std::string> listed(HWND dialog)
    {
        std::vector<std::string> items;
        // The item count comes from LM_QUERYITEMCOUNT. Each item is then read by index, cast to
        // USHORT as the message takes it, into a fixed buffer.
        auto count = LONGFROMMR(WinSendDlgItemMsg(dialog, ID_PROGRESS_LIST, LM_QUERYITEMCOUNT, nullptr, nullptr));
        for (ULONG i = 0; i < count; ++i) {
            char buffer[261] = "";
            WinSendDlgItemMsg(dialog, ID_PROGRESS_LIST, LM_QUERYITEMTEXT,
                              MPFROM2SHORT(static_cast<USHORT>(i), sizeof buffer), MPFROMP(buffer));
            items.push_back(buffer);
        }
        return items;
    }

    static ULONG sliderAt(HWND dialog)
    {
        // Reads the arm position in increment units. The tests expect 0 before a run and values up
        // to 100 after the last file.
        return LONGFROMMR(WinSendDlgItemMsg(dialog, ID_PROGRESS_SLIDER, SLM_QUERYSLIDERINFO,
                                            MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr));
    }

    static void recordSlider(HWND dialog)
    {
        // Puts recordingSliderProc in front of the slider and keeps the previous procedure for it
        // to forward to. It is called inside the dialog callback before button 1 is pressed, so
        // the first position of the run is caught.
        sliderProc = WinSubclassWindow(WinWindowFromID(dialog, ID_PROGRESS_SLIDER), recordingSliderProc);
    }

    // Tests the event semaphore without waiting: NO_ERROR means it is posted. Used to read the
    // state of hevFinished and hevResume.
    static bool posted(HEV hev) { return DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN) == NO_ERROR; }

    // Presses button 1 and waits until the dialog has taken the press.
    static void pressButton1(HWND dialog, const std::string& textAfter)
    {
        // A click takes effect only as the loop is pumped. Waiting for the new text on button 1
        // ("Pause" once started, "Resume" once paused) shows the dialog has handled the press.
        desktop::click(WinWindowFromID(dialog, DID_OK));
        EXPECT_TRUE(desktop::pumpUntil([&] { return itemText(dialog, DID_OK) == textAfter; })) << textAfter;
    }

    // The same command button 1 gives, handled at once: used where the
    // press must come before something else the loop would do first.
    static void pressButton1Now(HWND dialog)
    {
        // WinSendMsg runs the dialog procedure at once, with the source marked as a push button.
        // The press is therefore handled before any message already queued, such as the worker's
        // next question.
        WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    }

    static void post(HWND dialog, ULONG msg, const void* name, ULONGLONG size)
    {
        // The size travels as the second message parameter through std::uintptr_t. Sizes of 2^32
        // bytes and more arrive whole only where that type holds 64 bits.
        WinPostMsg(dialog, msg, MPFROMP(name), reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(size)));
    }

    static void makeFile(const TempDir& dir, const std::string& name, ULONGLONG size)
    {
        // Made empty first; truncate then sets the length the case asks for.
        dir.writeFile(name, "");
        // Sparse: a size of gigabytes costs nothing.
        ASSERT_EQ(truncate(dir.host(name).c_str(), static_cast<off_t>(size)), 0);
    }
};

// Each command must give its title, its four lines and its own side's batch: the source's rows a
// and b, or the target's rows a and c.
TEST_F(ProgressDialog, NamesTheCommandItsDirectoriesAndTheBatch)
{
    TempDir source, target;
    source.writeFile("b", "bb");
    source.writeFile("a", "a");
    target.writeFile("a", "aaa");
    target.writeFile("c", "c");
    compareAndSelectAll(source, target);
    // Overwritten after the compare, so the lines must show these strings and not the temporary
    // paths: the dialog takes its directories from appState when it opens.
    std::strcpy(appState.sourceDir, "C:\\A");
    std::strcpy(appState.targetDir, "D:\\B");

    const std::vector<std::string> sourceBatch{"a", "b"}, targetBatch{"a", "c"};
    struct Case {
        USHORT command;
        std::string title, line1, line2, line3, line4;
        ULONG rescan, moveByCopy;
        std::vector<std::string> list;
    };
    // rescan is 1 for the commands that change the listings and 0 for protect and unprotect.
    // moveByCopy is 1 only for the moves, whose directories C: and D: differ.
    const Case cases[] = {
        {CMD_COPY_TO_TARGET, "Copy", "From:", "C:\\A", "To:", "D:\\B", 1, 0, sourceBatch},
        {CMD_COPY_TO_SOURCE, "Copy", "From:", "D:\\B", "To:", "C:\\A", 1, 0, targetBatch},
        {CMD_SOURCE_MOVE, "Move", "From:", "C:\\A", "To:", "D:\\B", 1, 1, sourceBatch},
        {CMD_TARGET_MOVE, "Move", "From:", "D:\\B", "To:", "C:\\A", 1, 1, targetBatch},
        {CMD_SOURCE_DELETE, "Delete", " ", "From:", "C:\\A", " ", 1, 0, sourceBatch},
        {CMD_TARGET_DELETE, "Delete", " ", "From:", "D:\\B", " ", 1, 0, targetBatch},
        {CMD_SOURCE_PROTECT, "Protect", " ", "In:", "C:\\A", " ", 0, 0, sourceBatch},
        {CMD_TARGET_PROTECT, "Protect", " ", "In:", "D:\\B", " ", 0, 0, targetBatch},
        {CMD_SOURCE_UNPROTECT, "Unprotect", " ", "In:", "C:\\A", " ", 0, 0, sourceBatch},
        {CMD_TARGET_UNPROTECT, "Unprotect", " ", "In:", "D:\\B", " ", 0, 0, targetBatch},
    };
    for (const Case& c : cases) {
        // What a previous dialog left.
        appState.rescanAfterCommand = 7;
        appState.moveByCopy = 7;
        ULONG result = runDialog(c.command, [&](HWND dialog) {
            EXPECT_EQ(text(dialog), c.title);
            EXPECT_EQ(itemText(dialog, ID_PROGRESS_LINE1), c.line1);
            EXPECT_EQ(itemText(dialog, ID_PROGRESS_LINE2), c.line2);
            EXPECT_EQ(itemText(dialog, ID_PROGRESS_LINE3), c.line3);
            EXPECT_EQ(itemText(dialog, ID_PROGRESS_LINE4), c.line4);
            EXPECT_EQ(itemText(dialog, ID_PROGRESS_FILE), " ");
            EXPECT_EQ(itemText(dialog, DID_OK), "OK");
            EXPECT_EQ(listed(dialog), c.list);
            EXPECT_EQ(sliderAt(dialog), 0u);
            EXPECT_EQ(appState.rescanAfterCommand, c.rescan);
            EXPECT_EQ(appState.moveByCopy, c.moveByCopy);
            EXPECT_EQ(appState.hwndProgress, dialog);
            // Before any press, hevFinished is already posted and hevResume is not.
            EXPECT_TRUE(posted(appState.hevFinished)) << "no worker runs yet";
            EXPECT_FALSE(posted(appState.hevResume));
            // Cancel before the start ends the dialog with result 0, which each case checks.
            desktop::click(WinWindowFromID(dialog, DID_CANCEL));
            EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
        });
        EXPECT_EQ(result, 0u) << c.title;
    }
}

// Only the two delete commands show a note, and its words follow keepInTrash. Copy, move and
// protect leave the note empty.
TEST_F(ProgressDialog, ADeleteSaysWhereItsFilesGo)
{
    TempDir source, target;
    source.writeFile("a", "a");
    target.writeFile("a", "a");
    compareAndSelectAll(source, target);
    struct Case {
        USHORT command;
        ULONG keepInTrash;
        std::string note;
    };
    const Case cases[] = {
        {CMD_SOURCE_DELETE, 1, "Files go to the Trash."},
        {CMD_TARGET_DELETE, 1, "Files go to the Trash."},
        {CMD_SOURCE_DELETE, 0, "Files are deleted for good."},
        {CMD_TARGET_DELETE, 0, "Files are deleted for good."},
        {CMD_COPY_TO_TARGET, 1, ""},
        {CMD_SOURCE_MOVE, 1, ""},
        {CMD_TARGET_PROTECT, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + std::to_string(c.keepInTrash));
        // Set before the dialog opens, so the note shows the setting in force when the command is
        // given.
        appState.keepInTrash = c.keepInTrash;
        runDialog(c.command, [&](HWND dialog) {
            EXPECT_EQ(itemText(dialog, ID_PROGRESS_NOTE), c.note);
            desktop::pressEscape(dialog);
            EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
        });
    }
}

TEST_F(ProgressDialog, MovesByCopyWhenTheDirectoriesBeginDifferently)
{
    TempDir source, target;
    source.writeFile("a", "a");
    target.writeFile("a", "a");
    compareAndSelectAll(source, target);
    struct Case {
        USHORT command;
        const char* source;
        const char* target;
        ULONG moveByCopy;
    };
    // Compared by their first character as stored. "C:\A" and "D:\B" give 1 and "C:\A" and "C:\B"
    // give 0. "c:\A" and "C:\B" give 1, since the letter case is not folded.
    const Case cases[] = {
        {CMD_SOURCE_MOVE, "C:\\A", "D:\\B", 1}, {CMD_SOURCE_MOVE, "C:\\A", "C:\\B", 0},
        {CMD_TARGET_MOVE, "C:\\A", "D:\\B", 1}, {CMD_TARGET_MOVE, "C:\\A", "C:\\B", 0},
        {CMD_SOURCE_MOVE, "c:\\A", "C:\\B", 1},  // compared as stored, letter case and all
    };
    for (const Case& c : cases) {
        std::strcpy(appState.sourceDir, c.source);
        std::strcpy(appState.targetDir, c.target);
        runDialog(c.command, [&](HWND dialog) {
            EXPECT_EQ(appState.moveByCopy, c.moveByCopy) << c.source << " " << c.target;
            desktop::pressEscape(dialog);
            EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
        });
    }
}

TEST_F(ProgressDialog, CancelBeforeTheStartTouchesNothingAndNeverRescans)
{
    TempDir source, target;
    source.writeFile("a", std::string(250, 'a'));
    // Read-only, so that the snapshot compare would also catch a protect or unprotect that changed
    // a mode.
    source.writeFile("b", std::string(750, 'b'), 0444);
    target.writeFile("a", std::string(10, 'A'));
    target.writeFile("c", std::string(20, 'c'));
    compareAndSelectAll(source, target);
    const auto sourceBefore = snapshot(source), targetBefore = snapshot(target);

    const USHORT commands[] = {CMD_COPY_TO_TARGET, CMD_COPY_TO_SOURCE, CMD_SOURCE_MOVE,     CMD_TARGET_MOVE,
                               CMD_SOURCE_DELETE,  CMD_TARGET_DELETE,  CMD_SOURCE_PROTECT,  CMD_TARGET_PROTECT,
                               CMD_SOURCE_UNPROTECT, CMD_TARGET_UNPROTECT};
    // Counts the dialogs shown: ten commands, each ended once by Cancel and once by Escape, gives
    // 20.
    int shown = 0;
    for (USHORT command : commands) {
        for (bool escape : {false, true}) {
            // An earlier run's count must not bring a rescan.
            appState.processedCount = 3;
            giveCommand(command, [&](HWND dialog) {
                ++shown;
                if (escape)
                    desktop::pressEscape(dialog);
                else
                    desktop::click(WinWindowFromID(dialog, DID_CANCEL));
                EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
                EXPECT_FALSE(operationRunning());
            });
            // A rescan cannot end before this thread serves it, so one asked for would still be under way.
            EXPECT_FALSE(compareRunActive()) << command;
            EXPECT_FALSE(operationRunning()) << command;
            EXPECT_EQ(appState.operationActive, 0u) << command;
        }
    }
    // Every dialog was shown and ended, with no alarm, no box, and both trees byte for byte and
    // mode for mode as before.
    EXPECT_EQ(shown, 20);
    EXPECT_TRUE(desktop::alarms().empty());
    EXPECT_TRUE(desktop::messageBoxes().empty());
    EXPECT_EQ(snapshot(source), sourceBefore);
    EXPECT_EQ(snapshot(target), targetBefore);
}

// The share of bytes done, reported by a stand-in that posts the worker's
// messages itself and by the worker of a protect run.
TEST_F(ProgressDialog, TheSliderShowsTheShareOfBytesDone)
{
    // positions is the arm position expected after each file, as the integer percentage of all
    // bytes done.
    struct Case {
        const char* what;
        std::vector<ULONGLONG> sizes;
        std::vector<ULONG> positions;
    };
    // Traced: 250 of 1000 bytes gives 25, then 100. 4 of 16 GiB gives 25. Three files of 1 byte
    // give 1/3 = 33, then 2/3 = 66 (truncated), then 100. Empty files give no position, since
    // there are no bytes to share.
    const Case cases[] = {
        {"250 and 750 bytes", {250, 750}, {25, 100}},
        {"two files of 100 million bytes", {100'000'000, 100'000'000}, {50, 100}},
        {"5 GiB and 5 GiB", {5 * GiB, 5 * GiB}, {50, 100}},
        {"4 GiB and 12 GiB", {4 * GiB, 12 * GiB}, {25, 100}},
        {"three of 1 byte", {1, 1, 1}, {33, 66, 100}},
        {"empty files only", {0, 0}, {}},
    };
    for (const Case& c : cases) {
        // By the worker: button 1 starts a real protect run, which reports each file itself.
        // Posted: the test posts the same messages a worker would, one file at a time.
        for (bool byWorker : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byWorker ? ", by the worker" : ", posted"));
            TempDir source, target;
            std::vector<std::string> names;
            for (size_t i = 0; i < c.sizes.size(); ++i) {
                names.push_back("f" + std::to_string(i));
                makeFile(source, names.back(), c.sizes[i]);
            }
            compareAndSelectAll(source, target);
            armPositions.clear();
            std::vector<ULONG> shown;
            std::string lastLine;
            ULONG result = runDialog(CMD_SOURCE_PROTECT, [&](HWND dialog) {
                recordSlider(dialog);
                if (byWorker) {
                    pressButton1(dialog, "Pause");
                } else {
                    // Walks the gathered batch from appState.batch.next. Each entry is posted
                    // twice, first with its name and then with nullptr, and after the pair the
                    // slider must stand at the share done so far.
                    for (const FileEntry* e = appState.batch.next; e; e = e->next) {
                        post(dialog, UM_PROGRESS_FILE, e->find.achName, e->fileSize);
                        desktop::pumpPending();
                        EXPECT_EQ(itemText(dialog, ID_PROGRESS_FILE), e->find.achName);
                        post(dialog, UM_PROGRESS_FILE, nullptr, e->fileSize);
                        desktop::pumpPending();
                        shown.push_back(sliderAt(dialog));
                    }
                    lastLine = itemText(dialog, ID_PROGRESS_FILE);
                    // UM_PROGRESS_DONE ends the run. The dialog closes with result 1, the same as
                    // when the worker ends it.
                    post(dialog, UM_PROGRESS_DONE, nullptr, 0);
                }
                EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
            });
            EXPECT_EQ(result, 1u) << "the end of the run closes the dialog";
            EXPECT_EQ(armPositions, c.positions);
            if (byWorker) {
                for (const std::string& name : names) EXPECT_FALSE(writable(source.host(name))) << name;
            } else {
                // The slider keeps the last position sent; with nothing to share it stays at 0.
                std::vector<ULONG> expected = c.positions;
                // With only empty files no position is ever sent, so the slider read after each
                // file stays at its starting 0.
                if (expected.empty()) expected.assign(c.sizes.size(), 0);
                EXPECT_EQ(shown, expected);
                EXPECT_EQ(lastLine, names.back()) << "the last file's name stays";
            }
        }
    }
}

TEST_F(ProgressDialog, ButtonOneStartsPausesAndResumes)
{
    TempDir source, target;
    source.writeFile("a", "a");
    source.writeFile("b", "b");
    compareAndSelectAll(source, target);
    std::vector<std::string> texts;
    runDialog(CMD_SOURCE_PROTECT, [&](HWND dialog) {
        // Held out of its ending steps, the worker cannot close the dialog
        // between the presses, however fast its files go.
        DosEnterCritSec();
        texts.push_back(itemText(dialog, DID_OK));
        for (const char* next : {"Pause", "Resume", "Pause"}) {
            pressButton1(dialog, next);
            texts.push_back(itemText(dialog, DID_OK));
            EXPECT_TRUE(open(dialog));
        }
        // After the second Pause press the run is running again, so hevResume stays posted.
        EXPECT_TRUE(posted(appState.hevResume)) << "running again";
        DosExitCritSec();
        if (open(dialog)) desktop::click(WinWindowFromID(dialog, DID_CANCEL));
        EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
    });
    // Button 1's text before the first press and after each of the three presses: OK, then start
    // to Pause, pause to Resume, resume to Pause.
    EXPECT_EQ(texts, (std::vector<std::string>{"OK", "Pause", "Resume", "Pause"}));
}

// With the worker: the run is paused while the worker's question about a
// file that cannot be protected is open, so that it stops after that file.
TEST_F(ProgressDialog, APausedRunWaitsForResumeOrCancel)
{
    // The worked numbers use files of 100 bytes each. With a, b, c and a failing, the pause comes
    // after a: 33 while paused, then 66 and 100 only if resumed. With a and z and z failing, 50
    // and 100 are both sent before the pause holds.
    struct Case {
        const char* what;
        std::vector<std::string> files;  // in batch order
        std::string failing;             // read-only already, so protecting it asks
        bool resume;                     // else Cancel
        ULONG result;
        std::vector<ULONG> positionsWhilePaused, positionsAtEnd;
    };
    const Case cases[] = {
        {"paused after the first file, resumed", {"a", "b", "c"}, "a", true, 1, {33}, {33, 66, 100}},
        {"paused after the first file, cancelled", {"a", "b", "c"}, "a", false, 0, {33}, {33}},
        {"paused during the last file, resumed", {"a", "z"}, "z", true, 1, {50, 100}, {50, 100}},
        {"paused during the last file, cancelled", {"a", "z"}, "z", false, 0, {50, 100}, {50, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir source, target;
        for (const std::string& name : c.files)
            source.writeFile(name, std::string(100, 'x'), name == c.failing ? 0444 : 0644);
        compareAndSelectAll(source, target);
        armPositions.clear();
        const size_t boxesBefore = desktop::messageBoxes().size();
        // Yes to the protect question for the failing file, so the worker would go on. The pause
        // pressed in the callback below holds it after that file.
        desktop::answerOnScreen(MBID_YES);
        std::vector<std::string> texts;
        bool asked = false;
        ULONG result = runDialog(CMD_SOURCE_PROTECT, [&](HWND dialog) {
            recordSlider(dialog);
            desktop::whenMessageBoxShown([&] {
                asked = true;
                // The second press, made while the question is open, pauses the run. After the Yes
                // the worker waits instead of taking the next file.
                pressButton1Now(dialog);
                texts.push_back(itemText(dialog, DID_OK));
            });
            texts.push_back(itemText(dialog, DID_OK));
            // At once: the question may come up in the very next turn of the loop.
            pressButton1Now(dialog);
            texts.push_back(itemText(dialog, DID_OK));
            // Both the question and the slider positions expected for the paused state must have
            // been reached before the paused dialog is checked.
            ASSERT_TRUE(desktop::pumpUntil([&] { return asked && armPositions == c.positionsWhilePaused; }));
            desktop::pumpPending();
            // The worker waits after the failing file: nothing after it is touched, the dialog stays.
            EXPECT_TRUE(open(dialog));
            EXPECT_EQ(itemText(dialog, DID_OK), "Resume");
            EXPECT_EQ(itemText(dialog, ID_PROGRESS_FILE), c.failing);
            EXPECT_TRUE(operationRunning());
            for (const std::string& name : c.files) {
                // Batch order is name order in these cases, so only the files after the failing
                // one must still be writable: none was handled while paused.
                if (name > c.failing) {
                    EXPECT_TRUE(writable(source.host(name))) << name;
                }
            }
            // The box that names the skipped file comes as the run ends.
            desktop::answerOnScreen(MBID_OK);
            if (c.resume) {
                pressButton1(dialog, "Pause");
                texts.push_back(itemText(dialog, DID_OK));
            } else {
                desktop::click(WinWindowFromID(dialog, DID_CANCEL));
            }
            EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
        });
        EXPECT_EQ(result, c.result);
        // Cancel returns only once the worker has ended.
        if (!c.resume) {
            EXPECT_FALSE(operationRunning());
        }
        EXPECT_EQ(armPositions, c.positionsAtEnd);
        // Button 1's text at each point it was read: OK before the start, Pause after it, Resume
        // in the box callback, and Pause again only if resumed.
        std::vector<std::string> expectedTexts{"OK", "Pause", "Resume"};
        if (c.resume) expectedTexts.push_back("Pause");
        EXPECT_EQ(texts, expectedTexts);
        EXPECT_TRUE(desktop::pumpUntil([] { return !operationRunning(); }));
        // One question, for the failing file: no file was handled twice. Then
        // the box that names it as skipped.
        const auto boxes = desktop::messageBoxes();
        // Exactly two new boxes: the single question for the failing file, then the report of the
        // skipped file.
        ASSERT_EQ(boxes.size(), boxesBefore + 2);
        EXPECT_NE(boxes[boxesBefore].text.find(source.platform(c.failing)), std::string::npos)
            << boxes[boxesBefore].text;
        // rfind at position 0 returning 0 means the report starts with this text, followed by the
        // file's reason.
        EXPECT_EQ(boxes.back().text.rfind("1 file couldn't be protected and was skipped:\n" + c.failing + ": ", 0), 0u)
            << boxes.back().text;
        for (const std::string& name : c.files) {
            // Done means at or before the failing file by name, or every file when resumed. The
            // failing file was read-only from the start, so it reads as not writable either way.
            bool handled = name <= c.failing || c.resume;
            EXPECT_EQ(writable(source.host(name)), !handled) << name;
        }
    }
}

// Through the main window: the view is rebuilt after a run that changed
// the listings, not after protect.
TEST_F(ProgressDialog, ARunToItsEndClosesTheDialogAndRescansAfterChanges)
{
    struct Case {
        USHORT command;
        bool rescan;
    };
    const Case cases[] = {{CMD_COPY_TO_TARGET, true}, {CMD_SOURCE_PROTECT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir source, target;
        source.writeFile("a", std::string(250, 'a'));
        source.writeFile("b", std::string(750, 'b'));
        compareAndSelectAll(source, target);
        armPositions.clear();
        giveCommand(c.command, [&](HWND dialog) {
            recordSlider(dialog);
            pressButton1(dialog, "Pause");
            EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
        });
        // Just after the dialog closes, the copy has started a rescan and protect has not. The
        // wait below then lets the rescan finish.
        EXPECT_EQ(compareRunActive(), c.rescan);
        ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
        // 250 of 1000 bytes gives 25, then 100 after the second file. processedCount counts both
        // files.
        EXPECT_EQ(armPositions, (std::vector<ULONG>{25, 100}));
        EXPECT_EQ(appState.processedCount, 2u);
        if (c.command == CMD_COPY_TO_TARGET) {
            EXPECT_EQ(readFile(target.host("a")), std::string(250, 'a'));
            EXPECT_EQ(readFile(target.host("b")), std::string(750, 'b'));
            // After the rescan the view lists the two copied files as rows.
            EXPECT_EQ(desktop::shownRowCount(appState.hwndContainer), 2);
        } else {
            EXPECT_FALSE(writable(source.host("a")));
            EXPECT_FALSE(writable(source.host("b")));
        }
    }
}

// Help stays at hand while the dialog waits for OK; OK still
// carries out the command the dialog was opened for.
TEST_F(ProgressDialog, OKRunsTheCommandTheDialogWasOpenedFor)
{
    {
        TempDir source, target;
        source.writeFile("a", "new");
        compareAndSelectAll(source, target);
        giveCommand(CMD_COPY_TO_TARGET, [&](HWND dialog) {
            // A Help command reaches the main window while the dialog waits for OK. The later OK
            // must still run the copy, shown by one file processed and its content in the target.
            WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_HELP), nullptr);
            pressButton1(dialog, "Pause");
            EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
        });
        ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
        EXPECT_EQ(appState.processedCount, 1u);
        EXPECT_EQ(readFile(target.host("a")), "new");
    }
}

// README and readme are two files: copying the newer sources never puts one
// file's content under the other's name.
TEST_F(ProgressDialog, CopyingNewerSourcesKeepsANamesakeOfOtherCaseWhole)
{
    TempDir source, target;
    source.writeFile("README", "README of 2023");
    source.writeFile("readme", "readme of 2020");
    target.writeFile("readme", "readme of 2022");
    // The source's README is the newest of all and exists only in the source. The source's readme
    // (2020) is older than the target's (2022), so a newer-source rule must not select it.
    setLocalMtime(source.host("README"), 2023, 5, 1, 8, 0, 0);
    setLocalMtime(source.host("readme"), 2020, 5, 1, 8, 0, 0);
    setLocalMtime(target.host("readme"), 2022, 5, 1, 8, 0, 0);
    compare(source.platform(), target.platform());
    // Applied in turn, so the selection holds the rows the rules pick: here only README.
    for (USHORT rule : {SELECT_SOURCE_NEWER, SELECT_SOURCE_ONLY}) {
        appState.selectRule = rule;
        applySelectRule(appState.hwndContainer);
    }
    giveCommand(CMD_COPY_TO_TARGET, [&](HWND dialog) {
        pressButton1(dialog, "Pause");
        EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
    });
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    // The target's readme keeps its own content, and README arrives as a file of its own.
    EXPECT_EQ(readFile(target.host("readme")), "readme of 2022");
    EXPECT_EQ(readFile(target.host("README")), "README of 2023");
}

// A file edited, made or moved since the comparison is not replaced,
// deleted, moved or protected: that file fails with the command's question
// and a line saying why, and stays as it now is.
TEST_F(ProgressDialog, AFileChangedSinceTheComparisonIsLeftAlone)
{
    struct Case {
        const char* what;
        USHORT command;
        bool inTarget;       // the file changed after the comparison is the target's
        bool targetAtStart;  // the target has the file when compared
        const char* question;
    };
    const Case cases[] = {
        {"copy onto an edited target", CMD_COPY_TO_TARGET, true, true,
         "Couldn't copy $S to $T. Continue with remaining files ?"},
        {"copy onto a target made since", CMD_COPY_TO_TARGET, true, false,
         "Couldn't copy $S to $T. Continue with remaining files ?"},
        {"move of an edited source", CMD_SOURCE_MOVE, false, false,
         "Couldn't move $S to $T. Continue with remaining files ?"},
        {"move onto an edited target", CMD_TARGET_MOVE, false, true,
         "Couldn't move $T to $S. Continue with remaining files ?"},
        {"delete of an edited file", CMD_SOURCE_DELETE, false, false,
         "Couldn't delete $S. Continue with remaining files ?"},
        {"protect of an edited file", CMD_TARGET_PROTECT, true, true,
         "Couldn't protect $T. Continue with remaining files ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir source, target;
        source.writeFile("a", "source");
        setLocalMtime(source.host("a"), 2024, 1, 1, 10, 0, 0);
        if (c.targetAtStart) {
            target.writeFile("a", "target");
            setLocalMtime(target.host("a"), 2023, 1, 1, 10, 0, 0);
        }
        // A delete of every source file while the target lists none is
        // questioned before the dialog: the target holds a file of its own.
        if (c.command == CMD_SOURCE_DELETE) target.writeFile("target only", "target");
        compareAndSelectAll(source, target);
        const TempDir& changedDir = c.inTarget ? target : source;
        // Written after the compare, so the file no longer matches what was compared. The command
        // must leave it as it now is.
        changedDir.writeFile("a", "edited since");
        const std::string changedPath = changedDir.platform("a");
        const size_t boxesBefore = runAnsweringNo(c.command);
        // The only file failed, so nothing counts as done.
        EXPECT_EQ(appState.processedCount, 0u);
        EXPECT_EQ(readFile(changedDir.host("a")), "edited since");
        const std::string question = withPaths(c.question, source, target, "a");
        const auto boxes = desktop::messageBoxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        // The box holds the command's question, then on a new line the changed file's path and the
        // reason.
        EXPECT_EQ(boxes.back().text, question + "\n" + changedPath + " changed since the comparison.");
    }
}

// Through the main window: after a run in which a file failed, exactly the
// rows it left undone are selected (those that failed, and those a No or a
// Cancel kept it from), where the run changed files once the view is listed
// again, so that the user can act on them again. A run that did every file
// leaves the view as before.
TEST_F(ProgressDialog, TheRowsARunLeftUndoneStaySelected)
{
    struct Answer {
        ULONG answer;
        bool checked;
    };
    struct Case {
        const char* what;
        USHORT command;
        std::set<std::string> failing;  // of a, b, c, d: these cannot be done
        std::vector<Answer> answers;    // none: the first question stays open, and Cancel is clicked
        std::vector<std::string> selectedAfter;
    };
    // With one Yes and the box checked, a and c are both skipped and stay selected. No at b stops
    // the run before c and d. Cancel at the question leaves all four undone. Protect answers
    // twice, once per failing file.
    const Case cases[] = {
        {"copy, the failures skipped with one answer", CMD_COPY_TO_TARGET, {"a", "c"}, {{MBID_YES, true}}, {"a", "c"}},
        {"copy stopped by No", CMD_COPY_TO_TARGET, {"b"}, {{MBID_NO, false}}, {"b", "c", "d"}},
        {"copy cancelled at the question", CMD_COPY_TO_TARGET, {"a"}, {}, {"a", "b", "c", "d"}},
        {"protect, each failure skipped", CMD_SOURCE_PROTECT, {"b", "d"}, {{MBID_YES, false}, {MBID_YES, false}},
         {"b", "d"}},
        {"copy, every file done", CMD_COPY_TO_TARGET, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop::start();
        TempDir source, target;
        for (const char* name : {"a", "b", "c", "d"}) {
            const bool fails = c.failing.count(name) != 0;
            // A failing file is made read-only on the side the command writes: the source for
            // protect, whose question comes for a file already read-only, and the target for copy.
            source.writeFile(name, std::string("new ") + name, fails && c.command == CMD_SOURCE_PROTECT ? 0444 : 0644);
            target.writeFile(name, std::string("old ") + name, fails && c.command == CMD_COPY_TO_TARGET ? 0444 : 0644);
            // The target files are dated 2001, so each source file is newer than its target.
            setLocalMtime(target.host(name), 2001, 1, 1, 12, 0, 0);
        }
        compareAndSelectAll(source, target);
        // Failures with no answers queued: the question is kept open and ended by Cancel.
        const bool cancel = !c.failing.empty() && c.answers.empty();
        for (const Answer& a : c.answers) desktop::answerNextMessageBox(a.answer, a.checked);
        giveCommand(c.command, [&](HWND dialog) {
            if (cancel) {
                // The question stays open until Cancel ends it.
                desktop::answerOnScreen(0);
                desktop::whenMessageBoxShown([dialog] { desktop::clickLater(WinWindowFromID(dialog, DID_CANCEL)); });
            }
            pressButton1(dialog, "Pause");
            EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
        });
        ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
        desktop::pumpPending();
        std::vector<std::string> selected;
        // Each selected container record is read as a PairRecord for its source name. The
        // selection is taken after the rescan and pump, once the view is listed again.
        for (PRECORDCORE r = cnrNextSelected(appState.hwndContainer, nullptr); r;
             r = cnrNextSelected(appState.hwndContainer, r))
            selected.push_back(reinterpret_cast<const PairRecord*>(r)->sourceName);
        EXPECT_EQ(selected, c.selectedAfter);
        if (cancel) {
            // The cancel case shows one question only, and b, c and d keep their old target
            // content.
            EXPECT_EQ(desktop::messageBoxes().size(), 1u) << "one question, ended by the Cancel";
            for (const char* name : {"b", "c", "d"}) EXPECT_EQ(readFile(target.host(name)), std::string("old ") + name);
        }
    }
}

}  // namespace

namespace {

// A subdirectory of a compared tree replaced by a link since the
// comparison: no command reads, writes, moves, deletes or protects through
// it. The file fails with the command's question and the reason.
TEST_F(ProgressDialog, ADirectoryReplacedByALinkSinceTheComparisonIsNotGoneThrough)
{
    struct Case {
        const char* what;
        USHORT command;
        ULONG keepInTrash;
        bool targetSwapped;  // else the source's subdirectory is
        const char* question;
        const char* reason;
    };
    // The reason expected for most cases. "copy into" expects "File exists" instead, the reason
    // for a target link in the copy's way.
    const std::string link = "A directory on its path is now a link";
    const Case cases[] = {
        {"copy from", CMD_COPY_TO_TARGET, 1, false, "Couldn't copy $S to $T.", link.c_str()},
        {"copy into", CMD_COPY_TO_TARGET, 1, true, "Couldn't copy $S to $T.", "File exists"},
        {"move from", CMD_SOURCE_MOVE, 1, false, "Couldn't move $S to $T.", link.c_str()},
        {"delete to the Trash", CMD_SOURCE_DELETE, 1, false, "Couldn't delete $S.", link.c_str()},
        {"delete for good", CMD_SOURCE_DELETE, 0, false, "Couldn't delete $S.", link.c_str()},
        {"protect", CMD_SOURCE_PROTECT, 1, false, "Couldn't protect $S.", link.c_str()},
        {"protect in the target", CMD_TARGET_PROTECT, 1, true, "Couldn't protect $T.", link.c_str()},
    };
    // Subdirectories are compared, so sub\f is a row of its own.
    appState.includeSubdirectories = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appState.keepInTrash = c.keepInTrash;
        TempDir source, target, outside;
        source.makeDir("sub");
        target.makeDir("sub");
        source.writeFile("sub/f", "source");
        setLocalMtime(source.host("sub/f"), 2024, 1, 1, 10, 0, 0);
        target.writeFile("sub/f", "target");
        setLocalMtime(target.host("sub/f"), 2023, 1, 1, 10, 0, 0);
        outside.writeFile("f", "not for this run", 0600);
        compareAndSelectAll(source, target);
        const TempDir& swapped = c.targetSwapped ? target : source;
        // After the compare, the side's real sub is renamed sub.real, and sub becomes a link to
        // outside, which holds a file f of its own. A command that went through the link would
        // find or change that f.
        std::filesystem::rename(swapped.host("sub"), swapped.host("sub.real"));
        ASSERT_EQ(symlink(outside.path().c_str(), swapped.host("sub").c_str()), 0);
        const auto outsideBefore = snapshot(outside);

        const size_t boxesBefore = runAnsweringNo(c.command);

        EXPECT_EQ(appState.processedCount, 0u);
        EXPECT_EQ(snapshot(outside), outsideBefore) << "nothing was done through the link";
        // The real files lie under sub.real on the swapped side and under sub on the other. Their
        // content and 0644 mode must be unchanged.
        const std::string sourceFile = source.host(c.targetSwapped ? "sub/f" : "sub.real/f");
        const std::string targetFile = target.host(c.targetSwapped ? "sub.real/f" : "sub/f");
        EXPECT_EQ(readFile(sourceFile), "source");
        EXPECT_EQ(readFile(targetFile), "target");
        EXPECT_EQ(modeOf(sourceFile) & 0777, 0644u);
        EXPECT_EQ(modeOf(targetFile) & 0777, 0644u);
        const std::string question =
            withPaths(std::string(c.question) + " Continue with remaining files ?", source, target, "sub\\f");
        const auto boxes = desktop::messageBoxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.back().text, question + "\n" + c.reason);
    }
}

// The owner of a target subdirectory swaps it for a link to a directory of
// its choice, again and again, while a copy as root fills it: no file lands
// outside the target, whichever name the directory has when each file goes.
TEST_F(ProgressDialog, ACopyIntoADirectorySwappedForALinkDuringTheRunStaysInTheTarget)
{
    // Run as root, so that the child can drop to another user and rename within directories it
    // owns.
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
    constexpr uid_t NOBODY = 65534;
    constexpr int FILES = 120;
    appState.includeSubdirectories = 1;
    appState.keepInTrash = 0;
    TempDir source, target, outside;
    chmod(outside.path().c_str(), 0700);  // root's alone
    source.makeDir("sub");
    source.makeDir("sub/inner");
    for (int i = 0; i < FILES; ++i) source.writeFile("sub/inner/f" + std::to_string(i), "file " + std::to_string(i));
    chmod(target.path().c_str(), 0755);  // the swapper may enter it
    target.makeDir("sub");
    target.makeDir("sub/inner");
    // The decoy is a link to outside. The swapper exchanges it with sub/inner, so at any moment
    // the name sub/inner is either the real directory or that link.
    ASSERT_EQ(symlink(outside.path().c_str(), target.host("sub/decoy").c_str()), 0);
    for (const char* name : {"sub", "sub/inner", "sub/decoy"})
        ASSERT_EQ(lchown(target.host(name).c_str(), NOBODY, NOBODY), 0);
    compareAndSelectAll(source, target);

    // Made before the fork: the child allocates nothing.
    const std::string inner = target.host("sub/inner"), decoy = target.host("sub/decoy");
    // stop ends the child: its read end shows end of file once the test closes stop[1]. started
    // tells the test that the first swap has been made.
    int stop[2], started[2];
    ASSERT_EQ(pipe(stop), 0);
    ASSERT_EQ(pipe(started), 0);
    const pid_t swapper = fork();
    if (swapper == 0) {
        close(stop[1]);
        close(started[0]);
        // Supplementary groups and the group id are dropped before the user id, since once the
        // process runs as that user it can no longer change them.
        if (setgroups(0, nullptr) != 0 || setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
            setresuid(NOBODY, NOBODY, NOBODY) != 0)
            _exit(1);
        // Bounded: stops when the test closes its end of the pipe, or after
        // this many swaps.
        for (long swaps = 0; swaps < 50'000'000; ++swaps) {
            // RENAME_EXCHANGE swaps the two names atomically, so neither name is ever missing
            // between swaps. A failure exits with code 2, which the test reports.
            if (renameat2(AT_FDCWD, inner.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE) != 0) _exit(2);
            if (swaps == 0 && write(started[1], "s", 1) != 1) _exit(3);
            pollfd ended{stop[0], POLLIN, 0};
            // Checked every 64 swaps. Once the write end is closed, poll with a zero timeout
            // returns above 0 (hang-up is always reported), and the loop breaks.
            if (swaps % 64 == 0 && poll(&ended, 1, 0) > 0) break;
        }
        _exit(0);
    }
    close(stop[0]);
    close(started[1]);
    char swapping;
    // Blocks until the first swap. If the child exits first, both write ends are closed and read
    // gives 0, so the assertion fails instead of the test hanging.
    ASSERT_EQ(read(started[0], &swapping, 1), 1) << "the swapper could not swap";
    close(started[0]);
    // One Yes per file, since any file may fail when sub/inner is the link at that moment. The run
    // then goes on.
    for (int i = 0; i < FILES; ++i) desktop::answerNextMessageBox(MBID_YES);
    giveCommand(CMD_COPY_TO_TARGET, [&](HWND dialog) {
        pressButton1(dialog, "Pause");
        // A longer wait, for 120 files copied while the swapper runs.
        EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }, 120000));
    });
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    // Closing stop's write end tells the child to end; waitpid then reaps it.
    close(stop[1]);
    int status = 0;
    waitpid(swapper, &status, 0);
    // Exit code 0 means the loop ended by the test's stop or by its bound. Codes 1, 2 and 3 mark a
    // failed drop of rights, a failed swap or a failed start signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the swapper stopped early";

    EXPECT_TRUE(std::filesystem::is_empty(outside.path())) << "a file landed outside the target";
    // Whatever name the real directory has now, the copies are in it.
    const std::string real = std::filesystem::is_symlink(target.host("sub/inner")) ? "sub/decoy" : "sub/inner";
    size_t copied = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target.host(real))) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(readFile(entry.path()), readFile(source.host("sub/inner/" + name)));
        ++copied;
    }
    // Every file counted as done is in the real directory with its source's content, and outside
    // stayed empty.
    EXPECT_EQ(copied, appState.processedCount);
}

// A Delete of every file of one side while the other side was listed empty,
// or a command whose directory is gone, is said in words before the dialog
// opens; No leaves every file as it was.
TEST_F(ProgressDialog, AGoneOrEmptySideIsToldBeforeTheCommand)
{
    struct Case {
        const char* what;
        USHORT command;
        bool sourceEmpty;
        bool sourceGone;
        bool selectAll;  // else the first row only
        const char* warning;  // "$S" the source directory; none: no box
    };
    const Case cases[] = {
        {"delete every target file, the source empty", CMD_TARGET_DELETE, true, false, true,
         "The source directory holds no files: every target file would be deleted."},
        {"delete one target file, the source empty", CMD_TARGET_DELETE, true, false, false, nullptr},
        {"copy into the empty source", CMD_COPY_TO_SOURCE, true, false, true, nullptr},
        {"copy from a source gone", CMD_COPY_TO_TARGET, false, true, true, "$S no longer exists."},
        {"delete in a source gone", CMD_SOURCE_DELETE, false, true, true, "$S no longer exists."},
    };
    for (const Case& c : cases) {
        for (ULONG answer : {MBID_NO, MBID_YES}) {
            SCOPED_TRACE(std::string(c.what) + (answer == MBID_YES ? ", Yes" : ", No"));
            TempDir target;
            // Held by pointer so that reset can destroy the TempDir after the compare, for the
            // cases whose warning is that the source no longer exists.
            auto source = std::make_unique<TempDir>();
            // Taken before any reset, since the text of the warning names this path.
            const std::string sourceDir = source->platform();
            for (const char* name : {"a", "b", "c"}) {
                target.writeFile(name, "target");
                if (!c.sourceEmpty) source->writeFile(name, "source");
            }
            compare(source->platform(), target.platform());
            PRECORDCORE first = cnrNextRecord(appState.hwndContainer, nullptr);
            // Either every row or the first row only, so a delete of one target file while the
            // source is empty brings no warning.
            for (PRECORDCORE r = first; r; r = cnrNextRecord(appState.hwndContainer, r))
                if (c.selectAll || r == first)
                    WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));
            if (c.sourceGone) source.reset();
            const size_t boxesBefore = desktop::messageBoxes().size();
            bool dialogOpened = false;
            if (c.warning) desktop::answerNextMessageBox(answer);
            // The command goes ahead when there is no warning or the warning is answered Yes.
            const bool runs = !c.warning || answer == MBID_YES;
            if (runs)
                desktop::onDialog(DLG_PROGRESS, [&](HWND dialog) {
                    dialogOpened = true;
                    desktop::click(WinWindowFromID(dialog, DID_CANCEL));
                });
            WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(c.command), nullptr);
            desktop::pumpPending();

            const auto boxes = desktop::messageBoxes();
            if (c.warning) {
                std::string warning = c.warning;
                if (warning.find("$S") != std::string::npos) warning.replace(warning.find("$S"), 2, sourceDir);
                ASSERT_EQ(boxes.size(), boxesBefore + 1);
                // The warning, then on a new line the question, in a Yes/No box.
                EXPECT_EQ(boxes.back().text, warning + "\nGo on all the same ?");
                EXPECT_EQ(boxes.back().style, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
            } else {
                EXPECT_EQ(boxes.size(), boxesBefore);
            }
            EXPECT_EQ(dialogOpened, runs);
            // All three target files remain, whether No stopped the command or Cancel ended its
            // dialog.
            EXPECT_EQ(snapshot(target).size(), 3u);
        }
    }
}

// In a tree a link row is the link: Copy and Move make a link holding the
// same path on the other side, never copying the file it names; one in the
// target's place is replaced (kept in the Trash), never written through;
// Delete takes the link whatever it names.
TEST_F(ProgressDialog, CommandsActOnALinkRowAsTheLink)
{
    auto linkText = [](const std::string& host) {
        char text[512];
        // readlink does not end the text with a zero, so the returned length bounds the string. A
        // negative length, meaning the entry is no link, gives "(no link)".
        const ssize_t length = readlink(host.c_str(), text, sizeof text);
        return length < 0 ? std::string("(no link)") : std::string(text, static_cast<size_t>(length));
    };
    struct Case {
        const char* what;
        USHORT command;
        ULONG keepInTrash;
        std::function<void(const TempDir& source, const TempDir& target, const TempDir& outside)> prepare;
        std::function<void(const TempDir& source, const TempDir& target, const TempDir& outside)> check;
    };
    const Case cases[] = {
        {"copy a link to a file", CMD_COPY_TO_TARGET, 1,
         [](auto& s, auto&, auto& o) { ASSERT_EQ(symlink(o.host("named").c_str(), s.host("f").c_str()), 0); },
         [&](auto&, auto& t, auto& o) { EXPECT_EQ(linkText(t.host("f")), o.host("named")); }},
        {"copy a dangling link", CMD_COPY_TO_TARGET, 1,
         [](auto& s, auto&, auto&) { ASSERT_EQ(symlink("nowhere", s.host("f").c_str()), 0); },
         [&](auto&, auto& t, auto&) { EXPECT_EQ(linkText(t.host("f")), "nowhere"); }},
        {"copy a link over a link in the target's place", CMD_COPY_TO_TARGET, 1,
         [](auto& s, auto& t, auto& o) {
             ASSERT_EQ(symlink("elsewhere", s.host("f").c_str()), 0);
             ASSERT_EQ(symlink(o.host("named").c_str(), t.host("f").c_str()), 0);
         },
         [&](auto&, auto& t, auto& o) {
             EXPECT_EQ(linkText(t.host("f")), "elsewhere");
             // The Trash under XDG_DATA_HOME, where a replaced entry is kept under its own name in
             // files.
             const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files/f";
             EXPECT_EQ(linkText(trash), o.host("named")) << "the replaced link is kept in the Trash";
         }},
        {"copy a file over a link in the target's place", CMD_COPY_TO_TARGET, 0,
         [](auto& s, auto& t, auto& o) {
             s.writeFile("f", "the source");
             ASSERT_EQ(symlink(o.host("named").c_str(), t.host("f").c_str()), 0);
         },
         [&](auto&, auto& t, auto&) {
             EXPECT_EQ(linkText(t.host("f")), "(no link)");
             EXPECT_EQ(readFile(t.host("f")), "the source");
         }},
        {"move a link to a directory", CMD_SOURCE_MOVE, 1,
         [](auto& s, auto&, auto& o) { ASSERT_EQ(symlink(o.path().c_str(), s.host("f").c_str()), 0); },
         [&](auto& s, auto& t, auto& o) {
             EXPECT_EQ(linkText(t.host("f")), o.path());
             EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(s.host("f"))));
         }},
        {"delete a link to a read-only file", CMD_SOURCE_DELETE, 1,
         [](auto& s, auto&, auto& o) {
             chmod(o.host("named").c_str(), 0444);
             ASSERT_EQ(symlink(o.host("named").c_str(), s.host("f").c_str()), 0);
         },
         [&](auto& s, auto&, auto&) {
             EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(s.host("f"))));
         }},
        {"delete a link to a directory for good", CMD_SOURCE_DELETE, 0,
         [](auto& s, auto&, auto& o) { ASSERT_EQ(symlink(o.path().c_str(), s.host("f").c_str()), 0); },
         [&](auto& s, auto&, auto&) {
             EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(s.host("f"))));
         }},
    };
    appState.includeSubdirectories = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appState.keepInTrash = c.keepInTrash;
        TempDir source, target, outside;
        outside.writeFile("named", "the file a link names");
        // Both sides hold "other", so neither is listed empty and no warning comes before the
        // command.
        source.writeFile("other", "keeps the target from being empty");
        target.writeFile("other", "keeps the target from being empty");
        c.prepare(source, target, outside);
        compare(source.platform(), target.platform());
        PRECORDCORE first = cnrNextRecord(appState.hwndContainer, nullptr);
        const std::string firstName = desktop::cellText(appState.hwndContainer, 0, 0);
        // The first row must be f, read from cell 0 or, when that cell is empty, from cell 5.
        ASSERT_EQ(firstName.empty() ? desktop::cellText(appState.hwndContainer, 0, 5) : firstName, "f");
        WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, first, MPFROM2SHORT(TRUE, CRA_SELECTED));
        const size_t boxesBefore = desktop::messageBoxes().size();
        giveCommand(c.command, [&](HWND dialog) {
            pressButton1(dialog, "Pause");
            EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
        });
        ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
        // A link row is acted on without any question. A box, if any, is shown in the failure
        // text.
        EXPECT_EQ(desktop::messageBoxes().size(), boxesBefore)
            << (desktop::messageBoxes().empty() ? "" : desktop::messageBoxes().back().text);
        EXPECT_EQ(appState.processedCount, 1u);
        EXPECT_EQ(readFile(outside.host("named")), "the file a link names") << "the file a link names is never touched";
        // Nothing was created in outside: it still holds only the file the links name.
        EXPECT_EQ(entriesOf(outside.path()), std::vector<std::string>{"named"});
        c.check(source, target, outside);
    }
}

}  // namespace
