#include "engine/CompareRun.h"
#include "engine/PairList.h"
#include "operations/OperationBatch.h"
#include "operations/OperationWorker.h"
#include "operations/ProgressDialog.h"
#include "operations/SelectionRules.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "view/ContainerOperations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr ULONGLONG GiB = 1ull << 30;

// The arm positions the dialog gives its slider, in order.
std::vector<ULONG> armPositions;
PFNWP sliderProc = nullptr;

MRESULT recordingSliderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == SLM_SETSLIDERINFO && SHORT1FROMMP(mp1) == SMA_SLIDERARMPOSITION) armPositions.push_back(LONGFROMMP(mp2));
    return sliderProc(hwnd, msg, mp1, mp2);
}

struct FileState {
    std::string content;
    mode_t mode;
    bool operator==(const FileState&) const = default;
};

// Every file of a directory with its bytes and mode.
std::map<std::string, FileState> snapshot(const TempDir& dir)
{
    std::map<std::string, FileState> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        files[name] = {readFile(dir.host(name)), modeOf(dir.host(name))};
    }
    return files;
}

bool writable(const std::string& host) { return (modeOf(host) & S_IWUSR) != 0; }

class ProgressDialog : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        armPositions.clear();
        sliderProc = nullptr;
    }

    void TearDown() override
    {
        EXPECT_TRUE(desktop::pumpUntil([] { return !operationRunning(); })) << "a worker was left running";
        MainWindowTest::TearDown();
    }

    // Lists the two directories and selects every row.
    void compareAndSelectAll(const TempDir& source, const TempDir& target)
    {
        compare(source.platform(), target.platform());
        for (PRECORDCORE r = cnrNextRecord(appState.hwndContainer, nullptr); r; r = cnrNextRecord(appState.hwndContainer, r))
            WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));
    }

    // Gathers the batch for `command` from the selected rows and runs the
    // dialog over it with `respond` inside; the dialog's result.
    static ULONG runDialog(USHORT command, std::function<void(HWND)> respond)
    {
        appState.currentCommand = command;
        EXPECT_GT(gatherBatch(appState.hwndContainer), 0u);
        bool responded = false;
        desktop::onDialog(DLG_PROGRESS, [&](HWND dialog) {
            responded = true;
            respond(dialog);
            closeIfOpen(dialog);
        });
        ULONG result = WinDlgBox(HWND_DESKTOP, appState.hwndClient, progressDlgProc, 0, DLG_PROGRESS, nullptr);
        EXPECT_TRUE(responded);
        return result;
    }

    // The command as the user gives it to the main window.
    static void giveCommand(USHORT command, std::function<void(HWND)> respond)
    {
        desktop::onDialog(DLG_PROGRESS, [respond](HWND dialog) {
            respond(dialog);
            closeIfOpen(dialog);
        });
        WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(command), nullptr);
    }

    // A test that failed half-way still leaves no dialog open.
    static void closeIfOpen(HWND dialog)
    {
        if (!open(dialog)) return;
        ADD_FAILURE() << "the dialog was still open";
        desktop::click(WinWindowFromID(dialog, DID_CANCEL));
        desktop::pumpUntil([dialog] { return !open(dialog); });
    }

    static bool open(HWND dialog) { return WinIsWindowVisible(dialog); }

    static std::string text(HWND window)
    {
        char buffer[341] = "";
        WinQueryWindowText(window, sizeof buffer, buffer);
        return buffer;
    }
    static std::string itemText(HWND dialog, ULONG id) { return text(WinWindowFromID(dialog, id)); }

    static std::vector<std::string> listed(HWND dialog)
    {
        std::vector<std::string> items;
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
        return LONGFROMMR(WinSendDlgItemMsg(dialog, ID_PROGRESS_SLIDER, SLM_QUERYSLIDERINFO,
                                            MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr));
    }

    static void recordSlider(HWND dialog)
    {
        sliderProc = WinSubclassWindow(WinWindowFromID(dialog, ID_PROGRESS_SLIDER), recordingSliderProc);
    }

    static bool posted(HEV hev) { return DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN) == NO_ERROR; }

    // Presses button 1 and waits until the dialog has taken the press.
    static void pressButton1(HWND dialog, const std::string& textAfter)
    {
        desktop::click(WinWindowFromID(dialog, DID_OK));
        EXPECT_TRUE(desktop::pumpUntil([&] { return itemText(dialog, DID_OK) == textAfter; })) << textAfter;
    }

    // The same command button 1 gives, handled at once: used where the
    // press must come before something else the loop would do first.
    static void pressButton1Now(HWND dialog)
    {
        WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    }

    static void post(HWND dialog, ULONG msg, const void* name, ULONGLONG size)
    {
        WinPostMsg(dialog, msg, MPFROMP(name), reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(size)));
    }

    static void makeFile(const TempDir& dir, const std::string& name, ULONGLONG size)
    {
        dir.writeFile(name, "");
        // Sparse: a size of gigabytes costs nothing.
        ASSERT_EQ(truncate(dir.host(name).c_str(), static_cast<off_t>(size)), 0);
    }
};

