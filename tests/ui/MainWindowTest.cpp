/*
 * Tests the main window through the shared MainWindowTest fixture: the pair view's headers and
 * font, the three-column layout above the view, owner-draw answers for cells of a one-sided row,
 * accelerators, the product information dialog, help, and F5 relisting. Tests drive the window
 * with sent messages and simulated keys, then read back window positions, presentation parameters
 * and appState fields. Dialogs that commands open are either handled by onDialog callbacks or set
 * to be cancelled and counted by the fixture. The F5 tests run real comparisons of temporary
 * directories and wait until compareRunActive turns false before checking rows, selection and
 * scrolling.
 */
#include "engine/PairList.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "ui/PairView.h"
#include "view/ContainerOperations.h"
#include "engine/CompareRun.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Adds nothing to the fixture; it gives these tests their suite name.
class MainWindow : public MainWindowTest {};

TEST_F(MainWindow, ThePairViewHasNineCentredColumnsAndTheListFont)
{
    const char* titles[] = {"File", "Size", "Date", "Time", ">>", "File", "Size", "Date", "Time"};
    // Four source columns, the ">>" mark column, then four target columns.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(desktop::headerText(appState.hwndContainer, i), titles[i]) << i;
    char font[64] = "";
    WinQueryPresParam(appState.hwndContainer, PP_FONTNAMESIZE, sizeof font, font);
    // The presentation parameter reads "size.face", built here from the list font's size and face
    // name.
    EXPECT_EQ(std::string(font), std::to_string(appState.listFontSize) + "." + appState.listFont.szFacename);

    FATTRS helv{};
    std::strcpy(helv.szFacename, "Helv");
    // Sizes are 16.16 fixed-point, so 10 << 16 is 10 points, which reads back as "10.Helv".
    applyListFont(appState.hwndContainer, 10 << 16, helv);
    WinQueryPresParam(appState.hwndContainer, PP_FONTNAMESIZE, sizeof font, font);
    EXPECT_STREQ(font, "10.Helv");
}

TEST_F(MainWindow, TheLayoutPutsThreeColumnsOverThePairView)
{
    WinSetWindowPos(appState.hwndFrame, HWND_TOP, 0, 0, 301, 500, SWP_SIZE);
    desktop::pumpPending();
    // 301 / 3 drops the remainder, giving columns of 100.
    EXPECT_EQ(appState.columnWidth, 100);
    const LONG b = appState.buttonHeight, l = appState.lineHeight, h = 500;
    struct Place {
        ULONG id;
        LONG x, y, cx, cy;
    };
    // Rows count down from the top edge h: the first button row at h - b, the second at h - 2b,
    // three status lines below that. The fourth line is split: row status from x 4 to 150,
    // progress from 150 to 297, which leaves 4 pixels free at each end of 301.
    for (Place p : {Place{CMD_DIRECTORIES, 100, h - b, 100, b}, Place{CMD_FUNCTIONS, 100, h - 2 * b, 100, b},
                    Place{ID_STATUS_TEXT, 100, h - 2 * b - 3 * l, 100, 3 * l},
                    Place{CMD_COPY_TO_TARGET, 0, h - b, 100, b},
                    Place{ID_SOURCE_SUMMARY, 0, h - 2 * b - 3 * l, 100, 3 * l},
                    Place{CMD_TARGET_FUNCTIONS, 200, h - 2 * b, 100, b},
                    Place{ID_ROW_STATUS, 4, h - 2 * b - 4 * l, 146, l},
                    Place{ID_CONTENT_PROGRESS, 150, h - 2 * b - 4 * l, 147, l}}) {
        SWP swp = desktop::positionOf(WinWindowFromID(appState.hwndClient, p.id));
        EXPECT_EQ(swp.x, p.x) << p.id;
        EXPECT_EQ(swp.y, p.y) << p.id;
        EXPECT_EQ(swp.cx, p.cx) << p.id;
        EXPECT_EQ(swp.cy, p.cy) << p.id;
    }
    SWP view = desktop::positionOf(appState.hwndContainer);
    EXPECT_EQ(view.y, 0);
    EXPECT_EQ(view.cx, 301);
    EXPECT_EQ(view.cy, h - appState.headerHeight);
    // The band above the view is two button rows and four text lines; the view fills the rest down
    // to y 0.
    EXPECT_EQ(appState.headerHeight, 2 * b + 4 * l);
    // The buttons the layout never places are never seen.
    for (ULONG id : {CMD_SELECT, CMD_COMPARE, CMD_SOURCE_MOVE, CMD_TARGET_MOVE}) {
        SWP swp = desktop::positionOf(WinWindowFromID(appState.hwndClient, id));
        EXPECT_EQ(swp.cx, 0) << id;
        EXPECT_EQ(swp.cy, 0) << id;
    }
    // A client lower than the band leaves the view no height.
    WinSetWindowPos(appState.hwndFrame, HWND_TOP, 0, 0, 301, 20, SWP_SIZE);
    // A client shorter than the band must clamp the view's height to 0 rather than go negative.
    EXPECT_EQ(desktop::positionOf(appState.hwndContainer).cy, 0);
}

