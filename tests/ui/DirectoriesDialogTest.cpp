/*
 * Tests of the directories dialog as the main window drives it. Each test prepares temporary
 * directories and appState fields, then sends CMD_DIRECTORIES to the client window. It acts on the
 * dialog's controls inside a callback that runs once the dialog appears, and afterwards checks
 * appState, the user profile and the main window's status items. The fixture helpers fix the order
 * of steps: the callback is registered before the command is sent, and a run started by OK must be
 * waited for before any status text is read. The last test checks parentPath alone, on plain
 * strings.
 */
#include "engine/CompareRun.h"
#include "platform/PlatformDrives.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "ui/DirectoriesDialog.h"

#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Returns a list box's items in display order: LM_QUERYITEMCOUNT gives the count, and each text is
// read by index into a 261-byte buffer, so an item of up to 260 characters fits with its
// terminator.
std::vector<std::string> itemsOf(HWND list)
{
    std::vector<std::string> items;
    int count = SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (int i = 0; i < count; ++i) {
        // Starting the buffer empty means an index whose text query writes nothing yields ""
        // rather than leftover bytes.
        char text[261] = "";
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), text);
        items.push_back(text);
    }
    return items;
}

// Linear search by exact string equality; true on the first match, false for an empty list.
bool contains(const std::vector<std::string>& items, const std::string& item)
{
    for (const std::string& i : items)
        if (i == item) return true;
    return false;
}

// Fixture for the dialog tests: openDialog runs one opening with a caller's callback, and the
// static helpers read and work the dialog's controls by ID.
class DirectoriesDialog : public MainWindowTest {
protected:
    // Opens the dialog as the main window does and runs `respond` in it.
    void openDialog(std::function<void(HWND)> respond)
    {
        // The lambda captures `opened` and `respond` by reference, so it is only valid while
        // openDialog runs; the count lets the assertion below prove the dialog was shown exactly
        // once during the send.
        int opened = 0;
        desktop::onDialog(DLG_DIRECTORIES, [&](HWND dialog) {
            ++opened;
            // Pending messages are handled before `respond` looks at the dialog, so anything still
            // queued from the opening is done before lists, focus and selection are read.
            desktop::pumpPending();
            respond(dialog);
        });
        // The command goes to the client window the same way the main window's own menu choice
        // would.
        WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_DIRECTORIES), nullptr);
        // A fatal assertion in a void helper only leaves openDialog; the calling test goes on, so
        // its later checks still run and report.
        ASSERT_EQ(opened, 1) << "the dialog opened";
    }

    // Returns 0 when the dialog has no control with that ID; the version-control test asserts on
    // exactly that.
    static HWND item(HWND dialog, ULONG id) { return WinWindowFromID(dialog, id); }
    static std::string text(HWND dialog, ULONG id)
    {
        // A 300-byte buffer, larger than any path these tests build (the longest is 258
        // characters).
        char buffer[300] = "";
        WinQueryDlgItemText(dialog, id, sizeof buffer, buffer);
        return buffer;
    }
    static bool checked(HWND dialog, ULONG id)
    {
        // BM_QUERYCHECK returns the check state in the low short; any nonzero value counts as
        // checked.
        return SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
    }
    // Chooses an item by its text, as a double click does.
    static void choose(HWND dialog, ULONG list, const std::string& name)
    {
        // Only the first item with that exact text is double-clicked. If none matches, a non-fatal
        // failure is recorded and the dialog is left as it was.
        std::vector<std::string> items = itemsOf(item(dialog, list));
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] == name) {
                desktop::doubleClickItem(item(dialog, list), static_cast<int>(i));
                return;
            }
        }
        ADD_FAILURE() << name << " is not in the list";
    }

    void startIn(const TempDir& dir)
    {
        // DosSetDefaultDisk numbers drives from 1 for A, so 3 makes C the current drive before the
        // current directory is set on it.
        ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
        ASSERT_EQ(DosSetCurrentDir(dir.platform().c_str()), NO_ERROR);
    }

    void waitForRun()
    {
        // Fatal if the run never ends within pumpUntil's limit; pumpPending afterwards lets
        // messages posted at the run's end reach the status items before tests read them.
        ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
        desktop::pumpPending();
    }
};

