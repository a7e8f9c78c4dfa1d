// The pair view's row colours on a real screen (run under xvfb-run), with a
// light and a dark palette: each kind of row on a background of its own,
// the text readable on each, the selection's colours over them, and plain
// rows with the colours off. The checks read the pixels as drawn; each
// palette is photographed for a look.
#include "engine/PairList.h"
#include "platform/win/WindowRecord.h"
#include "state/AppState.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/xvfb/ListedEntry.h"
#include "tests/xvfb/WindowManager.h"
#include "ui/PairView.h"
#include "ui/StartUp.h"
#include "view/ContainerOperations.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SOURCE_FILE = 0, SOURCE_SIZE = 1, MARK = 4, TARGET_FILE = 5;

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The contrast of two colours as the web's accessibility guidelines reckon it.
double contrast(QColor a, QColor b)
{
    auto luminance = [](QColor c) {
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(45, 45, 48));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(38, 79, 120));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    return dark;
}

class RowColours : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        original_ = QApplication::palette();
        WinSetWindowPos(appState.hwndFrame, HWND_TOP, 0, 20, 1000, 600, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        desktop::pumpPending();
    }

    void TearDown() override
    {
        QApplication::setPalette(original_);
        MainWindowTest::TearDown();
        releaseState();
    }

    static QTableView* table()
    {
        return qobject_cast<QTableView*>(static_cast<QWidget*>(win::findWindow(appState.hwndContainer)->widget));
    }

    // One row of each kind, in this order: equal, source newer, target
    // newer, different under one time, source only, target only.
    static void showEachKind()
    {
        FileEntry* s = &appState.sourceList;
        FileEntry* t = &appState.targetList;
        s = s->next = listedEntry("a-equal.txt", 100, 10);
        t = t->next = listedEntry("a-equal.txt", 100, 10);
        s = s->next = listedEntry("b-source-newer.txt", 100, 11);
        t = t->next = listedEntry("b-source-newer.txt", 100, 10);
        s = s->next = listedEntry("c-target-newer.txt", 100, 10);
        t = t->next = listedEntry("c-target-newer.txt", 100, 11);
        s = s->next = listedEntry("d-different.txt", 100, 10);
        t = t->next = listedEntry("d-different.txt", 200, 10);
        s = s->next = listedEntry("e-source-only.txt", 100, 10);
        t = t->next = listedEntry("f-target-only.txt", 100, 10);
        BuildPairList();
        desktop::pumpPending();
    }

    // A cell's background, as drawn: a pixel near its left edge, where no text goes.
    static QColor background(const QImage& shot, int row, int column)
    {
        const QRect cell = table()->visualRect(table()->model()->index(row, column));
        return shot.pixelColor(cell.left() + 1, cell.center().y());
    }

    // The pixel of a cell's text that stands out most from `back`: its
    // strokes, whose contrast tells whether the text reads.
    static double textContrast(const QImage& shot, int row, int column, QColor back)
    {
        const QRect cell = table()->visualRect(table()->model()->index(row, column));
        double most = 1;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                most = std::max(most, contrast(shot.pixelColor(x, y), back));
        return most;
    }

    static QImage shot()
    {
        desktop::pumpPending();
        return table()->viewport()->grab().toImage();
    }

    // Every kind on a background of its own, the two newer kinds on one;
    // equal rows on the base colour; text readable on every one; a selected
    // row in the selection's colours (photographed so); and all on the base
    // with colours off.
    void checkPalette(const QPalette& palette, const std::string& screenshot)
    {
        QApplication::setPalette(palette);
        const QColor base = palette.color(QPalette::Base);
        QImage image = shot();
        std::vector<QColor> backs;
        for (int row = 0; row < 6; ++row) backs.push_back(background(image, row, MARK));
        EXPECT_EQ(backs[0], base) << "equal rows keep the base colour";
        EXPECT_EQ(backs[1], backs[2]) << "one kind for either side newer";
        EXPECT_EQ(backs[4], backs[5]) << "one kind for either side alone";
        const int kinds[] = {0, 1, 3, 4};
        for (int a : kinds)
            for (int b : kinds)
                if (a < b) {
                    EXPECT_GE(distance(backs[a], backs[b]), 30) << "rows " << a << " and " << b;
                }
        for (int row = 0; row < 6; ++row) {
            EXPECT_EQ(background(image, row, SOURCE_SIZE), backs[row]) << "the whole row, row " << row;
            EXPECT_EQ(background(image, row, TARGET_FILE), backs[row]) << "the whole row, row " << row;
            const int named = row == 5 ? TARGET_FILE : SOURCE_FILE;
            EXPECT_GE(textContrast(image, row, named, backs[row]), 4.5) << "row " << row;
            EXPECT_GE(contrast(palette.color(QPalette::Text), backs[row]), 4.5) << "row " << row;
        }
        auto* newer = reinterpret_cast<PairRecord*>(cnrNextRecord(appState.hwndContainer, nullptr));
        newer = reinterpret_cast<PairRecord*>(cnrNextRecord(appState.hwndContainer, &newer->core));
        WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, &newer->core, MPFROM2SHORT(TRUE, CRA_SELECTED));
        image = shot();
        // The selection's own colours, as readable as the palette makes them.
        const QColor highlight = palette.color(QPalette::Highlight);
        EXPECT_EQ(background(image, 1, MARK), highlight) << "the selection wins";
        EXPECT_GE(distance(highlight, backs[1]), 30) << "a selected row stands out from its kind";
        EXPECT_GE(textContrast(image, 1, SOURCE_FILE, highlight),
                  0.9 * contrast(palette.color(QPalette::HighlightedText), highlight));
        desktop::grabScreen(screenshotPath(screenshot));
        WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, &newer->core, MPFROM2SHORT(FALSE, CRA_SELECTED));

        showRowColours(appState.hwndContainer, false);
        image = shot();
        for (int row = 0; row < 6; ++row) EXPECT_EQ(background(image, row, MARK), base) << "off: row " << row;
        showRowColours(appState.hwndContainer, true);
    }

    QPalette original_;
};

TEST_F(RowColours, EachKindHasABackgroundOfItsOwnOnALightAndADarkPaletteAndTheTextReads)
{
    ASSERT_EQ(appState.rowColours, 1u) << "on by default";
    showEachKind();
    ASSERT_EQ(table()->model()->rowCount(), 6);
    QPalette light = QApplication::style()->standardPalette();
    {
        SCOPED_TRACE("light");
        checkPalette(light, "tandrel-row-colours-light.png");
    }
    {
        SCOPED_TRACE("dark");
        checkPalette(darkPalette(), "tandrel-row-colours-dark.png");
    }
}

}  // namespace
