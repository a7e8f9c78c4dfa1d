// The keys and the pop-up a desktop user expects of the main window: Ctrl+A,
// Shift ranges, Tab between the buttons and the table, Esc on the product
// information and the help, and a row's file pop-up on a right click or
// the Menu key.
#include "engine/CompareRun.h"
#include "operations/OperationWorker.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/StartUp.h"
#include "tests/support/TempDir.h"
#include "view/ContainerOperations.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class DesktopKeys : public MainWindowTest {
protected:
    // `count` rows, each a file on both sides.
    void compareRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = "f" + std::to_string(1000 + i);
            source.writeFile(name, "s");
            target.writeFile(name, "t");
        }
        compare(source.platform(), target.platform());
        ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), count);
    }

    static std::string title() { return "Tandrel - " + std::to_string(selectedRows()) + " selected"; }

    TempDir source, target;
};

TEST_F(DesktopKeys, CtrlASelectsEveryRowAndTheTitleCountsThem)
{
    compareRows(5);
    desktop::clickRow(appState.hwndContainer, 1);
    WinSetFocus(HWND_DESKTOP, appState.hwndContainer);
    for (char key : {'a', 'A'}) {
        desktop::pressKey(appState.hwndContainer, key, true, false);
        desktop::pumpPending();
        EXPECT_EQ(appState.currentCommand, CMD_SELECT_ALL) << key;
        EXPECT_EQ(selectedRows(), 5) << key;
        EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 5 selected") << key;
        EXPECT_TRUE(enabled(CMD_COPY_TO_TARGET)) << key;
    }
}

// A range selected with Shift reaches the counter row by row: the title
// and the buttons say what is selected once it ends.
TEST_F(DesktopKeys, ShiftRangesCountInTheTitle)
{
    compareRows(40);
    HWND view = appState.hwndContainer;
    WinSetFocus(HWND_DESKTOP, view);
    desktop::clickRow(view, 2);
    desktop::shiftClickRow(view, 30);
    EXPECT_EQ(selectedRows(), 29);
    EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 29 selected");
    EXPECT_TRUE(enabled(CMD_COPY_TO_TARGET));
    desktop::pressKey(view, desktop::Key::End, true);
    EXPECT_EQ(selectedRows(), 38);
    EXPECT_EQ(textOf(appState.hwndFrame), title());
    EXPECT_EQ(cnrSelectedCount(view), 38);
    // The counter follows single changes again after a range.
    desktop::clickRow(view, 39);
    EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 37 selected");
}

// A right click opens the file pop-up of the half of the row it falls on,
// at the pointer, with the row selected; the Menu key does the same for the
// cursored row.
TEST_F(DesktopKeys, ARightClickAndTheMenuKeyOpenTheSidesPopUpAtTheRow)
{
    compareRows(3);
    HWND view = appState.hwndContainer;
    struct Case {
        const char* name;
        int row, column;
        bool menuKey;
        USHORT side;
    };
    const Case cases[] = {
        {"source name", 1, 0, false, CMD_SOURCE_FUNCTIONS},
        {"target time", 2, 8, false, CMD_TARGET_FUNCTIONS},
        {"source size, by the Menu key", 0, 1, true, CMD_SOURCE_FUNCTIONS},
        {"target name, by the Menu key", 1, 5, true, CMD_TARGET_FUNCTIONS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (PRECORDCORE r = cnrNextRecord(view, nullptr); r; r = cnrNextRecord(view, r))
            WinSendMsg(view, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(FALSE, CRA_SELECTED));
        int opened = 0;
        SWP popupAt{};
        desktop::onDialog(DLG_FILE_FUNCTIONS, [&](HWND popup) {
            ++opened;
            popupAt = desktop::positionOf(popup);
            EXPECT_EQ(appState.currentCommand, c.side);
            EXPECT_EQ(WinQueryWindow(popup, QW_PARENT), appState.hwndClient);
            desktop::pressEscape(popup);
        });
        if (c.menuKey) {
            // The cursor comes to the row by two clicks, which leave it deselected,
            // and to the column by the arrow keys.
            desktop::clickRow(view, c.row);
            desktop::clickRow(view, c.row);
            for (int i = 0; i < c.column; ++i) desktop::pressKey(view, desktop::Key::Right);
            desktop::pressKey(view, desktop::Key::Menu);
        } else {
            desktop::rightClickRow(view, c.row, c.column);
        }
        desktop::pumpPending();
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(selectedRows(), 1);
        EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 1 selected");
        auto* cursored = static_cast<PRECORDCORE>(
            WinSendMsg(view, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_CURSORED)));
        EXPECT_EQ(cursored, cnrNextSelected(view, nullptr));
        // Over the pair view, in the half of the side it belongs to.
        SWP area = desktop::positionOf(view);
        EXPECT_GE(popupAt.y, area.y);
        EXPECT_LE(popupAt.y + popupAt.cy, area.y + area.cy);
        if (c.side == CMD_SOURCE_FUNCTIONS)
            EXPECT_LT(popupAt.x, area.cx / 2);
        else
            EXPECT_GE(popupAt.x, area.cx / 2 - popupAt.cx);
        EXPECT_EQ(appState.hwndPopup, 0u);
    }
}

