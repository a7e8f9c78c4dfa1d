// The row filters on a real screen (run under xvfb-run): Ctrl+1 and Ctrl+4
// typed into the main window hide their rows, the status line says so in
// full, and the general pop-up offers to show them again within the
// client. Each is photographed for a look.
#include "platform/win/Presentation.h"
#include "platform/win/WindowRecord.h"
#include "engine/PairList.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "tests/xvfb/WindowManager.h"
#include "ui/StartUp.h"
#include "view/ContainerOperations.h"

#include <cstdlib>
#include <string>

namespace {

class RowFiltersWindow : public MainWindowTest {
protected:
    // Twelve rows: equal, source newer, only in the source, only in the target, in turn.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        WinSetWindowPos(appState.hwndFrame, HWND_TOP, 0, 20, 900, 560, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        desktop::pumpPending();
        for (int i = 0; i < 12; ++i) {
            const std::string name = "report-" + std::to_string(10 + i) + ".txt";
            const int kind = i % 4;
            if (kind != 3) {
                source.writeFile(name, "the text");
                setLocalMtime(source.host(name), 2026, 3, 15, 13, 45, kind == 1 ? 58 : 50);
            }
            if (kind != 2) {
                target.writeFile(name, "the text");
                setLocalMtime(target.host(name), 2026, 3, 15, 13, 45, 50);
            }
        }
        compare(source.platform(), target.platform());
    }

    // All the tests of this executable share one process: the program's
    // state goes with each test.
    void TearDown() override
    {
        MainWindowTest::TearDown();
        releaseState();
    }

    TempDir source, target;
};

TEST_F(RowFiltersWindow, KeysHideRowsTheStatusLineSaysSoAndThePopupOffersThemBack)
{
    HWND view = appState.hwndContainer;
    ASSERT_EQ(desktop::shownRowCount(view), 12);
    WinSetFocus(HWND_DESKTOP, view);
    desktop::pressKey(view, '1', true, false);
    desktop::pressKey(view, '4', true, false);
    desktop::pumpPending();
    EXPECT_EQ(desktop::shownRowCount(view), 6);
    EXPECT_EQ(desktop::cellText(view, 0, 0), "report-11.txt");
    // The line is shown whole, as the user reads it.
    HWND statusText = WinWindowFromID(appState.hwndClient, ID_STATUS_TEXT);
    const std::string status = present::shownText(*win::findWindow(statusText));
    EXPECT_NE(status.find("All files, hiding equal, only in target\n"), std::string::npos) << status;
    EXPECT_NE(status.find("9 differences"), std::string::npos) << status;
    EXPECT_GT(desktop::grabScreen(screenshotPath("tandrel-row-filters.png")), 8);
    // Three hidden: the kind left is named, and the line still fits.
    desktop::pressKey(view, '3', true, false);
    desktop::pumpPending();
    EXPECT_NE(present::shownText(*win::findWindow(statusText)).find("All files, showing only the differing rows\n"),
              std::string::npos);
    desktop::pressKey(view, '3', true, false);
    desktop::pumpPending();

    bool opened = false;
    desktop::onDialog(DLG_MAIN_FUNCTIONS, [&](HWND popup) {
        opened = true;
        desktop::pumpPending();
        char text[64] = "";
        WinQueryWindowText(WinWindowFromID(popup, CMD_HIDE_EQUAL), sizeof text, text);
        EXPECT_STREQ(text, "Show ~equal rows");
        WinQueryWindowText(WinWindowFromID(popup, CMD_HIDE_DIFFERING), sizeof text, text);
        EXPECT_STREQ(text, "Hide ~differing rows");
        const SWP place = desktop::positionOf(popup);
        EXPECT_GE(place.y, 0) << "the pop-up stands within the client";
        EXPECT_GT(desktop::grabScreen(screenshotPath("tandrel-row-filters-popup.png")), 8);
        desktop::click(WinWindowFromID(popup, CMD_HIDE_EQUAL));
    });
    desktop::pressKey(view, 'm', true, false);
    desktop::pumpPending();
    EXPECT_TRUE(opened);
    EXPECT_EQ(desktop::shownRowCount(view), 9) << "the equal rows are back";
}

// The question before a command that would take hidden rows stands on
// screen over the main window; Cancel there copies nothing and keeps the
// selection.
TEST_F(RowFiltersWindow, TheQuestionAboutHiddenRowsShowsAndCancelKeepsEverything)
{
    HWND view = appState.hwndContainer;
    WinSetFocus(HWND_DESKTOP, view);
    desktop::pressKey(view, '3', true, false);
    desktop::pumpPending();
    int selected = 0;
    for (PRECORDCORE r = cnrNextRecord(view, nullptr); r && selected < 2; r = cnrNextRecord(view, r)) {
        const auto* row = reinterpret_cast<const PairRecord*>(r);
        const std::string name = row->sourceName ? row->sourceName : "";
        if (name != "report-11.txt" && name != "report-12.txt") continue;
        WinSendMsg(view, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));
        ++selected;
    }
    ASSERT_EQ(selected, 2);
    int colours = 0;
    desktop::answerOnScreen(MBID_CANCEL);
    desktop::whenMessageBoxShown([&] {
        desktop::pumpPending();
        colours = desktop::grabScreen(screenshotPath("tandrel-row-filters-question.png"));
    });
    desktop::pressKey(view, 'c', false, true);
    desktop::pumpPending();
    ASSERT_TRUE(desktop::pumpUntil([] { return !desktop::messageBoxes().empty(); }));
    desktop::pumpPending();
    EXPECT_GT(colours, 8);
    EXPECT_EQ(desktop::messageBoxes().front().text.rfind("1 selected row is hidden by a filter.", 0), 0u);
    EXPECT_FALSE(exists(target.host("report-12.txt")));
    EXPECT_EQ(cnrSelectedCount(view), 2);
}

}  // namespace
