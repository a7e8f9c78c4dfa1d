/*
 * Tests the container helpers and the title and status updates against a real container window.
 * SetUp builds a frame whose client counts, puts a multi-select container of four rows "a" to "d"
 * in it, and keeps the rows in order in `rows`. The client procedure passes each WM_CONTROL from
 * the view to cnrCountEmphasis and records what it returns, as the main window does. Each test
 * attaches the selection counter, changes selection by clicks, emphasis messages or removals, and
 * reads the count back. TitleAndStatus also points appState at these windows and adds the buttons
 * and status text that the title and status code finds by id.
 */
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/WindowFixture.h"
#include "view/ContainerOperations.h"
#include "view/TitleStatus.h"

#include <cstddef>

namespace {

// Record layout for CM_ALLOCRECORD: `core` must come first so that the record pointer and
// &row->core are the same address, and the column reads `name` at its offset from the record's
// start.
struct Row {
    MINIRECORDCORE core;
    PSZ name;
};

// Global because the window procedure has no fixture to reach, so SetUp clears it before each
// test.
std::vector<BOOL> countAnswers;
HWND countedView = 0;

// The owner of the view does what the main window does with its notifications.
MRESULT countingClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Only notifications from the pair view are counted; every message still goes on to
    // WinDefWindowProc.
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == ID_PAIR_VIEW)
        countAnswers.push_back(cnrCountEmphasis(countedView, mp1, mp2));
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ContainerOperations : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        countAnswers.clear();
        WinRegisterClass(1, "CountingClient", countingClientProc, 0, 4);
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "CountingClient", "Tandrel", 0, 0, 256, &client);
        WinSetWindowPos(frame, HWND_TOP, 0, 0, 500, 300, SWP_SIZE);
        // The client is the owner, so the view's notifications reach countingClientProc;
        // CCS_MINIRECORDCORE matches Row's core, and CCS_MULTIPLESEL lets several rows be selected
        // at once.
        view = WinCreateWindow(client, WC_CONTAINER, nullptr, CCS_MULTIPLESEL | CCS_MINIRECORDCORE | WS_VISIBLE, 0, 0,
                               500, 300, client, HWND_TOP, ID_PAIR_VIEW, nullptr, nullptr);
        countedView = view;
        cnrAddColumn(view, "File", CFA_CENTER, CFA_STRING | CFA_LEFT, offsetof(Row, name));
        for (const char* name : {"a", "b", "c", "d"}) {
            auto* row = static_cast<Row*>(
                WinSendMsg(view, CM_ALLOCRECORD, MPFROMLONG(sizeof(Row) - sizeof(MINIRECORDCORE)), MPFROMLONG(1)));
            row->name = const_cast<char*>(name);
            // Each row is appended at the end, so rows[i] is the i-th row shown.
            RECORDINSERT insert{sizeof(RECORDINSERT), reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, FALSE,
                                CMA_TOP, 1};
            WinSendMsg(view, CM_INSERTRECORD, row, &insert);
            // Kept as the core's address so it compares equal to the records that cnrNextSelected
            // returns.
            rows.push_back(&row->core);
        }
        WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    }

    // The frame goes with the view and the counter attached to it.
    void TearDown() override
    {
        WinDestroyWindow(frame);
        WindowTest::TearDown();
    }

    SelectionCounter* counter() { return reinterpret_cast<SelectionCounter*>(WinQueryWindowULong(view, QWL_USER)); }

    // Empties the view row by row, as the program clears the pair view.
    void clearView()
    {
        cnrSuspendCounter(view);
        for (PRECORDCORE row = cnrNextRecord(view, nullptr); row;) {
            // The next record is read before the removal frees `row`.
            PRECORDCORE next = cnrNextRecord(view, row);
            WinSendMsg(view, CM_REMOVERECORD, &row, MPFROM2SHORT(1, CMA_FREE));
            row = next;
        }
        cnrResumeCounter(view);
    }

    HWND frame = 0, client = 0, view = 0;
    std::vector<PRECORDCORE> rows;
};