TEST_F(DirectoriesDialog, OpensOnTheCurrentDirectoryAfterAStartWithoutDirectories)
{
    // Two directories made out of order, one hidden directory and one plain file: the lists must
    // show only ".." and the visible directories, sorted.
    TempDir started;
    started.makeDir("beta");
    started.makeDir("alpha");
    started.makeDir(".hidden");
    started.writeFile("file", "not a directory");
    startIn(started);
    const std::string here = started.platform();
    openDialog([&](HWND dialog) {
        EXPECT_EQ(text(dialog, ID_SOURCE_PATH), here);
        EXPECT_EQ(text(dialog, ID_TARGET_PATH), here);
        for (ULONG list : {ID_SOURCE_DIRECTORIES, ID_TARGET_DIRECTORIES})
            EXPECT_EQ(itemsOf(item(dialog, list)), (std::vector<std::string>{"..", "alpha", "beta"}));
        // Only drive C is offered, because this test maps no other drive.
        EXPECT_EQ(itemsOf(item(dialog, ID_SOURCE_DRIVES)), std::vector<std::string>{"C"});
        EXPECT_EQ(text(dialog, ID_FILE_MASK), "*");
        // EM_QUERYSEL packs the selection's start and end into two shorts; 0 and 1 mean the whole
        // one-character mask "*" is selected, ready to be typed over.
        MRESULT selection = WinSendDlgItemMsg(dialog, ID_FILE_MASK, EM_QUERYSEL, nullptr, nullptr);
        EXPECT_EQ(SHORT1FROMMR(selection), 0);
        EXPECT_EQ(SHORT2FROMMR(selection), 1);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(dialog, ID_FILE_MASK));
        EXPECT_TRUE(checked(dialog, SCREEN_ALL));
        EXPECT_FALSE(checked(dialog, SCREEN_MISMATCHES));
        EXPECT_FALSE(checked(dialog, ID_COMPARE_BY_SIZE));
        EXPECT_FALSE(checked(dialog, ID_INCLUDE_SUBDIRECTORIES));
        EXPECT_FALSE(checked(dialog, ID_SHOW_HIDDEN_FILES));
        desktop::click(item(dialog, DID_CANCEL));
    });
    // The directories were taken at the opening and stay after Cancel; no run started.
    EXPECT_EQ(std::string(appState.sourceDir), here);
    EXPECT_EQ(std::string(appState.targetDir), here);
    EXPECT_FALSE(compareRunActive());
}

TEST_F(DirectoriesDialog, BrowsesDrivesAndDirectories)
{
    // `other` becomes drive D below; its ".hid" directory must never be listed on any step.
    TempDir started, other;
    started.makeDir("A");
    started.makeDir("A/B");
    started.makeDir("my dir");
    other.makeDir("sub");
    other.makeDir(".hid");
    ASSERT_EQ(platformMapDrive('D', other.path().c_str()), NO_ERROR);
    const std::string w = started.platform();
    std::strcpy(appState.sourceDir, (w + "\\A\\B").c_str());
    std::strcpy(appState.targetDir, w.c_str());

    struct Step {
        ULONG list;
        const char* item;
        std::string path;   // the source path after the step
        bool parentListed;  // ".." in the list
    };
    // Traced in order: from w\A\B, ".." goes to w\A and "B" back; drive C goes to the root C:\,
    // which has no ".."; "tmp" goes one level down; drive D goes to D:\; "sub" goes down; and ".."
    // from D:\sub returns to D:\, where ".." is gone again.
    const Step steps[] = {
        {ID_SOURCE_DIRECTORIES, "..", w + "\\A", true},
        {ID_SOURCE_DIRECTORIES, "B", w + "\\A\\B", true},
        {ID_SOURCE_DRIVES, "C", "C:\\", false},
        {ID_SOURCE_DIRECTORIES, "tmp", "C:\\tmp", true},
        {ID_SOURCE_DRIVES, "D", "D:\\", false},
        {ID_SOURCE_DIRECTORIES, "sub", "D:\\sub", true},
        {ID_SOURCE_DIRECTORIES, "..", "D:\\", false},
    };
    openDialog([&](HWND dialog) {
        EXPECT_EQ(itemsOf(item(dialog, ID_SOURCE_DRIVES)), (std::vector<std::string>{"C", "D"}));
        for (const Step& step : steps) {
            choose(dialog, step.list, step.item);
            EXPECT_EQ(text(dialog, ID_SOURCE_PATH), step.path) << step.item;
            std::vector<std::string> listed = itemsOf(item(dialog, ID_SOURCE_DIRECTORIES));
            // The parent entry is listed exactly when the path is below a drive root.
            EXPECT_EQ(contains(listed, ".."), step.parentListed) << step.path;
            EXPECT_FALSE(contains(listed, ".hid")) << step.path;
        }
        // The target side browses on its own: into a name with a blank.
        choose(dialog, ID_TARGET_DIRECTORIES, "my dir");
        EXPECT_EQ(text(dialog, ID_TARGET_PATH), w + "\\my dir");
        EXPECT_EQ(text(dialog, ID_SOURCE_PATH), "D:\\");
        desktop::click(item(dialog, DID_CANCEL));
    });
    // Cancel after browsing leaves everything as it was.
    EXPECT_EQ(std::string(appState.sourceDir), w + "\\A\\B");
    EXPECT_EQ(std::string(appState.targetDir), w);
    // The mask, never edited in this test, is still "*".
    EXPECT_STREQ(appState.fileMask, "*");
    EXPECT_FALSE(compareRunActive());

    // The next opening starts again from them.
    openDialog([&](HWND dialog) {
        EXPECT_EQ(text(dialog, ID_SOURCE_PATH), w + "\\A\\B");
        EXPECT_EQ(text(dialog, ID_TARGET_PATH), w);
        desktop::click(item(dialog, DID_CANCEL));
    });
}

