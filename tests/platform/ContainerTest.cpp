/*
 * Tests drive a container control through window messages and simulated mouse and key input. They
 * check row insertion and refresh, owner drawing, emphasis reports, selection walks, row menus,
 * accelerators, column widths, cut names with tool tips, and filters. The fixture builds a 600 by
 * 400 frame holding a detail view, and the tests read back the owner messages that were recorded.
 * Inserted rows show only after CM_INVALIDATEDETAILFIELDINFO, so most tests send it once their
 * rows are in. The pair view tests build a nine-column view and read its computed column widths
 * from the presentation layer.
 */
#include "platform/qt/QtContainerView.h"
#include "platform/win/Presentation.h"
#include "platform/win/WindowRecord.h"
#include "tests/support/DetailView.h"
#include "tests/support/WindowFixture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Row = TestRow;

// Control id of the fixture's detail view; the tests match it against the low word of each
// WM_CONTROL mp1 so that reports from other views are not counted.
constexpr ULONG ID_VIEW = 257;

// Fixture shared by every test below: it owns the frame, its client and the detail view, five test
// rows with their names, and helpers that insert rows and count emphasis reports.
class Container : public WindowTest {
protected:
    // The base SetUp runs first, so the message recording the tests read later is in place before
    // any window is made.
    void SetUp() override
    {
        WindowTest::SetUp();
        // The frame is sized before the view is created, and the view gets the same 600 by 400
        // size, so rows and columns have room to show.
        frame = createFrame(&client);
        WinSetWindowPos(frame, HWND_TOP, 0, 0, 600, 400, SWP_SIZE);
        view = createDetailView(client, ID_VIEW, 600, 400);
    }

    // Wraps insertTestRow with a non-fatal check: a failed insert is reported but the null is
    // still returned, so callers that dereference it fail at that point.
    Row* insertRow(const char* name, ULONG size)
    {
        Row* row = insertTestRow(view, name, size);
        EXPECT_NE(row, nullptr);
        return row;
    }

    // Fills rows[0..4] with alpha to epsilon at sizes 100 to 500 (row i gets 100*(i+1)), then
    // refreshes and pumps pending messages so the five rows are shown before the test starts.
    void insertFive()
    {
        for (int i = 0; i < 5; ++i) rows[i] = insertRow(names[i], 100 * (i + 1));
        WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
        desktop::pumpPending();
    }

    // CN_EMPHASIS reports for one record whose mask holds `bit`.
    int reports(Row* row, ULONG bit)
    {
        // Only WM_CONTROL messages whose notify code is CN_EMPHASIS and whose id is ID_VIEW are
        // counted, and only when the record matches and its mask holds bit. A report that changes
        // only the cursor therefore does not count for CRA_SELECTED.
        int count = 0;
        for (const RecordedMessage& m : received(WM_CONTROL)) {
            if (SHORT2FROMMP(m.mp1) != CN_EMPHASIS || SHORT1FROMMP(m.mp1) != ID_VIEW) continue;
            if (m.emphasis.pRecord == &row->core && (m.emphasis.fEmphasisMask & bit)) ++count;
        }
        return count;
    }

    // Handles are zero until SetUp fills them; rows stays null until a test inserts its rows.
    HWND frame = 0, client = 0, view = 0;
    Row* rows[5] = {};
    // The name pointers are kept by the rows, so these literals must outlive them.
    const char* names[5] = {"alpha", "beta", "gamma", "delta", "epsilon"};
};

