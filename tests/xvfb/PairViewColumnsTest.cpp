// The program's pair view on a real screen (run under xvfb-run), filled by
// the engine from listings held in memory: sixty thousand rows scrolled to
// their end, a name of 230 characters, a column widened by dragging its
// header divider. Each is photographed for a look. The checks read the
// widgets themselves, as drawn with the server's fonts.
#include "engine/CompareRun.h"
#include "engine/ContentCompare.h"
#include "engine/PairList.h"
#include "platform/win/WindowRecord.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "tests/xvfb/ListedEntry.h"
#include "tests/xvfb/WindowManager.h"
#include "ui/StartUp.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SOURCE_FILE = 0, SOURCE_SIZE = 1, SOURCE_DATE = 2, SOURCE_TIME = 3, MARK = 4, TARGET_FILE = 5,
              TARGET_SIZE = 6, TARGET_DATE = 7, TARGET_TIME = 8;
const int WHOLE_COLUMNS[] = {SOURCE_SIZE, SOURCE_DATE, SOURCE_TIME, MARK, TARGET_SIZE, TARGET_DATE, TARGET_TIME};

struct Listed {
    std::string name;
    ULONGLONG size;
    bool inSource, inTarget;
};

class PairViewColumns : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        WinSetWindowPos(appState.hwndFrame, HWND_TOP, 0, 20, 1000, 600, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        desktop::pumpPending();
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

    // The pair view rebuilt from these files, in name order, as a compare run does.
    static void showFiles(const std::vector<Listed>& files)
    {
        FileEntry* source = &appState.sourceList;
        FileEntry* target = &appState.targetList;
        for (const Listed& file : files) {
            if (file.inSource) source = source->next = listedEntry(file.name, file.size, 23);
            if (file.inTarget) target = target->next = listedEntry(file.name, file.size, 22);
        }
        BuildPairList();
        desktop::pumpPending();
    }

    // Whether a cell's text is wider than its column leaves it, as drawn.
    static bool cut(int row, int column)
    {
        QTableView* view = table();
        QString text = view->model()->data(view->model()->index(row, column)).toString();
        int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        return view->fontMetrics().horizontalAdvance(text) > view->columnWidth(column) - 2 * margin;
    }

    static int sumOfWidths()
    {
        int sum = 0;
        for (int i = 0; i < table()->model()->columnCount(); ++i) sum += table()->columnWidth(i);
        return sum;
    }

    static void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    // Drags the divider at the right end of a column's title by `dx` pixels.
    static void dragDivider(int column, int dx)
    {
        QHeaderView* header = table()->horizontalHeader();
        QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, header->height() / 2);
        mouse(header->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(header->viewport(), QEvent::MouseMove, at + QPoint(dx / 2, 0), Qt::NoButton, Qt::LeftButton);
        mouse(header->viewport(), QEvent::MouseMove, at + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
        mouse(header->viewport(), QEvent::MouseButtonRelease, at + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
        desktop::pumpPending();
    }
};

// The first half of the rows holds target files only: the source's date,
// time and size columns were sized from those empty cells, and every
// source date further down read "16 N...".
TEST_F(PairViewColumns, SixtyThousandRowsScrolledToTheirEndShowEveryDateTimeAndSizeWhole)
{
    std::vector<Listed> files;
    char name[32];
    for (int i = 0; i < 30000; ++i) {
        std::snprintf(name, sizeof name, "a%05d.log", i);
        files.push_back({name, static_cast<ULONGLONG>(i), false, true});
    }
    for (int i = 0; i < 30000; ++i) {
        std::snprintf(name, sizeof name, "b%05d.dat", i);
        files.push_back({name, 4000000000ULL + static_cast<ULONGLONG>(i) * 1000003ULL, true, i % 3 != 0});
    }
    showFiles(files);
    QTableView* view = table();
    ASSERT_EQ(view->model()->rowCount(), 60000);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    desktop::pumpPending();
    EXPECT_EQ(view->currentIndex().row(), 59999) << "Ctrl+End goes to the last row";
    EXPECT_EQ(view->rowAt(view->viewport()->height() - 1), 59999) << "and shows it";
    std::vector<std::string> cutCells;
    for (int row = 59950; row < 60000; ++row)
        for (int column : WHOLE_COLUMNS)
            if (cut(row, column))
                cutCells.push_back(view->model()->data(view->model()->index(row, column)).toString().toStdString());
    EXPECT_EQ(cutCells.size(), 0u) << "first cut: " << (cutCells.empty() ? "" : cutCells.front());
    EXPECT_LE(sumOfWidths(), view->viewport()->width());
    desktop::grabScreen(screenshotPath("tandrel-pair-view-60000-rows-end.png"));
}

// One name of 230 characters widened its column until the target half,
// titles and all, was off screen.
TEST_F(PairViewColumns, ALongNameIsCutInItsMiddleAndBothHalvesStayOnScreen)
{
    const std::string name230 = "Quarterly-report-" + std::string(200, 'x') + "-final-v2.odt";
    ASSERT_EQ(name230.size(), 230u);
    showFiles({{"Makefile", 1017, true, true},
               {name230, 123456789, true, true},
               {"README.md", 2048, true, false},
               {"notes.txt", 77, false, true}});
    QTableView* view = table();
    QHeaderView* header = view->horizontalHeader();
    EXPECT_LE(header->sectionViewportPosition(TARGET_TIME) + header->sectionSize(TARGET_TIME),
              header->viewport()->width())
        << "the last title ends inside the view";
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "nothing lies beyond the view's right edge";
    for (int row = 0; row < 4; ++row)
        for (int column : WHOLE_COLUMNS) EXPECT_FALSE(cut(row, column)) << "row " << row << " column " << column;
    ASSERT_TRUE(cut(1, SOURCE_FILE));
    EXPECT_EQ(view->textElideMode(), Qt::ElideMiddle);
    EXPECT_GE(view->columnWidth(SOURCE_FILE), header->sectionSizeHint(SOURCE_FILE)) << "its title shows whole";

    // Resting the pointer on the cut name shows it whole.
    QRect cell = view->visualRect(view->model()->index(1, SOURCE_FILE));
    QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &help);
    desktop::pumpPending();
    EXPECT_TRUE(QToolTip::isVisible());
    // The whole name, in lines that each fit the screen: its end is read too.
    std::string shown = QToolTip::text().toStdString();
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    EXPECT_EQ(shown, name230);
    int tips = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->inherits("QTipLabel") || !window->isVisible()) continue;
        tips += 1;
        EXPECT_TRUE(window->screen()->geometry().contains(window->frameGeometry()))
            << "the tool tip stands inside the screen";
    }
    EXPECT_EQ(tips, 1);
    desktop::grabScreen(screenshotPath("tandrel-pair-view-long-name.png"));
    QToolTip::hideText();
}