// Suspending returns the flags held before, 1 | COUNTER_ACTIVE, and clears the active flag;
// resuming returns 1 and sets it again.
TEST_F(ContainerOperations, AttachingStoresStyleZeroAsOneWithTheActiveFlag)
{
    ASSERT_TRUE(cnrAttachCounter(view, 0, 0));
    SelectionCounter* block = counter();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->cb, sizeof(SelectionCounter));
    EXPECT_EQ(block->tag, COUNTER_TAG);
    EXPECT_EQ(block->flags, 1u | COUNTER_ACTIVE);
    EXPECT_EQ(block->selectedCount, 0);
    EXPECT_NE(block->oldProc, nullptr);
    EXPECT_EQ(cnrSuspendCounter(view), 1u | COUNTER_ACTIVE);
    EXPECT_EQ(cnrCounterActive(view), 0u);
    EXPECT_EQ(cnrResumeCounter(view), 1u);
    EXPECT_NE(cnrCounterActive(view), 0u);
}

TEST_F(ContainerOperations, TheCountFollowsSelectionsRowByRowAndReturnsToZeroWhenTheViewIsCleared)
{
    ASSERT_TRUE(cnrAttachCounter(view, 0, 0));
    EXPECT_EQ(cnrNextSelected(view, nullptr), nullptr);
    // Clicks and a direct emphasis message both reach the counter: two clicks plus one message
    // give 3.
    desktop::clickRow(view, 0);
    desktop::clickRow(view, 2);
    WinSendMsg(view, CM_SETRECORDEMPHASIS, rows[3], MPFROM2SHORT(TRUE, CRA_SELECTED));
    EXPECT_EQ(cnrSelectedCount(view), 3);
    EXPECT_EQ(cnrNextSelected(view, nullptr), rows[0]);
    EXPECT_EQ(cnrNextSelected(view, rows[0]), rows[2]);
    // rows[3] is the last row, so nothing selected follows it.
    EXPECT_EQ(cnrNextSelected(view, rows[3]), nullptr);

    desktop::clickRow(view, 2);  // deselects: one decrement
    EXPECT_EQ(cnrSelectedCount(view), 2);

    clearView();
    EXPECT_EQ(cnrSelectedCount(view), 0);
    EXPECT_EQ(cnrNextRecord(view, nullptr), nullptr);
}

TEST_F(ContainerOperations, RemovingEveryRowAtOnceLeavesNoneCountedAsSelected)
{
    ASSERT_TRUE(cnrAttachCounter(view, 0, 0));
    desktop::clickRow(view, 0);
    desktop::clickRow(view, 1);
    desktop::clickRow(view, 2);
    ASSERT_EQ(cnrSelectedCount(view), 3);
    // A null array with a count of 0 removes every record at once.
    WinSendMsg(view, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
    rows.clear();
    EXPECT_EQ(cnrSelectedCount(view), 0);
    EXPECT_EQ(cnrNextRecord(view, nullptr), nullptr);
}

// Rows removed by name take away the selections they held, and no more.
TEST_F(ContainerOperations, RemovingSomeRowsTakesAwayOnlyTheirSelections)
{
    ASSERT_TRUE(cnrAttachCounter(view, 0, 0));
    for (int row : {0, 1, 3}) WinSendMsg(view, CM_SETRECORDEMPHASIS, rows[row], MPFROM2SHORT(TRUE, CRA_SELECTED));
    ASSERT_EQ(cnrSelectedCount(view), 3);
    // Only rows[1] of these is selected, so the count goes from 3 to 3 - 1 = 2.
    PRECORDCORE leaving[] = {rows[1], rows[2]};  // one selected, one not
    WinSendMsg(view, CM_REMOVERECORD, leaving, MPFROM2SHORT(2, CMA_FREE | CMA_INVALIDATE));
    // Erasing rows 1 and 2 keeps `rows` in step with the view, so rows[0] is still row "a".
    rows.erase(rows.begin() + 1, rows.begin() + 3);
    EXPECT_EQ(cnrSelectedCount(view), 2);
    EXPECT_EQ(cnrNextSelected(view, nullptr), rows[0]);
}

TEST_F(ContainerOperations, EveryEmphasisReportIsTakenButTheCursorAloneCountsNothing)
{
    ASSERT_TRUE(cnrAttachCounter(view, 0, 0));
    // The cursor change makes one notification: cnrCountEmphasis takes it and returns TRUE, yet
    // adds nothing to the count.
    WinSendMsg(view, CM_SETRECORDEMPHASIS, rows[1], MPFROM2SHORT(TRUE, CRA_CURSORED));
    EXPECT_EQ(cnrSelectedCount(view), 0);
    ASSERT_EQ(countAnswers.size(), 1u);
    EXPECT_TRUE(countAnswers[0]);
    // A notification of another kind is not taken.
    EXPECT_FALSE(cnrCountEmphasis(view, MPFROM2SHORT(ID_PAIR_VIEW, CN_ENTER), nullptr));
}

TEST_F(ContainerOperations, ColumnsAreAddedAtTheEndWithTheirTitles)
{
    // Offset 0 points the column at the record's start; only its title and its place after "File"
    // are checked.
    PFIELDINFO size = cnrAddColumn(view, "Size", CFA_CENTER, CFA_ULONG | CFA_RIGHT, 0);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->cb, sizeof(FIELDINFO));
    EXPECT_EQ(size->flTitle, CFA_CENTER);
    WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    EXPECT_EQ(desktop::headerText(view, 0), "File");
    EXPECT_EQ(desktop::headerText(view, 1), "Size");
}