// The rows are inserted without a refresh, so none shows until CM_INVALIDATEDETAILFIELDINFO. After
// it, row 1 (beta) holds size 100*(1+1) = 200 in column 1.
TEST_F(Container, RowsInsertedWithoutRepaintShowAtTheRefreshWithTitlesAndCells)
{
    for (int i = 0; i < 5; ++i) rows[i] = insertRow(names[i], 100 * (i + 1));
    // Checks that inserting a row does not repaint the view by itself.
    EXPECT_EQ(desktop::shownRowCount(view), 0) << "shown before the refresh";
    WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    EXPECT_EQ(desktop::shownRowCount(view), 5);
    EXPECT_EQ(desktop::headerText(view, 0), "Name");
    EXPECT_EQ(desktop::headerText(view, 3), "Time");
    EXPECT_EQ(desktop::cellText(view, 1, 0), "beta");
    EXPECT_EQ(desktop::cellText(view, 1, 1), "200");
    // Only part of the date text is checked, since its full format is left to the presentation.
    EXPECT_NE(desktop::cellText(view, 1, 2).find("2026"), std::string::npos) << desktop::cellText(view, 1, 2);
    EXPECT_EQ(desktop::cellText(view, 1, 3), "13:45:58");

    // Walking in item order.
    PRECORDCORE walked = static_cast<PRECORDCORE>(
        WinSendMsg(view, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
    // Walks from CMA_FIRST through CMA_NEXT until a null record, checking that each step returns
    // the row inserted at that position.
    int count = 0;
    while (walked) {
        EXPECT_EQ(walked, &rows[count]->core);
        ++count;
        walked = static_cast<PRECORDCORE>(
            WinSendMsg(view, CM_QUERYRECORD, walked, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
    }
    EXPECT_EQ(count, 5);
}

// Every cell's text is first offered to the owner as WM_DRAWITEM. drawItemAnswer is the owner's
// reply: true means the owner drew the cell, so its text stays empty.
TEST_F(Container, EveryCellAsksTheOwnerFirstAndADrawnCellStaysEmpty)
{
    insertFive();
    // Recorded messages are cleared so that only the WM_DRAWITEM from the next cellText call is
    // seen.
    clearReceived();
    drawItemAnswer = false;
    EXPECT_EQ(desktop::cellText(view, 2, 0), "gamma");
    auto asked = received(WM_DRAWITEM);
    // Exactly one request is expected for one cell.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(asked[0].mp1), ID_VIEW);
    EXPECT_EQ(asked[0].ownerItem.hwnd, view);
    // The item names the row and the column's field.
    EXPECT_EQ(asked[0].drawItem.pRecord, &rows[2]->core);
    ASSERT_NE(asked[0].drawItem.pFieldInfo, nullptr);
    // Column 0 is the name field, so its field info points at Row::name.
    EXPECT_EQ(asked[0].drawItem.pFieldInfo->offStruct, offsetof(Row, name));

    drawItemAnswer = true;
    // With the owner claiming the drawing, both the size cell and the name cell come back empty.
    EXPECT_EQ(desktop::cellText(view, 2, 1), "");
    EXPECT_EQ(desktop::cellText(view, 2, 0), "");
    drawItemAnswer = false;
    // Once the answer is false again, the same row's size shows as 300 (100*(2+1)).
    EXPECT_EQ(desktop::cellText(view, 2, 1), "300");
}

// A plain click toggles the clicked row's selection and moves the cursor to it. Each real change
// raises exactly one CN_EMPHASIS for that row.
TEST_F(Container, EachSelectionChangeIsOneEmphasisReportPerRow)
{
    insertFive();
    clearReceived();
    // Rows 1 and 3 are clicked in turn, so both become selected, each with one report.
    desktop::clickRow(view, 1);
    desktop::clickRow(view, 3);
    EXPECT_EQ(reports(rows[1], CRA_SELECTED), 1);
    EXPECT_EQ(reports(rows[3], CRA_SELECTED), 1);
    EXPECT_TRUE(rows[1]->core.flRecordAttr & CRA_SELECTED);
    // The cursor left row 1: reported, but not as a selection change.
    EXPECT_EQ(reports(rows[1], CRA_CURSORED), 2);

    WinSendMsg(view, CM_SETRECORDEMPHASIS, rows[4], MPFROM2SHORT(TRUE, CRA_SELECTED));
    // Setting a flag that is already set changes nothing, so the count for row 4 stays at 1.
    WinSendMsg(view, CM_SETRECORDEMPHASIS, rows[4], MPFROM2SHORT(TRUE, CRA_SELECTED));  // no change: no report
    EXPECT_EQ(reports(rows[4], CRA_SELECTED), 1);

    // The selected rows, in order.
    std::vector<PRECORDCORE> selected;
    // The walk starts from CMA_FIRST and passes each found record back in as the next starting
    // point. It stops at null, which gives the selected rows in item order.
    MPARAM after = MPFROMLONG(CMA_FIRST);
    while (auto* next = static_cast<PRECORDCORE>(
               WinSendMsg(view, CM_QUERYRECORDEMPHASIS, after, MPFROMSHORT(CRA_SELECTED)))) {
        selected.push_back(next);
        after = next;
    }
    EXPECT_EQ(selected, (std::vector<PRECORDCORE>{&rows[1]->core, &rows[3]->core, &rows[4]->core}));

    // Row 3 is already selected, so this click clears it and adds its second selection report.
    desktop::clickRow(view, 3);  // a click toggles
    EXPECT_FALSE(rows[3]->core.flRecordAttr & CRA_SELECTED);
    EXPECT_EQ(reports(rows[3], CRA_SELECTED), 2);
}

// Shift with a click or a cursor key selects every row from the cursored
// row to the one it lands on; rows selected already stay so, and the
// reports of each input come between CN_BEGINEMPHASIS and CN_ENDEMPHASIS.
TEST_F(Container, ShiftClicksAndShiftKeysSelectRanges)
{
    using desktop::Key;
    // Each case makes a plain click first, which puts the cursor on that row and selects it. It
    // then runs the shifted input and gives the expected selection and cursor. For "up" from row 2
    // the range is rows 1 to 2 and the cursor ends on row 1.
    struct Case {
        const char* name;
        int clicked;  // a plain click first: the cursor, selected
        std::function<void(HWND)> shifted;
        std::vector<int> selected;
        int cursored;
    };
    const Case cases[] = {
        {"click down", 1, [](HWND v) { desktop::shiftClickRow(v, 3); }, {1, 2, 3}, 3},
        {"click up", 3, [](HWND v) { desktop::shiftClickRow(v, 0); }, {0, 1, 2, 3}, 0},
        {"two downs", 1,
         [](HWND v) {
             desktop::pressKey(v, Key::Down, true);
             desktop::pressKey(v, Key::Down, true);
         },
         {1, 2, 3}, 3},
        {"up", 2, [](HWND v) { desktop::pressKey(v, Key::Up, true); }, {1, 2}, 1},
        {"home", 3, [](HWND v) { desktop::pressKey(v, Key::Home, true); }, {0, 1, 2, 3}, 0},
        {"end", 2, [](HWND v) { desktop::pressKey(v, Key::End, true); }, {2, 3, 4}, 4},
        {"page down", 0, [](HWND v) { desktop::pressKey(v, Key::PageDown, true); }, {0, 1, 2, 3, 4}, 4},
    };
    // Every case starts from no selection. The plain click then makes its row the only selected
    // one, and the recording is cleared so that only the shifted input's messages are checked.
    insertFive();
    for (const Case& c : cases) {
        // Each row is deselected one by one, because the previous case left its range selected.
        for (Row* row : rows) WinSendMsg(view, CM_SETRECORDEMPHASIS, row, MPFROM2SHORT(FALSE, CRA_SELECTED));
        desktop::clickRow(view, c.clicked);
        clearReceived();
        c.shifted(view);
        std::vector<int> selected;
        for (int i = 0; i < 5; ++i)
            if (rows[i]->core.flRecordAttr & CRA_SELECTED) selected.push_back(i);
        EXPECT_EQ(selected, c.selected) << c.name;
        auto cursored = static_cast<PRECORDCORE>(
            WinSendMsg(view, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_CURSORED)));
        EXPECT_EQ(cursored, &rows[c.cursored]->core) << c.name;
        // One report per row that became selected, inside the brackets.
        for (int i : c.selected) EXPECT_EQ(reports(rows[i], CRA_SELECTED), i == c.clicked ? 0 : 1) << c.name << i;
        std::vector<USHORT> notes;
        // Every WM_CONTROL notify code of the input is collected in order. The first must be
        // CN_BEGINEMPHASIS, the last CN_ENDEMPHASIS, and the counts of the two must match.
        for (const RecordedMessage& m : received(WM_CONTROL)) notes.push_back(SHORT2FROMMP(m.mp1));
        ASSERT_FALSE(notes.empty()) << c.name;
        EXPECT_EQ(notes.front(), CN_BEGINEMPHASIS) << c.name;
        EXPECT_EQ(notes.back(), CN_ENDEMPHASIS) << c.name;
        EXPECT_EQ(std::count(notes.begin(), notes.end(), CN_BEGINEMPHASIS),
                  std::count(notes.begin(), notes.end(), CN_ENDEMPHASIS))
            << c.name;
    }
    // A plain click still toggles one row.
    desktop::clickRow(view, 2);
    EXPECT_FALSE(rows[2]->core.flRecordAttr & CRA_SELECTED);
}

// A right click, or the Menu key on the cursored row, asks the owner for
// the row's menu with the column and the place; the row is cursored and
// selected first, and one that was selected stays so.
TEST_F(Container, ARightClickAndTheMenuKeyAskForTheRowsMenu)
{
    insertFive();
    // Collects the CN_ROWMENU requests from ID_VIEW out of what has been recorded so far.
    auto menus = [] {
        std::vector<CNRROWMENUINFO> asked;
        for (const RecordedMessage& m : received(WM_CONTROL))
            if (SHORT2FROMMP(m.mp1) == CN_ROWMENU && SHORT1FROMMP(m.mp1) == ID_VIEW) asked.push_back(m.rowMenu);
        return asked;
    };
    clearReceived();
    // Right click on row 2, column 3. Column 3 is the time field, which is why offStruct is
    // expected to be Row::time.
    desktop::rightClickRow(view, 2, 3);
    std::vector<CNRROWMENUINFO> asked = menus();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].pRecord, &rows[2]->core);
    ASSERT_NE(asked[0].pFieldInfo, nullptr);
    EXPECT_EQ(asked[0].pFieldInfo->offStruct, offsetof(Row, time));
    EXPECT_TRUE(rows[2]->core.flRecordAttr & CRA_SELECTED);
    EXPECT_TRUE(rows[2]->core.flRecordAttr & CRA_CURSORED);
    EXPECT_EQ(reports(rows[2], CRA_SELECTED), 1);
    // The pointer position of this first menu is kept, so the later menus can be checked as left
    // of it and below it.
    const POINTL third = asked[0].ptlPointer;
    EXPECT_GT(third.x, 0);
    EXPECT_LT(third.x, 600);
    EXPECT_GT(third.y, 0);
    EXPECT_LT(third.y, 400);

    // Again on the selected row, lower down on its name: still selected.
    clearReceived();
    // Column 0 is the name column, left of the time column, so the pointer x must be smaller than
    // before.
    desktop::rightClickRow(view, 2, 0);
    asked = menus();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(rows[2]->core.flRecordAttr & CRA_SELECTED);
    EXPECT_EQ(asked[0].pFieldInfo->offStruct, offsetof(Row, name));
    EXPECT_LT(asked[0].ptlPointer.x, third.x);

    // The Menu key: the cursored row, under it.
    desktop::clickRow(view, 4);
    // The first click selects row 4 and the second toggles it off again. The Menu key must
    // therefore select the cursored row itself, which the check below confirms.
    desktop::clickRow(view, 4);
    clearReceived();
    desktop::pressKey(view, desktop::Key::Menu);
    asked = menus();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].pRecord, &rows[4]->core);
    EXPECT_TRUE(rows[4]->core.flRecordAttr & CRA_SELECTED);
    // Row 4 lies lower in the view than row 2, and the test expects its pointer y to be smaller.
    EXPECT_LT(asked[0].ptlPointer.y, third.y) << "row 4 stands below row 2";
}