// A directory that is gone or cannot be listed still offers the way up.
TEST_F(DirectoriesDialog, ParentIsOfferedWhereTheDirectoryCannotBeListed)
{
    // The directory is stored first and then removed, so the dialog opens on a source path that no
    // longer exists.
    TempDir started;
    started.makeDir("gone");
    const std::string w = started.platform();
    std::strcpy(appState.sourceDir, (w + "\\gone").c_str());
    std::strcpy(appState.targetDir, w.c_str());
    ASSERT_EQ(rmdir(started.host("gone").c_str()), 0);
    openDialog([&](HWND dialog) {
        // Even with nothing to list, ".." is the single item, and choosing it reaches w.
        EXPECT_EQ(itemsOf(item(dialog, ID_SOURCE_DIRECTORIES)), std::vector<std::string>{".."});
        choose(dialog, ID_SOURCE_DIRECTORIES, "..");
        EXPECT_EQ(text(dialog, ID_SOURCE_PATH), w);
        desktop::click(item(dialog, DID_CANCEL));
    });
}

// src and dst each hold one different .c file, so a run over them counts one file on the source
// side and two differences.
TEST_F(DirectoriesDialog, OkStoresEveryFieldAndStartsOneComparison)
{
    TempDir started;
    started.makeDir("src");
    started.makeDir("dst");
    started.writeFile("src/a.c", "a");
    started.writeFile("dst/b.c", "b");
    std::strcpy(appState.sourceDir, started.platform().c_str());
    std::strcpy(appState.targetDir, started.platform().c_str());
    openDialog([&](HWND dialog) {
        choose(dialog, ID_SOURCE_DIRECTORIES, "src");
        choose(dialog, ID_TARGET_DIRECTORIES, "dst");
        WinSetDlgItemText(dialog, ID_FILE_MASK, "*.c");
        desktop::click(item(dialog, SCREEN_MISMATCHES));
        desktop::click(item(dialog, ID_COMPARE_BY_SIZE));
        // A run asked for while the dialog is open waits for it.
        requestCompareRun();
        EXPECT_FALSE(compareRunActive());
        desktop::click(item(dialog, DID_OK));
    });
    // OK stores the source and target paths reached by browsing, the typed mask, the chosen screen
    // mode and the size box.
    EXPECT_EQ(std::string(appState.sourceDir), started.platform("src"));
    EXPECT_EQ(std::string(appState.targetDir), started.platform("dst"));
    EXPECT_STREQ(appState.fileMask, "*.c");
    EXPECT_EQ(appState.screenMode, SCREEN_MISMATCHES);
    EXPECT_EQ(appState.compareBySize, 1u);
    EXPECT_TRUE(compareRunActive());
    waitForRun();
    // One run for the dialog and the request it held: no second one follows.
    EXPECT_FALSE(compareRunActive());
    // The source summary gives the path, then the file count and byte count of src (a.c, one
    // byte).
    EXPECT_EQ(itemText(ID_SOURCE_SUMMARY), started.platform("src") + "\n1 files\n1 bytes");
    // The status gives the mask, then the screen mode's name, then the difference count: a.c and
    // b.c each exist on one side only.
    EXPECT_EQ(itemText(ID_STATUS_TEXT), "*.c\nAll mismatches\n2 differences");
}

