/*
 * Tests the three "Functions" pop-ups of the main window: the general one and the file pop-up that
 * serves both the source and target sides. Each case is an Opening record that ties a command to a
 * dialog template and dialog procedure. A test either sends the command to the client window,
 * which opens the pop-up, or runs WinDlgBox itself after recording the command in
 * appState.currentCommand. Inside the pop-up, a desktop::onDialog callback checks geometry, enable
 * state and focus, then closes it with a button, a key or activity in the main window. Afterwards
 * the tests check that appState.hwndPopup is cleared, and which command ends up in
 * appState.currentCommand once pending messages are pumped.
 */
#include "engine/CompareRun.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "ui/FunctionPopups.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// What each "Functions" command opens.
struct Opening {
    // Label passed to SCOPED_TRACE, so a failure names the pop-up it came from.
    const char* name;
    USHORT command;
    ULONG dialog;
    PFNWP procedure;
};

const Opening MAIN{"main", CMD_FUNCTIONS, DLG_MAIN_FUNCTIONS, mainFunctionsDlgProc};
const Opening SOURCE{"source", CMD_SOURCE_FUNCTIONS, DLG_FILE_FUNCTIONS, fileFunctionsDlgProc};
const Opening TARGET{"target", CMD_TARGET_FUNCTIONS, DLG_FILE_FUNCTIONS, fileFunctionsDlgProc};
// Used where a test must cover every pop-up; SOURCE and TARGET share one dialog and procedure and
// differ only in the command that opens them.
const Opening OPENINGS[] = {MAIN, SOURCE, TARGET};

class FunctionPopups : public MainWindowTest {
protected:
    // Opens the pop-up as the main window does, through its command, and
    // runs `respond` inside it.
    void openThroughCommand(const Opening& opening, std::function<void(HWND)> respond)
    {
        // The handler must be registered before the command is sent, because the pop-up opens,
        // runs the callback and closes during the send; callers check afterwards that it ran.
        desktop::onDialog(opening.dialog, std::move(respond));
        WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(opening.command), nullptr);
    }

    // Runs the pop-up's dialog directly, as the main window runs it after
    // recording the command, and returns the dialog's result.
    ULONG runDirectly(const Opening& opening, std::function<void(HWND)> respond)
    {
        // The dialog procedure reads currentCommand to learn which side it serves, so it must be
        // set before WinDlgBox; tests that check what was posted also rely on it as the value left
        // when nothing is posted.
        appState.currentCommand = opening.command;
        desktop::onDialog(opening.dialog, std::move(respond));
        // Modal, so this returns only after the pop-up is dismissed; the value is what the
        // procedure passed to WinDismissDlg.
        return WinDlgBox(appState.hwndClient, appState.hwndClient, opening.procedure, 0, opening.dialog, nullptr);
    }

    // A client 400 pixels wide: three columns of 133.
    void makeClient400Wide()
    {
        desktop::resizeFrame(appState.hwndFrame, 400, 480);
        // The layout may follow the resize only after messages are processed, so this waits for
        // the client rather than trusting the call; 400 / 3 drops the remainder to 133.
        ASSERT_TRUE(desktop::pumpUntil([] { return clientWidth() == 400; }));
        ASSERT_EQ(appState.columnWidth, 133);
    }

    // One row in the pair view: a file on each side.
    void compareOneRow()
    {
        source.writeFile("a.txt", "source");
        target.writeFile("a.txt", "target");
        compare(source.platform(), target.platform());
        // One file on each side with the same name pairs into a single row.
        ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 1);
    }

    static LONG clientWidth()
    {
        RECTL rect{};
        WinQueryWindowRect(appState.hwndClient, &rect);
        // The rectangle starts at 0, so xRight is the client's width.
        return rect.xRight;
    }
    static LONG clientTop()
    {
        RECTL rect{};
        WinQueryWindowRect(appState.hwndClient, &rect);
        // Presentation Manager counts y upward from the bottom, so yTop, the client's height, is
        // the y of its top edge.
        return rect.yTop;
    }
    static HWND focusedButton() { return WinQueryFocus(HWND_DESKTOP); }

    // Lets the pop-up take what was done to it. One that stays open is
    // closed, so that a failing test still ends.
    static void expectClosed(HWND popup)
    {
        // Gives the pop-up up to 5000 ms to process the click or key it was sent.
        bool closed = desktop::pumpUntil([popup] { return !WinIsWindowVisible(popup); }, 5000);
        EXPECT_TRUE(closed) << "the pop-up stayed open";
        // Dismissing returns the modal loop, so the test does not hang.
        if (!closed) WinDismissDlg(popup, FALSE);
    }

    TempDir source, target;
};