TEST_F(MainWindow, CellsOfAMissingFileAreAnsweredAsDrawn)
{
    PairRecord row{};
    // Only target fields and the mark are set, so the row has no source file.
    char name[] = "only.txt", mark[] = "  ";
    row.targetName = name;
    row.mark = mark;
    struct Case {
        size_t offset;
        BOOL drawn;
    };
    // The client answers TRUE for the source cells, which it takes over for a missing file, and
    // FALSE for the mark and the target cells, which the container draws itself.
    for (Case c : {Case{offsetof(PairRecord, sourceName), TRUE}, Case{offsetof(PairRecord, sourceSize), TRUE},
                   Case{offsetof(PairRecord, sourceDate), TRUE}, Case{offsetof(PairRecord, sourceTime), TRUE},
                   Case{offsetof(PairRecord, mark), FALSE}, Case{offsetof(PairRecord, targetName), FALSE},
                   Case{offsetof(PairRecord, targetSize), FALSE}, Case{offsetof(PairRecord, targetTime), FALSE}}) {
        FIELDINFO field{};
        field.offStruct = static_cast<ULONG>(c.offset);
        // The container owner-draw convention: hItem points at a CNRDRAWITEMINFO naming the record
        // and the column, matched by its struct offset.
        CNRDRAWITEMINFO info{&row.core, &field};
        OWNERITEM item{};
        item.hItem = reinterpret_cast<WINWORD>(&info);
        MRESULT answer = WinSendMsg(appState.hwndClient, WM_DRAWITEM, MPFROMSHORT(ID_PAIR_VIEW), &item);
        EXPECT_EQ(LONGFROMMR(answer), c.drawn) << c.offset;
    }
}

TEST_F(MainWindow, AcceleratorsReachTheCommandTableInBothLetterCases)
{
    // Each command below that opens a dialog finds it set to cancel; the file pop-up is opened
    // twice, by Alt+F and by Ctrl+F.
    cancelDirectoriesDialog();
    cancelDialog(DLG_SELECT);
    cancelDialog(DLG_MAIN_FUNCTIONS);
    cancelDialog(DLG_FILE_FUNCTIONS, 2);
    WinSetFocus(HWND_DESKTOP, appState.hwndContainer);
    struct Case {
        char key;
        bool control, alt;
        USHORT command;
    };
    // Lower and upper case map to the same command, and Ctrl and Alt with one letter lead to
    // different commands.
    for (Case c : {Case{'c', true, false, CMD_COPY_TO_SOURCE}, Case{'C', true, false, CMD_COPY_TO_SOURCE},
                   Case{'c', false, true, CMD_COPY_TO_TARGET}, Case{'F', false, true, CMD_SOURCE_FUNCTIONS},
                   Case{'f', true, false, CMD_TARGET_FUNCTIONS}, Case{'M', true, false, CMD_FUNCTIONS},
                   Case{'s', true, false, CMD_SELECT}, Case{'D', true, false, CMD_DIRECTORIES}}) {
        // Cleared before each key so that a key that does nothing fails the check instead of
        // passing on the last value.
        appState.currentCommand = 0;
        desktop::pressKey(appState.hwndContainer, c.key, c.control, c.alt);
        desktop::pumpPending();
        EXPECT_EQ(appState.currentCommand, c.command) << c.key;
    }
    EXPECT_EQ(directoriesShown, 1);
    EXPECT_EQ(dialogsShown[DLG_SELECT], 1);
    EXPECT_EQ(dialogsShown[DLG_MAIN_FUNCTIONS], 1);
    EXPECT_EQ(dialogsShown[DLG_FILE_FUNCTIONS], 2);
}

// OK closes the product information, and so does Esc, as in any dialog.
TEST_F(MainWindow, TheProductInformationDialogClosesThroughOkAndThroughEsc)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "Enter on OK");
        bool open = true;
        desktop::onDialog(DLG_ABOUT, [&](HWND about) {
            EXPECT_EQ(desktop::shownRect(WinWindowFromID(about, 1409)).visible, true);
            if (escape)
                desktop::pressEscape(WinWindowFromID(about, DID_OK));
            else
                desktop::pressEnter(WinWindowFromID(about, DID_OK));
            desktop::pumpPending();
            // Read inside the callback, before the dialog is gone.
            open = WinIsWindowVisible(about);
            // A dialog left open is closed, so that a failing test ends.
            if (open) desktop::pressEnter(WinWindowFromID(about, DID_OK));
        });
        WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_ABOUT), nullptr);
        EXPECT_FALSE(open);
        // The command is recorded even though the dialog has already closed.
        EXPECT_EQ(appState.currentCommand, CMD_ABOUT);
    }
}