TEST_F(ProgressDialog, NamesTheCommandItsDirectoriesAndTheBatch)
{
    TempDir source, target;
    source.writeFile("b", "bb");
    source.writeFile("a", "a");
    target.writeFile("a", "aaa");
    target.writeFile("c", "c");
    compareAndSelectAll(source, target);
    std::strcpy(appState.sourceDir, "C:\\A");
    std::strcpy(appState.targetDir, "D:\\B");

    const std::vector<std::string> sourceBatch{"a", "b"}, targetBatch{"a", "c"};
    struct Case {
        USHORT command;
        std::string title, line1, line2, line3, line4;
        ULONG rescan, moveByCopy;
        std::vector<std::string> list;
    };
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
            EXPECT_TRUE(posted(appState.hevFinished)) << "no worker runs yet";
            EXPECT_FALSE(posted(appState.hevResume));
            desktop::click(WinWindowFromID(dialog, DID_CANCEL));
            EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
        });
        EXPECT_EQ(result, 0u) << c.title;
    }
}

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
    source.writeFile("b", std::string(750, 'b'), 0444);
    target.writeFile("a", std::string(10, 'A'));
    target.writeFile("c", std::string(20, 'c'));
    compareAndSelectAll(source, target);
    const auto sourceBefore = snapshot(source), targetBefore = snapshot(target);

    const USHORT commands[] = {CMD_COPY_TO_TARGET, CMD_COPY_TO_SOURCE, CMD_SOURCE_MOVE,     CMD_TARGET_MOVE,
                               CMD_SOURCE_DELETE,  CMD_TARGET_DELETE,  CMD_SOURCE_PROTECT,  CMD_TARGET_PROTECT,
                               CMD_SOURCE_UNPROTECT, CMD_TARGET_UNPROTECT};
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
    struct Case {
        const char* what;
        std::vector<ULONGLONG> sizes;
        std::vector<ULONG> positions;
    };
    const Case cases[] = {
        {"250 and 750 bytes", {250, 750}, {25, 100}},
        {"two files of 100 million bytes", {100'000'000, 100'000'000}, {50, 100}},
        {"5 GiB and 5 GiB", {5 * GiB, 5 * GiB}, {50, 100}},
        {"4 GiB and 12 GiB", {4 * GiB, 12 * GiB}, {25, 100}},
        {"three of 1 byte", {1, 1, 1}, {33, 66, 100}},
        {"empty files only", {0, 0}, {}},
    };
    for (const Case& c : cases) {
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
                    for (const FileEntry* e = appState.batch.next; e; e = e->next) {
                        post(dialog, UM_PROGRESS_FILE, e->find.achName, e->fileSize);
                        desktop::pumpPending();
                        EXPECT_EQ(itemText(dialog, ID_PROGRESS_FILE), e->find.achName);
                        post(dialog, UM_PROGRESS_FILE, nullptr, e->fileSize);
                        desktop::pumpPending();
                        shown.push_back(sliderAt(dialog));
                    }
                    lastLine = itemText(dialog, ID_PROGRESS_FILE);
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
        EXPECT_TRUE(posted(appState.hevResume)) << "running again";
        DosExitCritSec();
        if (open(dialog)) desktop::click(WinWindowFromID(dialog, DID_CANCEL));
        EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"OK", "Pause", "Resume", "Pause"}));
}

