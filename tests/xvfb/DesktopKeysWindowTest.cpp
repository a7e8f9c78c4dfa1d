// The keys and the row pop-up on a real screen (run under xvfb-run): a
// Shift range drawn selected, a right click's file pop-up standing at the
// pointer, Esc closing the help window. Each is photographed for a look.
#include "platform/win/WindowRecord.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "tests/xvfb/WindowManager.h"
#include "ui/StartUp.h"
#include "view/ContainerOperations.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include <cstdlib>
#include <string>

namespace {

class DesktopKeysWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        WinSetWindowPos(appState.hwndFrame, HWND_TOP, 0, 20, 900, 560, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        desktop::pumpPending();
        for (int i = 0; i < 14; ++i) {
            const std::string name = "report-" + std::to_string(10 + i) + ".txt";
            source.writeFile(name, "source");
            if (i % 4 != 1) target.writeFile(name, "the target");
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

    static QTableView* table()
    {
        return qobject_cast<QTableView*>(static_cast<QWidget*>(win::findWindow(appState.hwndContainer)->widget));
    }

    // Whether a row is drawn in the selection's colour, as the screen shows it.
    static bool drawnSelected(int row)
    {
        QTableView* view = table();
        // The size column: the name cell of the cursored row carries the focus frame.
        QRect cell = view->visualRect(view->model()->index(row, 1));
        QImage shot = view->viewport()->grab().toImage();
        return shot.pixelColor(cell.left() + 1, cell.center().y()) ==
               QApplication::palette().color(QPalette::Highlight);
    }

    TempDir source, target;
};

TEST_F(DesktopKeysWindow, AShiftRangeIsDrawnSelectedAndCountedInTheTitle)
{
    HWND view = appState.hwndContainer;
    ASSERT_EQ(desktop::shownRowCount(view), 14);
    desktop::clickRow(view, 2);
    desktop::shiftClickRow(view, 6);
    table()->setFocus();
    desktop::pressKey(view, desktop::Key::Down, true);
    desktop::pressKey(view, desktop::Key::Down, true);
    desktop::pumpPending();
    for (int row = 0; row < 14; ++row) EXPECT_EQ(drawnSelected(row), row >= 2 && row <= 8) << row;
    EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 7 selected");
    EXPECT_EQ(cnrSelectedCount(view), 7);
    desktop::grabScreen(screenshotPath("tandrel-keys-shift-range.png"));
}

TEST_F(DesktopKeysWindow, ARightClickOpensTheTargetPopUpAtThePointer)
{
    QTableView* view = table();
    const QModelIndex cell = view->model()->index(4, 5);  // the target's name
    const QPoint pointer = view->viewport()->mapToGlobal(view->visualRect(cell).center());
    bool opened = false;
    desktop::onDialog(DLG_FILE_FUNCTIONS, [&](HWND popup) {
        opened = true;
        desktop::pumpPending();
        auto* shown = static_cast<QWidget*>(win::findWindow(popup)->widget);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(appState.currentCommand, CMD_TARGET_FUNCTIONS);
        // Its top left corner stands at the pointer.
        const QPoint corner = shown->mapToGlobal(QPoint(0, 0));
        EXPECT_LE(std::abs(corner.x() - pointer.x()), 2) << corner.x() << " " << pointer.x();
        EXPECT_LE(std::abs(corner.y() - pointer.y()), 2) << corner.y() << " " << pointer.y();
        EXPECT_TRUE(drawnSelected(4));
        desktop::grabScreen(screenshotPath("tandrel-keys-right-click-popup.png"));
        desktop::pressEscape(popup);
    });
    desktop::rightClickRow(appState.hwndContainer, 4, 5);
    desktop::pumpPending();
    EXPECT_TRUE(opened);
    EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 1 selected");
}

TEST_F(DesktopKeysWindow, EscClosesTheHelpWindow)
{
    attachHelp();
    ASSERT_NE(appState.hwndHelp, 0u);
    WinSendMsg(appState.hwndClient, WM_HELP, nullptr, nullptr);
    desktop::pumpPending();
    ASSERT_TRUE(desktop::helpWindowShown());
    desktop::grabScreen(screenshotPath("tandrel-keys-help.png"));
    desktop::pressEscapeInHelp();
    desktop::pumpPending();
    EXPECT_FALSE(desktop::helpWindowShown());
    WinDestroyHelpInstance(appState.hwndHelp);
    appState.hwndHelp = 0;
}

}  // namespace