// The user widens a column by its divider; the width stays through a
// resize of the window and a rescan, and a double click on the divider
// gives the column back to the layout.
TEST_F(PairViewColumns, ADraggedDividerKeepsItsWidthThroughResizesAndRescans)
{
    const std::vector<Listed> files = {{"Makefile", 1017, true, true},
                                       {"main.cpp", 23456, true, true},
                                       {"pairs.cpp", 8123, true, false},
                                       {"view.cpp", 4567, false, true}};
    showFiles(files);
    QTableView* view = table();
    std::vector<int> laidOut;
    for (int i = 0; i < 9; ++i) laidOut.push_back(view->columnWidth(i));

    dragDivider(SOURCE_FILE, 80);
    EXPECT_EQ(view->columnWidth(SOURCE_FILE), laidOut[SOURCE_FILE] + 80);
    EXPECT_EQ(sumOfWidths(), view->viewport()->width()) << "the other name column gave way";
    desktop::grabScreen(screenshotPath("tandrel-pair-view-dragged-column.png"));

    WinSetWindowPos(appState.hwndFrame, HWND_TOP, 0, 20, 900, 560, SWP_SIZE | SWP_MOVE);
    desktop::pumpPending();
    EXPECT_EQ(view->columnWidth(SOURCE_FILE), laidOut[SOURCE_FILE] + 80) << "after a resize";
    showFiles(files);
    EXPECT_EQ(view->columnWidth(SOURCE_FILE), laidOut[SOURCE_FILE] + 80) << "after a rescan";

    // A date column dragged narrower than its dates stops where they still show whole.
    dragDivider(TARGET_DATE, -60);
    for (int row = 0; row < 4; ++row) EXPECT_FALSE(cut(row, TARGET_DATE)) << row;

    WinSetWindowPos(appState.hwndFrame, HWND_TOP, 0, 20, 1000, 600, SWP_SIZE | SWP_MOVE);
    desktop::pumpPending();
    QHeaderView* header = table()->horizontalHeader();
    for (int column : {SOURCE_FILE, TARGET_DATE}) {
        QPoint divider(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, header->height() / 2);
        mouse(header->viewport(), QEvent::MouseButtonDblClick, divider, Qt::LeftButton, Qt::LeftButton);
        mouse(header->viewport(), QEvent::MouseButtonRelease, divider, Qt::LeftButton, Qt::NoButton);
    }
    desktop::pumpPending();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(view->columnWidth(i), laidOut[static_cast<size_t>(i)]) << "column " << i;
}