// A command of a row's pop-up acts on the selection, the row clicked with it.
TEST_F(DesktopKeys, ARowsPopUpCommandActsOnTheRow)
{
    compareRows(2);
    desktop::recordSessions();
    desktop::onDialog(DLG_FILE_FUNCTIONS, [](HWND popup) { desktop::click(WinWindowFromID(popup, ID_POPUP_OPEN)); });
    desktop::rightClickRow(appState.hwndContainer, 1, 5);
    desktop::pumpPending();
    EXPECT_EQ(appState.currentCommand, CMD_TARGET_OPEN);
    ASSERT_TRUE(desktop::pumpUntil([] { return !operationRunning(); }));
    ASSERT_EQ(desktop::openedObjects().size(), 1u);
    EXPECT_NE(desktop::openedObjects().front().find("f1001"), std::string::npos) << desktop::openedObjects().front();
}

// Enter on the cursored row, or a double click on a row, compares that row
// alone when it has both files; the selection stays as it was.
TEST_F(DesktopKeys, EnterAndADoubleClickCompareTheRow)
{
    for (const char* name : {"f1000", "f1001", "g-only"}) source.writeFile(name, "s");
    for (const char* name : {"f1000", "f1001"}) target.writeFile(name, "t");
    compare(source.platform(), target.platform());
    ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 3);
    HWND view = appState.hwndContainer;
    std::strcpy(appState.compareProgram, "cmp-tool -q");
    desktop::recordSessions();
    desktop::clickRow(view, 0);  // selected, and stays so
    struct Case {
        const char* name;
        std::function<void()> input;
        std::vector<std::string> arguments;  // none: nothing started
    };
    const Case cases[] = {
        {"Enter on the second row",
         [view] {
             desktop::clickRow(view, 1);
             desktop::clickRow(view, 1);
             desktop::pressEnter(view);
         },
         {"-q", source.host("f1001"), target.host("f1001")}},
        {"a double click on the first row", [view] { desktop::doubleClickRow(view, 0); },
         {"-q", source.host("f1000"), target.host("f1000")}},
        {"Enter on a row with one file",
         [view] {
             desktop::clickRow(view, 2);
             desktop::clickRow(view, 2);
             desktop::pressEnter(view);
         },
         {}},
        {"a double click on a row with one file", [view] { desktop::doubleClickRow(view, 2); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = desktop::sessions().size();
        c.input();
        desktop::pumpPending();
        ASSERT_TRUE(desktop::pumpUntil([] { return !operationRunning(); }));
        const std::vector<desktop::SessionSeen> started = desktop::sessions();
        ASSERT_EQ(started.size() - before, c.arguments.empty() ? 0u : 1u);
        if (!c.arguments.empty()) {
            EXPECT_EQ(started.back().program, "cmp-tool");
            EXPECT_EQ(started.back().arguments, c.arguments);
        }
        EXPECT_EQ(selectedRows(), 1);
        EXPECT_EQ(cnrNextSelected(view, nullptr), cnrNextRecord(view, nullptr));
    }
}

TEST_F(DesktopKeys, TabMovesBetweenTheShownButtonsAndTheTable)
{
    compareRows(1);
    desktop::clickRow(appState.hwndContainer, 0);  // Copy is offered
    HWND view = appState.hwndContainer;
    WinSetFocus(HWND_DESKTOP, view);
    desktop::pumpPending();
    const std::vector<HWND> hidden = {WinWindowFromID(appState.hwndClient, CMD_SELECT),
                                      WinWindowFromID(appState.hwndClient, CMD_COMPARE),
                                      WinWindowFromID(appState.hwndClient, CMD_SOURCE_MOVE),
                                      WinWindowFromID(appState.hwndClient, CMD_TARGET_MOVE)};
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift+Tab" : "Tab");
        std::vector<HWND> reached;
        for (int i = 0; i < 7; ++i) {
            desktop::pressKey(desktop::focusedWindow(), desktop::Key::Tab, shift);
            desktop::pumpPending();
            reached.push_back(desktop::focusedWindow());
        }
        EXPECT_EQ(reached.back(), view) << "round to the table in seven steps";
        for (ULONG id : {CMD_DIRECTORIES, CMD_FUNCTIONS, CMD_COPY_TO_TARGET, CMD_SOURCE_FUNCTIONS, CMD_COPY_TO_SOURCE,
                         CMD_TARGET_FUNCTIONS})
            EXPECT_EQ(std::count(reached.begin(), reached.end(), WinWindowFromID(appState.hwndClient, id)), 1) << id;
        for (HWND never : hidden) EXPECT_EQ(std::count(reached.begin(), reached.end(), never), 0);
    }
}

// (Esc on the product information: MainWindow.TheProductInformationDialogClosesThroughOkAndThroughEsc.)
TEST_F(DesktopKeys, EscClosesTheHelpWindow)
{
    attachHelp();
    ASSERT_NE(appState.hwndHelp, 0u);
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_HELP), nullptr);
    ASSERT_TRUE(desktop::helpWindowShown());
    desktop::pressEscapeInHelp();
    EXPECT_FALSE(desktop::helpWindowShown());
    // Shown again on the next request.
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_HELP), nullptr);
    EXPECT_TRUE(desktop::helpWindowShown());
    WinDestroyHelpInstance(appState.hwndHelp);
    appState.hwndHelp = 0;
}

}  // namespace