TEST_F(FunctionPopups, HangFromTheirFunctionsButtonsInAClient400PixelsWide)
{
    makeClient400Wide();
    // c is a column, b a button row, t the client's top edge in the client's own upward-counting
    // coordinates.
    const LONG c = 133, b = appState.buttonHeight, t = clientTop();
    struct Case {
        Opening opening;
        USHORT button;  // the "Functions" button it drops from
        LONG x, y, height;
        std::vector<ULONG> stack;  // from top to bottom
    };
    // Every top edge lands at t - b, just under the first row of buttons: for main, t - 12b + 11b;
    // for a file pop-up, t - 8b + 7b. Main hangs in the middle column (x = c), source in the first
    // (0) and target in the last (2c).
    const Case cases[] = {
        {MAIN, CMD_FUNCTIONS, c, t - 12 * b, 11 * b,
         {CMD_SELECT, CMD_COMPARE, CMD_COMPARE_CONTENTS, CMD_HIDE_EQUAL, CMD_HIDE_DIFFERING, CMD_HIDE_SOURCE_ONLY,
          CMD_HIDE_TARGET_ONLY, CMD_CONFIGURE, CMD_HELP, CMD_ABOUT, DID_CANCEL}},
        {SOURCE, CMD_SOURCE_FUNCTIONS, 0, t - 8 * b, 7 * b,
         {ID_POPUP_OPEN, ID_POPUP_EDIT, ID_POPUP_MOVE, ID_POPUP_DELETE, ID_POPUP_PROTECT, ID_POPUP_UNPROTECT,
          DID_CANCEL}},
        {TARGET, CMD_TARGET_FUNCTIONS, 2 * c, t - 8 * b, 7 * b,
         {ID_POPUP_OPEN, ID_POPUP_EDIT, ID_POPUP_MOVE, ID_POPUP_DELETE, ID_POPUP_PROTECT, ID_POPUP_UNPROTECT,
          DID_CANCEL}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.opening.name);
        bool opened = false;
        openThroughCommand(k.opening, [&](HWND popup) {
            opened = true;
            EXPECT_EQ(appState.hwndPopup, popup);
            EXPECT_EQ(WinQueryWindow(popup, QW_PARENT), appState.hwndClient);
            SWP swp = desktop::positionOf(popup);
            EXPECT_EQ(swp.x, k.x);
            EXPECT_EQ(swp.y, k.y);
            EXPECT_EQ(swp.cx, c);
            EXPECT_EQ(swp.cy, k.height);
            EXPECT_TRUE(WinIsWindowVisible(popup));
            // Its top edge is level with the top of the button it drops from.
            SWP button = desktop::positionOf(WinWindowFromID(appState.hwndClient, k.button));
            // The top edge and the left edge both match the Functions button it opened from.
            EXPECT_EQ(swp.y + swp.cy, button.y + button.cy);
            EXPECT_EQ(swp.x, button.x);
            // On screen, in the client: the same place with y counted down.
            desktop::ShownRect shown = desktop::shownRect(popup);
            EXPECT_TRUE(shown.visible);
            EXPECT_EQ(shown.x, k.x);
            // Counted down from the client's top, the pop-up starts one button row below it: t -
            // (y + cy) = b.
            EXPECT_EQ(shown.y, b);
            EXPECT_EQ(shown.width, c);
            EXPECT_EQ(shown.height, k.height);
            // Buttons stack from the pop-up's top in its own coordinates: for main (11b high),
            // CMD_SELECT sits at 10b and DID_CANCEL at 0.
            LONG y = k.height;
            for (ULONG id : k.stack) {
                y -= b;
                SWP place = desktop::positionOf(WinWindowFromID(popup, id));
                EXPECT_EQ(place.x, 0) << id;
                EXPECT_EQ(place.y, y) << id;
                EXPECT_EQ(place.cx, c) << id;
                EXPECT_EQ(place.cy, b) << id;
                EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(popup, id))) << id;
            }
            desktop::click(WinWindowFromID(popup, DID_CANCEL));
            expectClosed(popup);
        });
        EXPECT_TRUE(opened);
        // Once the pop-up has closed, the main window must hold no handle to it.
        EXPECT_EQ(appState.hwndPopup, 0u);
    }
}