// After a content compare, three kinds of row as the user meets them: the
// same bytes under other times, other bytes under one time, and a newer
// file; each mark's tool tip says why, and so does the line above the list
// for the row with the cursor.
TEST_F(PairViewColumns, AfterAContentCompareEachMarkSaysWhy)
{
    TempDir source, target;
    const struct {
        const char* name;
        const char* sourceBytes;
        const char* targetBytes;
        int sourceSecond;  // the target's is 50
        const char* mark;
        const char* tip;
    } rows[] = {
        {"copied.c", "int copied;", "int copied;", 58, "==", "The same bytes under other time stamps"},
        {"edited.c", "int edited;", "int editeD;", 50, "<>", "The same time stamp and size; the bytes differ"},
        {"newer.c", "int newer = 2;", "int newer;", 58, ">>", "The source file is newer"},
    };
    for (const auto& row : rows) {
        source.writeFile(row.name, row.sourceBytes);
        target.writeFile(row.name, row.targetBytes);
        setLocalMtime(source.host(row.name), 2026, 3, 15, 13, 45, row.sourceSecond);
        setLocalMtime(target.host(row.name), 2026, 3, 15, 13, 45, 50);
    }
    std::strcpy(appState.sourceDir, source.platform().c_str());
    std::strcpy(appState.targetDir, target.platform().c_str());
    WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_COMPARE_CONTENTS), nullptr);
    ASSERT_TRUE(desktop::pumpUntil([] { return desktop::shownRowCount(appState.hwndContainer) == 3; }));
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive() && !contentCompareActive(); }));
    desktop::pumpPending();

    QTableView* view = table();
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(desktop::cellText(appState.hwndContainer, row, MARK), rows[row].mark) << rows[row].name;
        QRect cell = view->visualRect(view->model()->index(row, MARK));
        QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view->viewport(), &help);
        desktop::pumpPending();
        EXPECT_TRUE(QToolTip::isVisible()) << rows[row].name;
        EXPECT_EQ(QToolTip::text().toStdString(), rows[row].tip) << rows[row].name;
    }
    // The cursor on the edited row: the line above the list says it too.
    desktop::clickRow(appState.hwndContainer, 1);
    desktop::pumpPending();
    EXPECT_EQ(itemText(ID_ROW_STATUS), rows[1].tip);
    EXPECT_EQ(itemText(ID_CONTENT_PROGRESS).rfind("Read 2 pairs, 22 bytes, in ", 0), 0u)
        << itemText(ID_CONTENT_PROGRESS);
    EXPECT_EQ(itemText(ID_STATUS_TEXT), "*\nAll files\n2 differences");
    // The tool tip of the copied row stays up for the photograph.
    QRect cell = view->visualRect(view->model()->index(0, MARK));
    QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &help);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible()) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
    }
    desktop::pumpPending();
    desktop::grabScreen(screenshotPath("tandrel-pair-view-content-marks.png"));
    QToolTip::hideText();
}

}  // namespace