TEST_F(MainWindow, HelpShowsPanel256)
{

    HELPINIT init{};
    init.cb = sizeof init;
    init.pszHelpWindowTitle = const_cast<char*>("Tandrel Help");
    init.pszHelpLibraryName = const_cast<char*>("Tandrel.hlp");
    appState.hwndHelp = WinCreateHelpInstance(1, &init);
    // WinCreateHelpInstance returns 0 when the help library cannot be loaded.
    ASSERT_NE(appState.hwndHelp, 0u) << "Tandrel.hlp stands beside the program";
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_HELP), nullptr);
    WinSendMsg(appState.hwndClient, WM_HELP, nullptr, nullptr);
    // The Help command and the WM_HELP message each show the panel once, so the list holds it
    // twice.
    EXPECT_EQ(desktop::helpPanels(), (std::vector<ULONG>{256, 256}));
}

// F5 lists both directories again as they now are: a file made since shows,
// the rows selected before stay selected by name. While a comparison runs,
// and before any directories were chosen, it is refused with the alarm.
TEST_F(MainWindow, F5ListsTheDirectoriesAgainAndKeepsTheSelection)
{
    TempDir source, target;
    source.writeFile("a", "a");
    source.writeFile("b", "b");
    target.writeFile("a", "a");

    WinSetFocus(HWND_DESKTOP, appState.hwndContainer);
    size_t alarmsBefore = desktop::alarms().size();
    desktop::pressF5(appState.hwndContainer);
    desktop::pumpPending();
    // With no directories chosen, F5 only sounds the alarm and starts no run.
    EXPECT_EQ(desktop::alarms().size(), alarmsBefore + 1) << "no directories yet";
    EXPECT_FALSE(compareRunActive());

    compare(source.platform(), target.platform());
    // Files are listed by name, so the second row is "b".
    PRECORDCORE second = cnrNextRecord(appState.hwndContainer, cnrNextRecord(appState.hwndContainer, nullptr));
    ASSERT_NE(second, nullptr);
    WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, second, MPFROM2SHORT(TRUE, CRA_SELECTED));
    // Made after the listing, and sorted ahead of "a" by its name.
    source.writeFile("0-new", "made since");

    // Two presses in a row: the run of the first ends only after the window
    // thread has taken the second, which it refuses.
    alarmsBefore = desktop::alarms().size();
    desktop::pressF5(appState.hwndContainer);
    // The second press arrives while the first run is still going and must be refused with one
    // alarm.
    desktop::pressF5(appState.hwndContainer);
    desktop::pumpPending();
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    desktop::pumpPending();
    EXPECT_EQ(desktop::alarms().size(), alarmsBefore + 1) << "refused while the comparison runs";

    // "0-new", "a" and "b": the relisting picked up the new file.
    ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 3);
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 0, 0), "0-new");
    RECTL viewport{};
    ASSERT_TRUE(WinSendMsg(appState.hwndContainer, CM_QUERYVIEWPORTRECT, &viewport, MPFROMSHORT(CMA_WORKSPACE)));
    // yTop 0 in workspace coordinates means the view is at its top.
    EXPECT_EQ(viewport.yTop, 0);
    std::vector<std::string> selected;
    for (PRECORDCORE r = cnrNextSelected(appState.hwndContainer, nullptr); r;
         r = cnrNextSelected(appState.hwndContainer, r))
        selected.push_back(reinterpret_cast<PairRecord*>(r)->sourceName);
    EXPECT_EQ(selected, std::vector<std::string>{"b"});
    // The frame title reports the one selection kept across the relisting.
    EXPECT_NE(textOf(appState.hwndFrame).find("1 selected"), std::string::npos) << textOf(appState.hwndFrame);
}

// F5 leaves the view scrolled where it was, as far as its rows reach.
TEST_F(MainWindow, F5KeepsTheScrollPosition)
{
    TempDir source, target;
    for (int i = 0; i < 300; ++i) source.writeFile("f" + std::to_string(1000 + i), "x");
    compare(source.platform(), target.platform());
    // 300 rows give enough height to scroll 2000 pixels down.
    WinSendMsg(appState.hwndContainer, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(2000));
    RECTL before{};
    ASSERT_TRUE(WinSendMsg(appState.hwndContainer, CM_QUERYVIEWPORTRECT, &before, MPFROMSHORT(CMA_WORKSPACE)));
    // Scrolling down moves the viewport's top below 0 in workspace coordinates.
    ASSERT_LT(before.yTop, -1000) << "the view scrolled down";
    WinSetFocus(HWND_DESKTOP, appState.hwndContainer);
    desktop::pressF5(appState.hwndContainer);
    desktop::pumpPending();
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    desktop::pumpPending();
    RECTL after{};
    ASSERT_TRUE(WinSendMsg(appState.hwndContainer, CM_QUERYVIEWPORTRECT, &after, MPFROMSHORT(CMA_WORKSPACE)));
    // The relisted view must return to the same vertical offset.
    EXPECT_EQ(after.yTop, before.yTop);
}

}  // namespace