TEST_F(FunctionPopups, CompareIsOfferedOnlyWithASelectedRow)
{
    compareOneRow();
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "one row selected" : "no row selected");
        // The selection made here carries into the run below; the first pass runs with nothing
        // selected.
        if (selected) desktop::clickRow(appState.hwndContainer, 0);
        // Starting with the opposite of the expected value makes the final check fail if the
        // callback never ran.
        bool compareEnabled = !selected;
        runDirectly(MAIN, [&](HWND popup) {
            compareEnabled = WinIsWindowEnabled(WinWindowFromID(popup, CMD_COMPARE));
            for (ULONG id : std::initializer_list<ULONG>{CMD_SELECT, CMD_CONFIGURE, CMD_HELP, CMD_ABOUT, DID_CANCEL})
                EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(popup, id))) << id;
            // Esc goes to whichever button holds the focus, as a keyboard user's would.
            desktop::pressEscape(focusedButton());
            expectClosed(popup);
        });
        EXPECT_EQ(compareEnabled, selected);
    }
    // The file pop-ups never disable a button.
    runDirectly(SOURCE, [](HWND popup) {
        for (ULONG id :
             {ID_POPUP_OPEN, ID_POPUP_EDIT, ID_POPUP_MOVE, ID_POPUP_DELETE, ID_POPUP_PROTECT, ID_POPUP_UNPROTECT})
            EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(popup, id))) << id;
        // Here Esc is sent to the pop-up window itself rather than to a button.
        desktop::pressEscape(popup);
        expectClosed(popup);
    });
}

TEST_F(FunctionPopups, EnterPressesTheDefaultButton)
{
    // The general pop-up's default button leads on to the Select dialog; the count checked at the
    // end expects it to open exactly once across all three cases.
    cancelDialog(DLG_SELECT);
    struct Case {
        Opening opening;
        ULONG defaultButton;
        USHORT posted;
    };
    // The file pop-ups share the button ID_POPUP_OPEN but must post the side's own open command.
    for (const Case& k : {Case{MAIN, CMD_SELECT, CMD_SELECT}, Case{SOURCE, ID_POPUP_OPEN, CMD_SOURCE_OPEN},
                          Case{TARGET, ID_POPUP_OPEN, CMD_TARGET_OPEN}}) {
        SCOPED_TRACE(k.opening.name);
        openThroughCommand(k.opening, [&](HWND popup) {
            // The first button has the focus and is the default one.
            EXPECT_EQ(focusedButton(), WinWindowFromID(popup, k.defaultButton));
            desktop::pressEnter(focusedButton());
            expectClosed(popup);
        });
        EXPECT_EQ(appState.hwndPopup, 0u);
        // The pop-up's command arrives through the queue, so currentCommand changes only after
        // pending messages are handled.
        desktop::pumpPending();
        EXPECT_EQ(appState.currentCommand, k.posted);
    }
    EXPECT_EQ(dialogsShown[DLG_SELECT], 1);
}

TEST_F(FunctionPopups, EscAndCancelCloseWithoutACommand)
{
    for (const Opening& opening : OPENINGS) {
        for (bool escape : {true, false}) {
            SCOPED_TRACE(std::string(opening.name) + (escape ? " Esc" : " Cancel"));
            openThroughCommand(opening, [&](HWND popup) {
                if (escape)
                    desktop::pressEscape(focusedButton());
                else
                    desktop::click(WinWindowFromID(popup, DID_CANCEL));
                expectClosed(popup);
            });
            EXPECT_EQ(appState.hwndPopup, 0u);
            desktop::pumpPending();
            // Nothing was posted, so the command that opened the pop-up is still the last one
            // recorded.
            EXPECT_EQ(appState.currentCommand, opening.command);
        }
    }
    // Closing without a command must not sound the alarm.
    EXPECT_TRUE(desktop::alarms().empty());
}

TEST_F(FunctionPopups, TheResultTellsWhetherACommandWasPosted)
{
    struct Case {
        Opening opening;
        ULONG button;
        ULONG result;
        // With 0, currentCommand is expected to remain the opening's command.
        USHORT posted;  // 0: none
    };
    const Case cases[] = {
        {MAIN, DID_CANCEL, FALSE, 0},
        {MAIN, CMD_HELP, TRUE, CMD_HELP},
        {SOURCE, DID_CANCEL, FALSE, 0},
        {SOURCE, ID_POPUP_PROTECT, TRUE, CMD_SOURCE_PROTECT},
        {TARGET, ID_POPUP_UNPROTECT, TRUE, CMD_TARGET_UNPROTECT},
        {TARGET, ID_POPUP_EDIT, TRUE, CMD_TARGET_EDIT},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.opening.name) + " " + std::to_string(k.button));
        ULONG result = runDirectly(k.opening, [&](HWND popup) {
            desktop::click(WinWindowFromID(popup, k.button));
            expectClosed(popup);
        });
        // TRUE when a button posted a command, FALSE when the pop-up was cancelled.
        EXPECT_EQ(result, k.result);
        desktop::pumpPending();
        EXPECT_EQ(appState.currentCommand, k.posted ? k.posted : k.opening.command);
    }
}