// The selected rows of a view in item order, asked as the program asks:
// the first, then each next one.
std::vector<PRECORDCORE> selectedWalk(HWND view)
{
    // Same loop as in the selection test; it starts from CMA_FIRST and feeds each found record
    // back in until the query returns null.
    std::vector<PRECORDCORE> selected;
    MPARAM after = MPFROMLONG(CMA_FIRST);
    while (auto* next = static_cast<PRECORDCORE>(
               WinSendMsg(view, CM_QUERYRECORDEMPHASIS, after, MPFROMSHORT(CRA_SELECTED)))) {
        selected.push_back(next);
        after = next;
    }
    return selected;
}

// Returns the first selected record in item order, or null when no row is selected.
PRECORDCORE firstSelected(HWND view)
{
    return static_cast<PRECORDCORE>(
        WinSendMsg(view, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_SELECTED)));
}

// Every way a row's selection or place changes, mixed at random (a fixed
// seed) over a few hundred rows: the first selected row and the walk over
// the selection always agree with a plain list kept beside the view.
TEST_F(Container, TheSelectedRowsAreFoundAfterEveryKindOfChange)
{
    // The model mirrors the view's item order, so the expected selection can be read straight from
    // each record's flRecordAttr.
    std::vector<PRECORDCORE> model;  // the rows in item order
    auto expectedSelection = [&] {
        std::vector<PRECORDCORE> selected;
        for (PRECORDCORE r : model)
            if (r->flRecordAttr & CRA_SELECTED) selected.push_back(r);
        return selected;
    };
    // Kept as a writable array because Row::name takes a non-const char pointer, which a string
    // literal cannot give in C++.
    static char name[] = "row";
    auto allocate = [&](bool selected) {
        // The extra size asked for is whatever Row holds beyond its MINIRECORDCORE.
        auto* row = static_cast<Row*>(
            WinSendMsg(view, CM_ALLOCRECORD, MPFROMLONG(sizeof(Row) - sizeof(MINIRECORDCORE)), MPFROMLONG(1)));
        row->name = name;
        if (selected) row->core.flRecordAttr |= CRA_SELECTED;
        return &row->core;
    };
    // Puts the record at index place. Place 0 goes first, and a place inside the list goes after
    // model[place - 1]. A place at or past the end keeps CMA_END, and the model is clamped to the
    // same spot with std::min.
    auto insertAfter = [&](PRECORDCORE record, size_t place) {
        // fInvalidateRecord is FALSE, so inserting does not refresh the view.
        RECORDINSERT insert{sizeof(RECORDINSERT), reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, 1};
        if (place == 0)
            insert.pRecordOrder = reinterpret_cast<PRECORDCORE>(CMA_FIRST);
        else if (place < model.size())
            insert.pRecordOrder = model[place - 1];
        ASSERT_TRUE(WinSendMsg(view, CM_INSERTRECORD, record, &insert));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(std::min(place, model.size())), record);
    };
    // Every seventh row, starting at index 3, starts selected: indices 3, 10, 17 and on to 297,
    // which is 43 rows.
    for (size_t i = 0; i < 300; ++i) insertAfter(allocate(i % 7 == 3), model.size());
    WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);

    unsigned seed = 12345;
    // A linear congruential step on unsigned arithmetic, which wraps instead of overflowing. The
    // low 8 bits are dropped before the modulo, and the fixed seed repeats the same sequence on
    // every run.
    auto random = [&seed](size_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<size_t>((seed >> 8) % below);
    };
    for (int step = 0; step < 4000; ++step) {
        // Kinds 0 to 2 deselect the first selected row, 3 and 4 set a random state, 5 removes, 6
        // inserts. 7 clicks only on every 40th step, and all other cases, including 7 on other
        // steps, select.
        size_t kind = random(10);
        // With no rows left only an insert can run, because every other kind indexes the model.
        if (model.empty()) kind = 6;
        // Place is always below the model size. For an insert a second random place is drawn in
        // [0, size], so the record can also go at the end.
        size_t place = random(std::max<size_t>(model.size(), 1));
        if (kind < 3) {
            // Deselect the first selected row, as "Deselect all" walks down.
            if (PRECORDCORE first = firstSelected(view))
                WinSendMsg(view, CM_SETRECORDEMPHASIS, first, MPFROM2SHORT(FALSE, CRA_SELECTED));
        } else if (kind < 5) {
            bool on = random(2) == 0;
            WinSendMsg(view, CM_SETRECORDEMPHASIS, model[place], MPFROM2SHORT(on, CRA_SELECTED));
        } else if (kind == 5) {
            PRECORDCORE gone = model[place];
            // CM_REMOVERECORD takes an array of records, here the address of one pointer with a
            // count of 1, and CMA_FREE frees the record.
            WinSendMsg(view, CM_REMOVERECORD, &gone, MPFROM2SHORT(1, CMA_FREE));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(place));
        } else if (kind == 6) {
            insertAfter(allocate(random(2) == 0), random(model.size() + 1));
        } else if (kind == 7 && step % 40 == 0) {
            // A click and the space bar on a shown row.
            WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
            // The refresh first makes sure the rows are shown, so the click lands on shown row
            // place, which is also model[place] because nothing is filtered.
            desktop::clickRow(view, static_cast<int>(place));
        } else {
            WinSendMsg(view, CM_SETRECORDEMPHASIS, model[place], MPFROM2SHORT(TRUE, CRA_SELECTED));
        }
        std::vector<PRECORDCORE> expected = expectedSelection();
        // The first selected row is compared on every step; the full walk costs more and is
        // compared on every 25th step.
        ASSERT_EQ(firstSelected(view), expected.empty() ? nullptr : expected.front()) << "step " << step;
        if (step % 25 == 0) {
            ASSERT_EQ(selectedWalk(view), expected) << "step " << step;
        }
    }
}