class TitleAndStatus : public ContainerOperations {
protected:
    void SetUp() override
    {
        ContainerOperations::SetUp();
        cnrAttachCounter(view, 0, 0);
        // Static so the buffer outlives SetUp, since appState keeps only the pointer.
        static char mask[261] = "*.C";
        appState.fileMask = mask;
        appState.hwndFrame = frame;
        appState.hwndClient = client;
        appState.hwndContainer = view;
        // The four buttons and the status text get the ids that enableSelectionButtons and
        // updateTitleStatus look up under the client.
        for (auto [id, text] : {std::pair{CMD_COPY_TO_TARGET, "Copy --->"}, {CMD_SOURCE_FUNCTIONS, "Functions"},
                                {CMD_COPY_TO_SOURCE, "<--- Copy"}, {CMD_TARGET_FUNCTIONS, "Functions"},
                                {ID_STATUS_TEXT, " "}})
            WinCreateWindow(client, id == ID_STATUS_TEXT ? WC_STATIC : WC_BUTTON, text,
                            WS_VISIBLE | (id == ID_STATUS_TEXT ? SS_TEXT | DT_CENTER | DT_WORDBREAK : 0), 0, 0, 0, 0,
                            client, HWND_TOP, id, nullptr, nullptr);
    }

    std::string textOf(HWND hwnd)
    {
        char text[341];
        WinQueryWindowText(hwnd, sizeof text, text);
        return text;
    }
};

TEST_F(TitleAndStatus, TheTitleCarriesTheSelectedCount)
{
    // With TRUE the frame title is rewritten from the counter as "Tandrel - N selected".
    updateTitleStatus(client, TRUE);
    EXPECT_EQ(textOf(frame), "Tandrel - 0 selected");
    desktop::clickRow(view, 1);
    desktop::clickRow(view, 3);
    updateTitleStatus(client, TRUE);
    EXPECT_EQ(textOf(frame), "Tandrel - 2 selected");
}

TEST_F(TitleAndStatus, TheStatusTextNamesMaskScreeningAndDifferences)
{
    struct Case {
        USHORT mode;
        ULONG differences;
        const char* expected;
    };
    // With FALSE the status text gets three lines: the mask, the screening mode's words, then the
    // difference count.
    for (Case c : {Case{SCREEN_ALL, 0, "*.C\nAll files\n0 differences"},
                   Case{SCREEN_MISMATCHES, 12, "*.C\nAll mismatches\n12 differences"},
                   Case{SCREEN_COMMON_MISMATCHES, 3, "*.C\nAll common mismatches\n3 differences"}}) {
        appState.screenMode = c.mode;
        appState.differences = c.differences;
        updateTitleStatus(client, FALSE);
        EXPECT_EQ(textOf(WinWindowFromID(client, ID_STATUS_TEXT)), c.expected);
    }
}

TEST_F(TitleAndStatus, SelectionButtonsSwitchTogetherAndReportTheirState)
{
    const ULONG ids[] = {CMD_COPY_TO_TARGET, CMD_SOURCE_FUNCTIONS, CMD_COPY_TO_SOURCE, CMD_TARGET_FUNCTIONS};
    // The function returns the state it was given, and enabling twice leaves all four buttons
    // enabled.
    EXPECT_EQ(enableSelectionButtons(FALSE), FALSE);
    for (ULONG id : ids) EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(client, id))) << id;
    EXPECT_EQ(enableSelectionButtons(TRUE), TRUE);
    EXPECT_EQ(enableSelectionButtons(TRUE), TRUE);
    for (ULONG id : ids) EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(client, id))) << id;
}

}  // namespace