// Whole trees and hidden files: both off at the start; OK stores the boxes
// as they stand, in the profile too for the next start, and the next
// opening shows them so; Cancel keeps what was and writes nothing.
// The status text names what is on after its count, and stays as it was
// with both off.
TEST_F(DirectoriesDialog, TheTreeChoicesAreKeptAcrossOpeningsAndNamedInTheStatus)
{
    // Traced: 0 clicks both boxes and cancels, so nothing changes; 1 turns subdirectories on; 2
    // adds hidden files; 3 turns subdirectories off; 4 cancels again; 5 turns hidden files off,
    // leaving both off.
    TempDir started;
    started.writeFile("a", "a");
    std::strcpy(appState.sourceDir, started.platform().c_str());
    std::strcpy(appState.targetDir, started.platform().c_str());
    struct Step {
        bool clickSubdirectories, clickHidden;
        ULONG button;
        bool subdirectories, hidden;  // stored afterwards
        std::string status;           // the status text after the mask, after OK
    };
    const Step steps[] = {
        {true, true, DID_CANCEL, false, false, ""},
        {true, false, DID_OK, true, false, " (subdirectories)\nAll files\n0 differences"},
        {false, true, DID_OK, true, true, " (subdirectories, hidden files)\nAll files\n0 differences"},
        {true, false, DID_OK, false, true, " (hidden files)\nAll files\n0 differences"},
        {true, true, DID_CANCEL, false, true, ""},
        {false, true, DID_OK, false, false, "\nAll files\n0 differences"},
    };
    // The shown flags are what the next opening must show; the stored flags say whether each
    // profile key has been written, since an unwritten key reads back as "none".
    bool shownSubdirectories = false, shownHidden = false, storedSubdirectories = false, storedHidden = false;
    int round = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(round++);
        openDialog([&](HWND dialog) {
            EXPECT_EQ(checked(dialog, ID_INCLUDE_SUBDIRECTORIES), shownSubdirectories);
            EXPECT_EQ(checked(dialog, ID_SHOW_HIDDEN_FILES), shownHidden);
            if (step.clickSubdirectories) desktop::click(item(dialog, ID_INCLUDE_SUBDIRECTORIES));
            if (step.clickHidden) desktop::click(item(dialog, ID_SHOW_HIDDEN_FILES));
            desktop::click(item(dialog, step.button));
        });
        EXPECT_EQ(appState.includeSubdirectories, step.subdirectories ? 1u : 0u);
        EXPECT_EQ(appState.showHiddenFiles, step.hidden ? 1u : 0u);
        EXPECT_EQ(appState.compareBySize, 0u) << "a box of its own";
        shownSubdirectories = step.subdirectories;
        shownHidden = step.hidden;
        // A choice is kept once the user has changed it and pressed OK.
        storedSubdirectories = storedSubdirectories || (step.button == DID_OK && step.clickSubdirectories);
        storedHidden = storedHidden || (step.button == DID_OK && step.clickHidden);
        // 16-byte buffers hold "1", "0" or the "none" default that PrfQueryProfileString returns
        // when the key is absent.
        char subdirectories[16], hidden[16];
        PrfQueryProfileString(HINI_USERPROFILE, "Tandrel", "IncludeSubdirectories", "none", subdirectories, 16);
        PrfQueryProfileString(HINI_USERPROFILE, "Tandrel", "ShowHiddenFiles", "none", hidden, 16);
        // The expected profile value is "none" until the key is written, and after that the
        // current choice as "1" or "0".
        EXPECT_STREQ(subdirectories, !storedSubdirectories ? "none" : step.subdirectories ? "1" : "0");
        EXPECT_STREQ(hidden, !storedHidden ? "none" : step.hidden ? "1" : "0");
        if (step.button == DID_OK) {
            waitForRun();
            // On OK, the status text starts with the mask "*"; a choice that is on adds its name
            // in brackets after it, and with both off nothing is added.
            EXPECT_EQ(itemText(ID_STATUS_TEXT), "*" + step.status);
        }
    }
}