// Rows taken from the top in large numbers are let go of in one move; the
// selected rows below keep being found.
TEST_F(Container, TheFirstSelectedRowIsFoundAfterManyRowsLeaveTheTop)
{
    // A writable array, since Row::name takes a non-const char pointer.
    static char name[] = "row";
    std::vector<Row*> many;
    // Row i gets size i, so many[i] is also the row at position i.
    for (int i = 0; i < 12000; ++i) many.push_back(insertTestRow(view, name, static_cast<ULONG>(i)));
    for (int i : {7000, 7001, 11000})
        WinSendMsg(view, CM_SETRECORDEMPHASIS, many[static_cast<size_t>(i)], MPFROM2SHORT(TRUE, CRA_SELECTED));
    ASSERT_EQ(firstSelected(view), &many[7000]->core);
    // Rows 0 to 7000 are removed, which is 7001 rows including the selected row 7000. That leaves
    // 7001 as the first selected row.
    for (int i = 0; i < 7001; ++i) {
        PRECORDCORE gone = &many[static_cast<size_t>(i)]->core;
        WinSendMsg(view, CM_REMOVERECORD, &gone, MPFROM2SHORT(1, CMA_FREE));
    }
    EXPECT_EQ(firstSelected(view), &many[7001]->core);
    EXPECT_EQ(selectedWalk(view), (std::vector<PRECORDCORE>{&many[7001]->core, &many[11000]->core}));
    // Selecting 7002 and then clearing 7001 moves the first selected row down by one; this checks
    // that the view still follows changes after the large removal.
    WinSendMsg(view, CM_SETRECORDEMPHASIS, many[7002], MPFROM2SHORT(TRUE, CRA_SELECTED));
    WinSendMsg(view, CM_SETRECORDEMPHASIS, many[7001], MPFROM2SHORT(FALSE, CRA_SELECTED));
    EXPECT_EQ(firstSelected(view), &many[7002]->core);
}