// With the worker: the run is paused while the worker's question about a
// file that cannot be protected is open, so that it stops after that file.
TEST_F(ProgressDialog, APausedRunWaitsForResumeOrCancel)
{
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
        for (const std::string& name : c.files) source.writeFile(name, std::string(100, 'x'), name == c.failing ? 0444 : 0644);
        compareAndSelectAll(source, target);
        armPositions.clear();
        const size_t boxesBefore = desktop::messageBoxes().size();
        desktop::answerOnScreen(MBID_YES);
        std::vector<std::string> texts;
        bool asked = false;
        ULONG result = runDialog(CMD_SOURCE_PROTECT, [&](HWND dialog) {
            recordSlider(dialog);
            desktop::whenMessageBoxShown([&] {
                asked = true;
                pressButton1Now(dialog);
                texts.push_back(itemText(dialog, DID_OK));
            });
            texts.push_back(itemText(dialog, DID_OK));
            // At once: the question may come up in the very next turn of the loop.
            pressButton1Now(dialog);
            texts.push_back(itemText(dialog, DID_OK));
            ASSERT_TRUE(desktop::pumpUntil([&] { return asked && armPositions == c.positionsWhilePaused; }));
            desktop::pumpPending();
            // The worker waits after the failing file: nothing after it is touched, the dialog stays.
            EXPECT_TRUE(open(dialog));
            EXPECT_EQ(itemText(dialog, DID_OK), "Resume");
            EXPECT_EQ(itemText(dialog, ID_PROGRESS_FILE), c.failing);
            EXPECT_TRUE(operationRunning());
            for (const std::string& name : c.files) {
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
        std::vector<std::string> expectedTexts{"OK", "Pause", "Resume"};
        if (c.resume) expectedTexts.push_back("Pause");
        EXPECT_EQ(texts, expectedTexts);
        EXPECT_TRUE(desktop::pumpUntil([] { return !operationRunning(); }));
        // One question, for the failing file: no file was handled twice. Then
        // the box that names it as skipped.
        const auto boxes = desktop::messageBoxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 2);
        EXPECT_NE(boxes[boxesBefore].text.find(source.platform(c.failing)), std::string::npos) << boxes[boxesBefore].text;
        EXPECT_EQ(boxes.back().text.rfind("1 file couldn't be protected and was skipped:\n" + c.failing + ": ", 0), 0u)
            << boxes.back().text;
        for (const std::string& name : c.files) {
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
        EXPECT_EQ(compareRunActive(), c.rescan);
        ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
        EXPECT_EQ(armPositions, (std::vector<ULONG>{25, 100}));
        EXPECT_EQ(appState.processedCount, 2u);
        if (c.command == CMD_COPY_TO_TARGET) {
            EXPECT_EQ(readFile(target.host("a")), std::string(250, 'a'));
            EXPECT_EQ(readFile(target.host("b")), std::string(750, 'b'));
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
    setLocalMtime(source.host("README"), 2023, 5, 1, 8, 0, 0);
    setLocalMtime(source.host("readme"), 2020, 5, 1, 8, 0, 0);
    setLocalMtime(target.host("readme"), 2022, 5, 1, 8, 0, 0);
    compare(source.platform(), target.platform());
    for (USHORT rule : {SELECT_SOURCE_NEWER, SELECT_SOURCE_ONLY}) {
        appState.selectRule = rule;
        applySelectRule(appState.hwndContainer);
    }
    giveCommand(CMD_COPY_TO_TARGET, [&](HWND dialog) {
        pressButton1(dialog, "Pause");
        EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
    });
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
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
        {"copy onto an edited target", CMD_COPY_TO_TARGET, true, true, "Couldn't copy $S to $T. Continue with remaining files ?"},
        {"copy onto a target made since", CMD_COPY_TO_TARGET, true, false, "Couldn't copy $S to $T. Continue with remaining files ?"},
        {"move of an edited source", CMD_SOURCE_MOVE, false, false, "Couldn't move $S to $T. Continue with remaining files ?"},
        {"move onto an edited target", CMD_TARGET_MOVE, false, true, "Couldn't move $T to $S. Continue with remaining files ?"},
        {"delete of an edited file", CMD_SOURCE_DELETE, false, false, "Couldn't delete $S. Continue with remaining files ?"},
        {"protect of an edited file", CMD_TARGET_PROTECT, true, true, "Couldn't protect $T. Continue with remaining files ?"},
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
        compareAndSelectAll(source, target);
        const TempDir& changedDir = c.inTarget ? target : source;
        changedDir.writeFile("a", "edited since");
        const std::string changedPath = changedDir.platform("a");
        desktop::answerNextMessageBox(MBID_NO);
        const size_t boxesBefore = desktop::messageBoxes().size();
        giveCommand(c.command, [&](HWND dialog) {
            pressButton1(dialog, "Pause");
            EXPECT_TRUE(desktop::pumpUntil([dialog] { return !open(dialog); }));
        });
        ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
        EXPECT_EQ(appState.processedCount, 0u);
        EXPECT_EQ(readFile(changedDir.host("a")), "edited since");
        std::string question = c.question;
        if (question.find("$S") != std::string::npos) question.replace(question.find("$S"), 2, source.platform("a"));
        if (question.find("$T") != std::string::npos) question.replace(question.find("$T"), 2, target.platform("a"));
        const auto boxes = desktop::messageBoxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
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
            source.writeFile(name, std::string("new ") + name, fails && c.command == CMD_SOURCE_PROTECT ? 0444 : 0644);
            target.writeFile(name, std::string("old ") + name, fails && c.command == CMD_COPY_TO_TARGET ? 0444 : 0644);
            setLocalMtime(target.host(name), 2001, 1, 1, 12, 0, 0);
        }
        compareAndSelectAll(source, target);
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
        for (PRECORDCORE r = cnrNextSelected(appState.hwndContainer, nullptr); r;
             r = cnrNextSelected(appState.hwndContainer, r))
            selected.push_back(reinterpret_cast<const PairRecord*>(r)->sourceName);
        EXPECT_EQ(selected, c.selectedAfter);
        if (cancel) {
            EXPECT_EQ(desktop::messageBoxes().size(), 1u) << "one question, ended by the Cancel";
            for (const char* name : {"b", "c", "d"}) EXPECT_EQ(readFile(target.host(name)), std::string("old ") + name);
        }
    }
}

}  // namespace