// A choice -r or -a made for the run is not kept by an OK that left it as
// it was (only the mask changed, say); changed here, it is kept.
TEST_F(DirectoriesDialog, ACommandLineChoiceIsKeptOnlyOnceChangedHere)
{
    TempDir started;
    std::strcpy(appState.sourceDir, started.platform().c_str());
    std::strcpy(appState.targetDir, started.platform().c_str());
    appState.includeSubdirectories = 1;  // as -r
    appState.showHiddenFiles = 1;        // as -a
    // Reads a key from the same profile application name; "none" means the key was never written.
    auto stored = [](const char* key) {
        char value[16];
        PrfQueryProfileString(HINI_USERPROFILE, "Tandrel", key, "none", value, sizeof value);
        return std::string(value);
    };
    // An OK that leaves both boxes as -r and -a set them writes neither key.
    openDialog([&](HWND dialog) { desktop::click(item(dialog, DID_OK)); });
    waitForRun();
    EXPECT_EQ(stored("IncludeSubdirectories"), "none");
    EXPECT_EQ(stored("ShowHiddenFiles"), "none");
    // Turning hidden files off here writes "0" for that key only; the subdirectories key stays
    // unwritten.
    openDialog([&](HWND dialog) {
        desktop::click(item(dialog, ID_SHOW_HIDDEN_FILES));
        desktop::click(item(dialog, DID_OK));
    });
    waitForRun();
    EXPECT_EQ(stored("IncludeSubdirectories"), "none");
    EXPECT_EQ(stored("ShowHiddenFiles"), "0");
}

// The version-control directories: skipped from the start, the box offered
// while subdirectories are (a click on it meanwhile does nothing), its check
// kept across openings; the status counts what it left out of a tree.
TEST_F(DirectoriesDialog, TheVersionControlBoxIsOnAtFirstOfferedInTreesAndKept)
{
    // The CVS directory, with one file in it, is what the version-control box leaves out of a
    // tree.
    TempDir started;
    started.writeFile("a", "a");
    started.makeDir("CVS");
    started.writeFile("CVS/Entries", "");
    std::strcpy(appState.sourceDir, started.platform().c_str());
    std::strcpy(appState.targetDir, started.platform().c_str());
    struct Step {
        bool clickSkipFirst, clickSubdirectories, clickSkip;
        ULONG button;
        bool shownChecked, shownEnabled, enabledAfter;  // the box as it opens, and after the clicks
        ULONG skip;           // stored afterwards
        std::string status;   // the status text after the mask, after OK
    };
    // Traced: 0, box checked but disabled, its click ignored; subdirectories on enables it, and OK
    // skips. 1, unchecking stops skipping. 2, subdirectories off disables it, so its click is
    // ignored and Cancel keeps 0. 3, with subdirectories on, checking skips again. 4,
    // subdirectories off keeps the check, and the status reports the subdirectory as not compared.
    const Step steps[] = {
        {true, true, false, DID_OK, true, false, true, 1, " (subdirectories)\nAll files\n0 differences, 2 excluded"},
        {false, false, true, DID_OK, true, true, true, 0, " (subdirectories)\nAll files\n0 differences"},
        {false, true, true, DID_CANCEL, false, true, false, 0, ""},
        {false, false, true, DID_OK, false, true, true, 1, " (subdirectories)\nAll files\n0 differences, 2 excluded"},
        {false, true, false, DID_OK, true, true, false, 1, "; 1 subdir not compared\nAll files\n0 differences"},
    };
    int round = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(round++);
        openDialog([&](HWND dialog) {
            HWND box = item(dialog, ID_SKIP_VERSION_CONTROL);
            ASSERT_NE(box, 0u);
            EXPECT_EQ(textOf(box), "Skip ~version-control directories");
            EXPECT_EQ(checked(dialog, ID_SKIP_VERSION_CONTROL), step.shownChecked);
            EXPECT_EQ(WinIsWindowEnabled(box) != FALSE, step.shownEnabled);
            if (step.clickSkipFirst) desktop::click(box);
            // The check must be unchanged after the first click; in rounds that skip that click
            // this holds by itself.
            EXPECT_EQ(checked(dialog, ID_SKIP_VERSION_CONTROL), step.shownChecked) << "a disabled box";
            if (step.clickSubdirectories) desktop::click(item(dialog, ID_INCLUDE_SUBDIRECTORIES));
            if (step.clickSkip) desktop::click(box);
            // The box is enabled exactly when the subdirectories box is checked after its click.
            EXPECT_EQ(WinIsWindowEnabled(box) != FALSE, step.enabledAfter);
            desktop::click(item(dialog, step.button));
        });
        EXPECT_EQ(appState.skipVersionControl, step.skip);
        if (step.button == DID_OK) {
            waitForRun();
            EXPECT_EQ(itemText(ID_STATUS_TEXT), "*" + step.status);
        }
    }
}