TEST_F(Container, RemovedRowsLeaveTheViewAtOnceAndTheWalkGoesOn)
{
    // Rows 0 and 1 are removed without a refresh, so the shown rows still count five until
    // CM_INVALIDATEDETAILFIELDINFO.
    insertFive();
    for (int i = 0; i < 2; ++i) {
        PRECORDCORE first = &rows[i]->core;
        WinSendMsg(view, CM_REMOVERECORD, &first, MPFROM2SHORT(1, CMA_FREE));
    }
    // Until the next refresh the removed rows show empty, never freed memory.
    EXPECT_EQ(desktop::cellText(view, 0, 0), "");
    // Shown row 2 still holds gamma, because the shown rows keep their positions until the
    // refresh.
    EXPECT_EQ(desktop::cellText(view, 2, 0), "gamma");
    // The item-order walk, unlike the shown rows, already begins with gamma.
    auto* first =
        static_cast<PRECORDCORE>(WinSendMsg(view, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
    EXPECT_EQ(first, &rows[2]->core);
    WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    // After the refresh only gamma, delta and epsilon remain, with gamma on top.
    EXPECT_EQ(desktop::shownRowCount(view), 3);
    EXPECT_EQ(desktop::cellText(view, 0, 0), "gamma");
}

TEST_F(Container, AcceleratorsWorkInBothLetterCasesWhileTheViewHasTheFocus)
{
    // Ctrl with c or C is bound to command 2101, and Alt with c or C to 2100, so both letter cases
    // lead to the same command.
    WinRegisterAccelTable({256, 437, {{AF_CHAR | AF_CONTROL, 'c', 2101}, {AF_CHAR | AF_ALT, 'c', 2100},
                                      {AF_CHAR | AF_CONTROL, 'C', 2101}, {AF_CHAR | AF_ALT, 'C', 2100}}});
    ULONG flags = FCF_TITLEBAR | FCF_ACCELTABLE;
    HWND accelClient = 0;
    // FCF_ACCELTABLE gives this frame the accelerator table registered above; the fixture's own
    // frame is not used here.
    HWND accelFrame = createFrame(&accelClient, flags);
    HWND focusView = WinCreateWindow(accelClient, WC_CONTAINER, nullptr, CCS_MULTIPLESEL | WS_VISIBLE, 0, 0, 200, 100,
                                     accelClient, HWND_TOP, ID_VIEW, nullptr, nullptr);
    (void)accelFrame;
    // Focus goes to the container, so the key presses must pass through its frame's accelerators
    // to produce commands.
    WinSetFocus(HWND_DESKTOP, focusView);
    clearReceived();
    // From the expected commands, the first flag after the key is Control and the second is Alt.
    // So Ctrl+c and Ctrl+C each give 2101, Alt+c gives 2100, and Ctrl+x gives nothing.
    desktop::pressKey(focusView, 'c', true, false);
    desktop::pressKey(focusView, 'C', true, false);
    desktop::pressKey(focusView, 'c', false, true);
    desktop::pressKey(focusView, 'x', true, false);  // not in the table
    desktop::pumpPending();
    std::vector<USHORT> commands;
    for (const RecordedMessage& m : received(WM_COMMAND)) {
        // Each command goes to the frame's client, with the accelerator source in mp2.
        EXPECT_EQ(m.hwnd, accelClient);
        EXPECT_EQ(SHORT1FROMMP(m.mp2), CMDSRC_ACCELERATOR);
        commands.push_back(SHORT1FROMMP(m.mp1));
    }
    EXPECT_EQ(commands, (std::vector<USHORT>{2101, 2101, 2100}));
}

// The program's pair view: both sides' name, size, date and time, with the
// comparison mark between them.
struct PairRow {
    // The record header comes first, so the container can treat a PairRow pointer as its record.
    // The field offsets below are what the nine columns read.
    MINIRECORDCORE core;
    PSZ sourceName;
    ULONGLONG sourceSize;
    CDATE sourceDate;
    CTIME sourceTime;
    PSZ mark;
    PSZ targetName;
    ULONGLONG targetSize;
    CDATE targetDate;
    CTIME targetTime;
};

PairRow* insertPairRow(HWND view)
{
    auto* row = static_cast<PairRow*>(
        WinSendMsg(view, CM_ALLOCRECORD, MPFROMLONG(sizeof(PairRow) - sizeof(MINIRECORDCORE)), MPFROMLONG(1)));
    // On a failed allocation or a failed insert the result is null; the caller checks it.
    if (!row) return nullptr;
    RECORDINSERT insert{sizeof(RECORDINSERT), reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, 1};
    return WinSendMsg(view, CM_INSERTRECORD, row, &insert) ? row : nullptr;
}

// Looks up the window record of a view and asks the presentation layer for its column widths. It
// dereferences the lookup result without checking it, so the view must exist.
present::ShownColumns columnsOf(HWND view) { return present::shownColumns(*win::findWindow(view)); }

// A view with the nine columns of the program's pair view.
HWND nineColumnView(HWND client, ULONG id)
{
    // CCS_MINIRECORDCORE makes the view take records that start with a MINIRECORDCORE, which
    // matches PairRow.
    HWND pairView = WinCreateWindow(client, WC_CONTAINER, nullptr, CCS_MULTIPLESEL | CCS_MINIRECORDCORE | WS_VISIBLE, 0,
                                    0, 900, 300, client, HWND_TOP, id, nullptr, nullptr);
    CNRINFO info{};
    info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
    // CMA_FLWINDOWATTR applies only flWindowAttr from info, turning on the detail view with column
    // titles.
    WinSendMsg(pairView, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
    const ULONG name = CFA_STRING | CFA_LEFT, size = CFA_ULONGLONG | CFA_RIGHT;
    // Column order is source name, size, date, time, mark, then the same four for the target. The
    // indices 0 to 8 used by the tests follow this order.
    addDetailColumn(pairView, "File", name, offsetof(PairRow, sourceName));
    addDetailColumn(pairView, "Size", size, offsetof(PairRow, sourceSize));
    addDetailColumn(pairView, "Date", CFA_DATE | CFA_RIGHT, offsetof(PairRow, sourceDate));
    addDetailColumn(pairView, "Time", CFA_TIME | CFA_RIGHT, offsetof(PairRow, sourceTime));
    addDetailColumn(pairView, ">>", name, offsetof(PairRow, mark));
    addDetailColumn(pairView, "File", name, offsetof(PairRow, targetName));
    addDetailColumn(pairView, "Size", size, offsetof(PairRow, targetSize));
    addDetailColumn(pairView, "Date", CFA_DATE | CFA_RIGHT, offsetof(PairRow, targetDate));
    addDetailColumn(pairView, "Time", CFA_TIME | CFA_RIGHT, offsetof(PairRow, targetTime));
    return pairView;
}

// Three source rows without target data. At each view width, every column must be at least its
// title width and its needed width. Only the two name columns get extra, which they share within
// one pixel, and all widths together fill the viewport exactly.
TEST_F(Container, ColumnsFitTheirTitlesAndTheNameColumnsShareTheSpareWidth)
{
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 1300, 400, SWP_SIZE);
    HWND pairView = nineColumnView(client, ID_VIEW + 1);
    // Files on the source side only; the target's columns hold nothing.
    static char names[3][32] = {"report-2026.txt", "notes.md", "build.log"};
    static char mark[] = ">>";
    for (char* fileName : names) {
        PairRow* row = insertPairRow(pairView);
        ASSERT_NE(row, nullptr);
        row->sourceName = fileName;
        row->sourceSize = 1234;
        row->sourceDate = CDATE{15, 3, 2026};
        row->sourceTime = CTIME{13, 45, 58, 0};
        row->mark = mark;
    }
    WinSendMsg(pairView, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    desktop::pumpPending();

    // Declared locally because the same indices are only declared at namespace scope further down
    // the file.
    constexpr size_t SOURCE_FILE = 0, MARK = 4, TARGET_FILE = 5;
    for (LONG width : {900, 1200, 700}) {
        WinSetWindowPos(pairView, HWND_TOP, 0, 0, width, 300, SWP_SIZE);
        desktop::pumpPending();
        present::ShownColumns shown = columnsOf(pairView);
        ASSERT_EQ(shown.widths.size(), 9u);
        for (size_t i = 0; i < 9; ++i) {
            EXPECT_GE(shown.widths[i], shown.titleWidths[i]) << width << " column " << i;
            EXPECT_GE(shown.widths[i], shown.needed[i]) << width << " column " << i;
            // Only the name columns take more than they need.
            if (i != SOURCE_FILE && i != TARGET_FILE) {
                EXPECT_EQ(shown.widths[i], shown.needed[i]) << width << " column " << i;
            }
        }
        int sourceExtra = shown.widths[SOURCE_FILE] - shown.needed[SOURCE_FILE];
        int targetExtra = shown.widths[TARGET_FILE] - shown.needed[TARGET_FILE];
        EXPECT_GT(sourceExtra, 0) << width;
        EXPECT_NEAR(sourceExtra, targetExtra, 1) << width;
        EXPECT_GT(shown.widths[TARGET_FILE], shown.widths[MARK]) << width;
        EXPECT_EQ(std::accumulate(shown.widths.begin(), shown.widths.end(), 0), shown.viewportWidth) << width;
        // The viewport is a little narrower than the view, but by less than 40 pixels.
        EXPECT_GT(shown.viewportWidth, width - 40) << "the view's own width, less its frame and scroll bar";
    }
}

// With no rows, columns size from their titles alone, and the widths still add up to the viewport
// width.
TEST_F(Container, ColumnsFillTheViewBeforeAnyRowsAreShown)
{
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 1300, 400, SWP_SIZE);
    HWND pairView = nineColumnView(client, ID_VIEW + 2);
    WinSetWindowPos(pairView, HWND_TOP, 0, 0, 1000, 300, SWP_SIZE);
    desktop::pumpPending();
    present::ShownColumns shown = columnsOf(pairView);
    ASSERT_EQ(shown.widths.size(), 9u);
    for (size_t i = 0; i < 9; ++i) EXPECT_GE(shown.widths[i], shown.titleWidths[i]) << i;
    EXPECT_EQ(std::accumulate(shown.widths.begin(), shown.widths.end(), 0), shown.viewportWidth);
}

constexpr size_t SOURCE_FILE = 0, SOURCE_SIZE = 1, SOURCE_DATE = 2, SOURCE_TIME = 3, MARK = 4, TARGET_FILE = 5,
                 TARGET_SIZE = 6, TARGET_DATE = 7, TARGET_TIME = 8;

// The two file name columns are the only ones that may be cut or widened.
bool isNameColumn(size_t column) { return column == SOURCE_FILE || column == TARGET_FILE; }

// Writable, since the PSZ field takes a non-const char pointer; every pair row gets this blank
// mark.
char blankMark[] = "  ";

// A row of both halves, or of one when the other's name is none.
PairRow* insertPair(HWND view, char* sourceName, ULONGLONG sourceSize, char* targetName, ULONGLONG targetSize)
{
    // The half whose name is null is not filled in and keeps what CM_ALLOCRECORD gave it.
    PairRow* row = insertPairRow(view);
    if (!row) return nullptr;
    row->mark = blankMark;
    if (sourceName) {
        row->sourceName = sourceName;
        row->sourceSize = sourceSize;
        row->sourceDate = CDATE{28, 12, 2025};
        row->sourceTime = CTIME{23, 58, 58, 0};
    }
    if (targetName) {
        row->targetName = targetName;
        row->targetSize = targetSize;
        row->targetDate = CDATE{1, 2, 2026};
        row->targetTime = CTIME{8, 0, 2, 0};
    }
    return row;
}

// A view whose first rows hold no source file, and the same rows the other
// way round: every column as wide in both, the two halves' dates and times
// alike. Sized from the first rows, the source date read "16 N..." and the
// size column cut the one large size at the end.
TEST_F(Container, ColumnsAreSizedFromWhatTheyCanHoldWhicheverRowsComeFirst)
{
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 1300, 800, SWP_SIZE);
    std::vector<std::string> names;
    // All names are built before any row takes a pointer into them, so no later push_back can move
    // the characters.
    for (int i = 0; i < 3000; ++i) names.push_back("file" + std::to_string(i) + ".txt");
    names.back() = "a-rather-longer-name-of-the-report.txt";
    HWND views[2] = {nineColumnView(client, ID_VIEW + 3), nineColumnView(client, ID_VIEW + 4)};
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < 3000; ++n) {
            // Pass 0 inserts rows 0 to 2999 in order, so its first 2000 rows hold only a target.
            // Pass 1 inserts them reversed, so its first rows hold both halves. Row 2999 has the
            // longest name and a twelve-digit size.
            int i = pass == 0 ? n : 2999 - n;
            char* name = names[static_cast<size_t>(i)].data();
            ULONGLONG size = i == 2999 ? 987654321098ULL : static_cast<ULONGLONG>(i);
            ASSERT_NE(insertPair(views[pass], i < 2000 ? nullptr : name, size, name, size), nullptr);
        }
        WinSetWindowPos(views[pass], HWND_TOP, 0, 0, 1200, 300, SWP_SIZE);
        WinSendMsg(views[pass], CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    }
    desktop::pumpPending();
    present::ShownColumns targetFirst = columnsOf(views[0]), sourceFirst = columnsOf(views[1]);
    ASSERT_EQ(targetFirst.widths.size(), 9u);
    // Both views hold the same rows, so their widths must match whatever order the rows came in.
    EXPECT_EQ(targetFirst.widths, sourceFirst.widths);
    for (const present::ShownColumns& shown : {targetFirst, sourceFirst}) {
        EXPECT_EQ(shown.widths[SOURCE_DATE], shown.widths[TARGET_DATE]);
        EXPECT_EQ(shown.widths[SOURCE_TIME], shown.widths[TARGET_TIME]);
        EXPECT_EQ(shown.widths[SOURCE_SIZE], shown.widths[TARGET_SIZE]);
        EXPECT_GT(shown.widths[SOURCE_SIZE], shown.titleWidths[SOURCE_SIZE])
            << "twelve digits are wider than the title";
    }
}