TEST_F(FunctionPopups, TheSideFunctionsAcceleratorsLeadToTheirSidesDelete)
{
    struct Case {
        const char* name;
        bool control, alt;
        USHORT opening;
        LONG x;  // in columns
        USHORT posted;
    };
    makeClient400Wide();
    for (const Case& k : {Case{"Alt+F", false, true, CMD_SOURCE_FUNCTIONS, 0, CMD_SOURCE_DELETE},
                          Case{"Ctrl+F", true, false, CMD_TARGET_FUNCTIONS, 2, CMD_TARGET_DELETE}}) {
        SCOPED_TRACE(k.name);
        // Counted first so that only alarms raised by this case are compared below.
        const size_t alarmsBefore = desktop::alarms().size();
        bool opened = false;
        desktop::onDialog(DLG_FILE_FUNCTIONS, [&](HWND popup) {
            opened = true;
            EXPECT_EQ(appState.currentCommand, k.opening);
            // Source hangs at column 0 and target at column 2, checked by x rather than by
            // geometry constants.
            EXPECT_EQ(desktop::positionOf(popup).x, k.x * appState.columnWidth);
            desktop::click(WinWindowFromID(popup, ID_POPUP_DELETE));
            expectClosed(popup);
        });
        // Accelerators are pressed in the pair view, so it must hold the focus.
        WinSetFocus(HWND_DESKTOP, appState.hwndContainer);
        desktop::pressKey(appState.hwndContainer, 'f', k.control, k.alt);
        desktop::pumpPending();
        EXPECT_TRUE(opened);
        EXPECT_EQ(appState.hwndPopup, 0u);
        // Delete is still carried out and recorded even though nothing on that side is selected.
        EXPECT_EQ(appState.currentCommand, k.posted);
        // Nothing is selected on that side: the warning alarm, nothing else.
        std::vector<ULONG> alarms = desktop::alarms();
        alarms.erase(alarms.begin(), alarms.begin() + static_cast<long>(alarmsBefore));
        // Exactly one new alarm, a warning, and no other sound or dialog.
        EXPECT_EQ(alarms, std::vector<ULONG>{WA_WARNING});
    }
}

TEST_F(FunctionPopups, CloseAsCancelledWhenTheMainWindowIsUsed)
{
    compareOneRow();
    cancelDirectoriesDialog();
    struct Case {
        const char* name;
        std::function<void()> act;
        // For the first two cases nothing else runs, so the CMD_FUNCTIONS set by runDirectly is
        // still recorded.
        USHORT commandAfter;  // what the main window carried out last
    };
    const Case cases[] = {
        {"resizing the frame", [] { desktop::resizeFrame(appState.hwndFrame, 520, 430); }, CMD_FUNCTIONS},
        {"a click in the pair view", [] { desktop::clickRow(appState.hwndContainer, 0); }, CMD_FUNCTIONS},
        {"a button of the client",
         [] { desktop::clickLater(WinWindowFromID(appState.hwndClient, CMD_DIRECTORIES)); }, CMD_DIRECTORIES},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HWND opened = 0;
        ULONG result = runDirectly(MAIN, [&](HWND popup) {
            opened = popup;
            k.act();
            expectClosed(popup);
            // The main window dismissed it and let go of it at once.
            EXPECT_EQ(appState.hwndPopup, 0u);
        });
        // Closed by the main window, the pop-up returns as cancelled.
        EXPECT_EQ(result, static_cast<ULONG>(FALSE));
        EXPECT_NE(opened, 0u);
        // The dialog was destroyed, not only hidden.
        EXPECT_FALSE(WinIsWindow(0, opened));
        EXPECT_EQ(appState.hwndPopup, 0u);
        desktop::pumpPending();
        EXPECT_EQ(appState.currentCommand, k.commandAfter);
    }
    EXPECT_EQ(directoriesShown, 1);
    EXPECT_TRUE(desktop::alarms().empty());
}

TEST_F(FunctionPopups, AnAcceleratorInAnOpenPopupClosesItAndIsCarriedOut)
{
    cancelDialog(DLG_SELECT);
    bool mainOpened = false;
    // Registered before the source pop-up opens, because Ctrl+M inside it leads on to
    // CMD_FUNCTIONS, which opens the general pop-up; Ctrl+S there leads to CMD_SELECT.
    desktop::onDialog(DLG_MAIN_FUNCTIONS, [&](HWND popup) {
        mainOpened = true;
        desktop::pressKey(focusedButton(), 's', true, false);
        expectClosed(popup);
    });
    openThroughCommand(SOURCE, [&](HWND popup) {
        desktop::pressKey(focusedButton(), 'm', true, false);
        expectClosed(popup);
    });
    // The chain of closes and commands is queued, so it plays out only when pending messages are
    // pumped.
    desktop::pumpPending();
    EXPECT_TRUE(mainOpened);
    EXPECT_EQ(appState.hwndPopup, 0u);
    EXPECT_EQ(appState.currentCommand, CMD_SELECT);
    EXPECT_EQ(dialogsShown[DLG_SELECT], 1);
}

}  // namespace