TEST_F(DirectoriesDialog, AnEmptyMaskIsAcceptedAsItStands)
{
    TempDir started;
    started.writeFile("a", "a");
    std::strcpy(appState.sourceDir, started.platform().c_str());
    std::strcpy(appState.targetDir, started.platform().c_str());
    openDialog([&](HWND dialog) {
        WinSetDlgItemText(dialog, ID_FILE_MASK, "");
        desktop::click(item(dialog, DID_OK));
    });
    // An empty mask is stored as empty rather than replaced by a default.
    EXPECT_STREQ(appState.fileMask, "");
    waitForRun();
    // With an empty mask, the status text begins directly with the line break before the screen
    // mode.
    EXPECT_EQ(itemText(ID_STATUS_TEXT), "\nAll files\n0 differences");
}

TEST_F(DirectoriesDialog, ADirectoryIsEnteredOnlyWhenANameWithinItFitsAPath)
{
    TempDir started;
    const std::string w = started.platform();
    // From a directory of 240 characters, into ones of 258 (room for "\" and
    // a name) and of 259 (none).
    std::string base(240 - w.size() - 1, 'd');
    std::string fits(258 - 240 - 1, 'f');
    std::string tooLong(259 - 240 - 1, 't');
    started.makeDir(base);
    started.makeDir(base + "/" + fits);
    started.makeDir(base + "/" + fits + "/x");
    started.makeDir(base + "/" + tooLong);
    std::strcpy(appState.sourceDir, (w + "\\" + base).c_str());
    std::strcpy(appState.targetDir, w.c_str());
    openDialog([&](HWND dialog) {
        // The 259-character directory is refused: the path stays, one warning alarm sounds, and
        // the name stays listed.
        choose(dialog, ID_SOURCE_DIRECTORIES, tooLong);
        EXPECT_EQ(text(dialog, ID_SOURCE_PATH), w + "\\" + base);
        EXPECT_EQ(desktop::alarms(), std::vector<ULONG>{WA_WARNING});
        EXPECT_TRUE(contains(itemsOf(item(dialog, ID_SOURCE_DIRECTORIES)), tooLong));

        choose(dialog, ID_SOURCE_DIRECTORIES, fits);
        EXPECT_EQ(text(dialog, ID_SOURCE_PATH), w + "\\" + base + "\\" + fits);
        // The 258-character directory is entered and lists its parent and x.
        EXPECT_EQ(itemsOf(item(dialog, ID_SOURCE_DIRECTORIES)), (std::vector<std::string>{"..", "x"}));
        // The alarm count is still one, so entering the fitting directory raised no alarm.
        EXPECT_EQ(desktop::alarms().size(), 1u);
        desktop::click(item(dialog, DID_CANCEL));
    });
}

TEST_F(DirectoriesDialog, ARequestDuringAComparisonOpensTheDialogWhenItHasEnded)
{
    TempDir started;
    // Two thousand files keep the run going long enough that it is still active when the command
    // arrives.
    for (int i = 0; i < 2000; ++i) started.writeFile("f" + std::to_string(i), "");
    cancelDirectoriesDialog();
    std::strcpy(appState.sourceDir, started.platform().c_str());
    std::strcpy(appState.targetDir, started.platform().c_str());
    requestCompareRun();
    ASSERT_TRUE(compareRunActive());
    // During a run the command does not open the dialog; the fixture's directoriesShown stays at 0
    // until the run ends, then becomes exactly 1.
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_DIRECTORIES), nullptr);
    EXPECT_EQ(directoriesShown, 0);
    waitForRun();
    EXPECT_EQ(directoriesShown, 1);
}

TEST(ParentPath, CutsTheLastNameAndKeepsTheRoot)
{
    struct Case {
        const char* path;
        const char* after;
        bool atRoot;
    };
    // The last name is cut in place, a root keeps its backslash, and blanks inside names are kept:
    // "C:\DIR" becomes "C:\" and marks the root.
    for (Case c : {Case{"C:\\DIR\\SUB", "C:\\DIR", false}, Case{"C:\\DIR", "C:\\", true},
                   Case{"D:\\a b\\c d", "D:\\a b", false}}) {
        // 261 bytes, the same room for a path as the list item buffer above.
        char path[261];
        std::strcpy(path, c.path);
        PSZ result = parentPath(path);
        EXPECT_STREQ(path, c.after) << c.path;
        // A null result marks a path that ended at the root; a non-null result is only checked
        // against null, never read.
        EXPECT_EQ(result == nullptr, c.atRoot) << c.path;
    }
}

}  // namespace