// One name of 230 characters: the name columns are cut so that the nine
// columns fit the view, whatever its width; nothing else is cut.
TEST_F(Container, ALongNameLeavesBothHalvesInView)
{
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 1300, 400, SWP_SIZE);
    HWND pairView = nineColumnView(client, ID_VIEW + 3);
    // 230 characters, starting with "START-" (positions 0 to 5) and ending with "-END.c" (224 to
    // 229).
    std::string longName(230, 'x');
    longName.replace(0, 6, "START-");
    longName.replace(224, 6, "-END.c");
    static char shortName[] = "notes.md";
    // The long name sits on the source side of one row and the target side of the other, so both
    // name columns need its width.
    insertPair(pairView, longName.data(), 1234, shortName, 99);
    insertPair(pairView, shortName, 5, longName.data(), 4321);
    WinSendMsg(pairView, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    for (LONG width : {1200, 900, 700}) {
        WinSetWindowPos(pairView, HWND_TOP, 0, 0, width, 300, SWP_SIZE);
        desktop::pumpPending();
        present::ShownColumns shown = columnsOf(pairView);
        ASSERT_EQ(shown.widths.size(), 9u);
        EXPECT_EQ(std::accumulate(shown.widths.begin(), shown.widths.end(), 0), shown.viewportWidth) << width;
        for (size_t i = 0; i < 9; ++i) {
            EXPECT_GE(shown.widths[i], shown.titleWidths[i]) << width << " column " << i;
            if (isNameColumn(i))
                EXPECT_LT(shown.widths[i], shown.needed[i]) << width << " column " << i << " is cut";
            else
                EXPECT_GE(shown.widths[i], shown.needed[i]) << width << " column " << i << " shows whole";
        }
        // The two name columns are cut to widths within one pixel of each other.
        EXPECT_NEAR(shown.widths[SOURCE_FILE], shown.widths[TARGET_FILE], 1) << width;
    }
}

TEST_F(Container, ANameTooWideIsCutInItsMiddleWithTheWholeNameAsItsToolTip)
{
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 1000, 400, SWP_SIZE);
    HWND pairView = nineColumnView(client, ID_VIEW + 3);
    // 6 + 218 + 6 = 230 characters, with known text at each end so that both ends can be checked
    // after the cut.
    std::string longName = "START-" + std::string(218, 'm') + "-END.c";
    static char shortName[] = "notes.md";
    insertPair(pairView, longName.data(), 1234, shortName, 99);
    // The second row has no source half, so its long name shows only in the target column.
    insertPair(pairView, nullptr, 0, longName.data(), 4321);
    WinSendMsg(pairView, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    desktop::pumpPending();
    win::WindowRecord& record = *win::findWindow(pairView);
    // The cut text keeps the start and the end of the name and puts the ellipsis between them, so
    // it ends up shorter than the whole name.
    const std::string cut = present::containerShownCellText(record, 0, SOURCE_FILE);
    const std::string ellipsis = "\xE2\x80\xA6";
    ASSERT_NE(cut.find(ellipsis), std::string::npos) << cut;
    EXPECT_EQ(cut.substr(0, 6), "START-");
    EXPECT_EQ(cut.substr(cut.size() - 6), "-END.c");
    EXPECT_LT(cut.size(), longName.size());
    // The tool tip gives back the whole name, both for the source cell of row 0 and for the target
    // cell of row 1.
    EXPECT_EQ(present::containerCellToolTip(record, 0, SOURCE_FILE), longName);
    EXPECT_EQ(present::containerCellToolTip(record, 1, TARGET_FILE), longName);
    // Shown on a narrow screen, the tool tip is the whole name in lines that fit.
    const std::vector<std::string> lines = present::toolTipLines(longName, 300);
    EXPECT_GT(lines.size(), 1u);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(present::toolTipLineWidth(line), 300) << line;
        joined += line;
    }
    EXPECT_EQ(joined, longName);
    // A name that already fits gives a single line.
    EXPECT_EQ(present::toolTipLines("START-mmmm", 300), std::vector<std::string>{"START-mmmm"});
    // A name that fits shows whole, without a tool tip; so do every size, date, time and mark.
    EXPECT_EQ(present::containerShownCellText(record, 0, TARGET_FILE), "notes.md");
    EXPECT_EQ(present::containerCellToolTip(record, 0, TARGET_FILE), "");
    for (int row = 0; row < 2; ++row) {
        for (size_t column : {SOURCE_SIZE, SOURCE_DATE, SOURCE_TIME, MARK, TARGET_SIZE, TARGET_DATE, TARGET_TIME}) {
            // For each non-name column the shown text is compared with the view's own cell text,
            // so none of them is cut.
            const std::string whole = desktop::cellText(pairView, row, static_cast<int>(column));
            EXPECT_EQ(present::containerShownCellText(record, row, static_cast<int>(column)), whole)
                << row << " " << column;
        }
    }
}

// Rows removed leave the columns as wide as they were; a view emptied and
// filled again is sized from its new rows alone.
TEST_F(Container, AnEmptiedViewSizesItsColumnsFromItsNewRows)
{
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 1300, 400, SWP_SIZE);
    HWND pairView = nineColumnView(client, ID_VIEW + 3);
    static char name[] = "a.c";
    // The largest 64-bit value, twenty digits, widens the size columns; that width is kept as the
    // reference.
    insertPair(pairView, name, 18446744073709551615ULL, name, 1);
    WinSendMsg(pairView, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    desktop::pumpPending();
    const int wideSize = columnsOf(pairView).widths[SOURCE_SIZE];
    // A null record array with a count of 0 is the call this test uses to empty the view before it
    // fills it again.
    WinSendMsg(pairView, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
    insertPair(pairView, name, 7, name, 1);
    WinSendMsg(pairView, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    desktop::pumpPending();
    present::ShownColumns shown = columnsOf(pairView);
    // Sized from the new row alone, which holds the single-digit size 7, the column comes out
    // narrower than before.
    EXPECT_LT(shown.widths[SOURCE_SIZE], wideSize);
    EXPECT_EQ(shown.widths[SOURCE_SIZE], shown.widths[TARGET_SIZE]);
}

TEST_F(Container, ASixtyFourBitColumnShowsItsWholeNumber)
{
    // The record header comes first, so the container can read the size field at its offset.
    struct BigRow {
        MINIRECORDCORE core;
        ULONGLONG size;
    };
    HWND bigView = WinCreateWindow(client, WC_CONTAINER, nullptr, CCS_MULTIPLESEL | CCS_MINIRECORDCORE | WS_VISIBLE, 0,
                                   0, 400, 300, client, HWND_TOP, ID_VIEW + 2, nullptr, nullptr);
    CNRINFO info{};
    info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
    WinSendMsg(bigView, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
    addDetailColumn(bigView, "Size", CFA_ULONGLONG | CFA_RIGHT, offsetof(BigRow, size));
    // The values cover zero, the largest 32-bit value, the first value past it, one larger than
    // it, and the largest 64-bit value. Each must show all its digits.
    const ULONGLONG values[] = {6442450944ULL, 0, 4294967295ULL, 4294967296ULL, 18446744073709551615ULL};
    for (ULONGLONG value : values) {
        auto* row = static_cast<BigRow*>(
            WinSendMsg(bigView, CM_ALLOCRECORD, MPFROMLONG(sizeof(BigRow) - sizeof(MINIRECORDCORE)), MPFROMLONG(1)));
        ASSERT_NE(row, nullptr);
        row->size = value;
        RECORDINSERT insert{sizeof(RECORDINSERT), reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, 1};
        ASSERT_TRUE(WinSendMsg(bigView, CM_INSERTRECORD, row, &insert));
    }
    WinSendMsg(bigView, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    // Every cell must equal std::to_string of its value, so nothing is cut to 32 bits.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(desktop::cellText(bigView, i, 0), std::to_string(values[i])) << i;
    EXPECT_EQ(desktop::cellText(bigView, 0, 0), "6442450944");
}

}  // namespace

namespace {

// Lets through the rows whose size is not in the set passed to it.
BOOL sizeNotHidden(PRECORDCORE record, PVOID storage)
{
    // storage is the vector passed along with CM_FILTER, and it must stay alive for as long as the
    // filter is in place.
    const auto& hidden = *static_cast<const std::vector<ULONG>*>(storage);
    // The record is cast to TestRow, which relies on TestRow starting with its record core.
    const ULONG size = reinterpret_cast<const TestRow*>(record)->size;
    // Returns true to keep the row, which happens when its size is not in the list. With an empty
    // list every row shows.
    return std::find(hidden.begin(), hidden.end(), size) == hidden.end();
}

std::vector<std::string> shownNames(HWND view)
{
    std::vector<std::string> shown;
    // Reads column 0 of each shown row, from top to bottom.
    for (int i = 0; i < desktop::shownRowCount(view); ++i) shown.push_back(desktop::cellText(view, i, 0));
    return shown;
}

}  // namespace

// A filter leaves rows out of the view in one step: the rest show in their
// order, the others stay inserted, walked and selected as they were, and
// come back where they stood.
TEST_F(Container, AFilterHidesRowsWithoutRemovingOrMovingThem)
{
    // Row 1 (beta) is selected before any filter, so the test can see that hiding it keeps its
    // selection.
    insertFive();
    WinSendMsg(view, CM_SETRECORDEMPHASIS, rows[1], MPFROM2SHORT(TRUE, CRA_SELECTED));
    struct Case {
        std::vector<ULONG> hidden;  // sizes of the rows left out
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{}, {"alpha", "beta", "gamma", "delta", "epsilon"}},
        {{200, 400}, {"alpha", "gamma", "epsilon"}},
        {{100, 500}, {"beta", "gamma", "delta"}},
        {{100, 200, 300, 400, 500}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidden.size());
        std::vector<ULONG> hidden = c.hidden;
        // CM_FILTER returns the number of rows still shown. Hiding sizes 200 and 400 drops beta
        // and delta, which leaves 3.
        const auto shownCount = LONGFROMMR(WinSendMsg(view, CM_FILTER, reinterpret_cast<MPARAM>(&sizeNotHidden),
                                                      &hidden));
        EXPECT_EQ(shownCount, c.shown.size());
        EXPECT_EQ(shownNames(view), c.shown);
        for (Row* row : rows) {
            // A row counts as left out when its size is in the list; only such rows carry
            // CRA_FILTERED.
            const bool left = std::count(hidden.begin(), hidden.end(), row->size) != 0;
            EXPECT_EQ((row->core.flRecordAttr & CRA_FILTERED) != 0, left) << row->name;
        }
        // Every row is still there, in its order; the hidden selected row is still selected.
        auto* walked = static_cast<PRECORDCORE>(WinSendMsg(view, CM_QUERYRECORD, nullptr, MPFROMSHORT(CMA_FIRST)));
        for (Row* row : rows) {
            EXPECT_EQ(walked, &row->core);
            walked = static_cast<PRECORDCORE>(WinSendMsg(view, CM_QUERYRECORD, walked, MPFROMSHORT(CMA_NEXT)));
        }
        EXPECT_EQ(WinSendMsg(view, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_SELECTED)),
                  &rows[1]->core);
    }

    // Kept for every refresh: a row inserted later is screened too.
    std::vector<ULONG> hidden{600};
    // The same filter stays in effect. Zeta, at size 600, is hidden when the rows are refreshed,
    // while eta, at 700, shows after epsilon.
    WinSendMsg(view, CM_FILTER, reinterpret_cast<MPARAM>(&sizeNotHidden), &hidden);
    insertRow("zeta", 600);
    insertRow("eta", 700);
    WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    EXPECT_EQ(shownNames(view), (std::vector<std::string>{"alpha", "beta", "gamma", "delta", "epsilon", "eta"}));

    // Without a filter every row shows again, none marked.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(view, CM_FILTER, nullptr, nullptr)), 7u);
    EXPECT_EQ(desktop::shownRowCount(view), 7);
    EXPECT_EQ(desktop::cellText(view, 5, 0), "zeta");
    // CRA_FILTERED is cleared on every row, not just left set on the ones that were hidden.
    for (PRECORDCORE r = static_cast<PRECORDCORE>(WinSendMsg(view, CM_QUERYRECORD, nullptr, MPFROMSHORT(CMA_FIRST)));
         r; r = static_cast<PRECORDCORE>(WinSendMsg(view, CM_QUERYRECORD, r, MPFROMSHORT(CMA_NEXT))))
        EXPECT_FALSE(r->flRecordAttr & CRA_FILTERED);
}

// The user's input reaches only shown rows: a click on the second shown row
// selects that row, and a hidden row's emphasis change is still reported.
TEST_F(Container, InputReachesTheShownRowsAndHiddenRowsStillReport)
{
    insertFive();
    std::vector<ULONG> hidden{200};
    // Beta (size 200) is hidden, so the shown rows are alpha, gamma, delta and epsilon.
    WinSendMsg(view, CM_FILTER, reinterpret_cast<MPARAM>(&sizeNotHidden), &hidden);
    clearReceived();
    desktop::clickRow(view, 1);
    EXPECT_TRUE(rows[2]->core.flRecordAttr & CRA_SELECTED) << "the second shown row is gamma";
    EXPECT_FALSE(rows[1]->core.flRecordAttr & CRA_SELECTED);
    // The range runs from gamma, the cursor, to shown row 3, which is epsilon.
    desktop::shiftClickRow(view, 3);
    EXPECT_FALSE(rows[1]->core.flRecordAttr & CRA_SELECTED) << "a range never takes a hidden row";
    EXPECT_TRUE(rows[4]->core.flRecordAttr & CRA_SELECTED);
    // Beta is hidden, but selecting it through a message still raises one CN_EMPHASIS.
    WinSendMsg(view, CM_SETRECORDEMPHASIS, rows[1], MPFROM2SHORT(TRUE, CRA_SELECTED));
    EXPECT_EQ(reports(rows[1], CRA_SELECTED), 1);
}

// After a filter the cursored row is still where the keys go on from, and in
// view: Down moves to the next shown row below it, not to the top.
TEST_F(Container, AfterAFilterTheCursoredRowStaysTheCursorAndInView)
{
    // Static, and every name is built before the rows are inserted, so no later push_back can move
    // a string whose text a row already points to.
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 300; ++i) names.push_back("row" + std::to_string(1000 + i));
    std::vector<Row*> many;
    for (int i = 0; i < 300; ++i) many.push_back(insertRow(names[static_cast<size_t>(i)].c_str(), 100 + i));
    WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, view);
    // The cursor is placed on row 249 before the filter, far enough down that showing it needs the
    // view to scroll.
    WinSendMsg(view, CM_SETRECORDEMPHASIS, many[249], MPFROM2SHORT(TRUE, CRA_CURSORED));
    // Every third row hidden: row 249 stays, row 250 goes, row 251 stays.
    std::vector<ULONG> hidden;
    // Sizes 101, 104 and so on up to 398 are hidden, which is 100 rows whose index leaves 1 when
    // divided by 3.
    for (int i = 1; i < 300; i += 3) hidden.push_back(100 + static_cast<ULONG>(i));
    WinSendMsg(view, CM_FILTER, reinterpret_cast<MPARAM>(&sizeNotHidden), &hidden);
    desktop::pumpPending();
    RECTL viewport{};
    // In workspace coordinates, a yTop below zero means the viewport has moved down from the top.
    WinSendMsg(view, CM_QUERYVIEWPORTRECT, &viewport, MPFROMSHORT(CMA_WORKSPACE));
    EXPECT_LT(viewport.yTop, 0) << "scrolled down to the cursored row";
    desktop::pressKey(view, desktop::Key::Down);
    // Row 250 is hidden, so Down skips it and goes from 249 to 251.
    EXPECT_EQ(WinSendMsg(view, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_CURSORED)),
              &many[251]->core);
}
