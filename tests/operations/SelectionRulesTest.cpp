/*
 * Tests the Select command's rules against five compared rows, one of each kind, built in two
 * temporary directories. Helpers either open the Select dialog through CMD_SELECT and answer it
 * from a callback, or set appState.selectRule and call applySelectRule directly. Results are read
 * back as the selected rows' names, the frame title and the dialog's checked buttons and labels.
 * Between them the tests cover rules adding to a selection, when the title is rewritten,
 * comparison by size, the labels and the remembered rule, Cancel and Esc, an empty view and
 * refusal during a compare run.
 */
#include "engine/CompareRun.h"
#include "engine/PairList.h"
#include "operations/SelectionRules.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "view/ContainerOperations.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The eight rule buttons in a fixed order. checkedButtons and labels walk this array, so a
// checked-button result comes back in this order and not in click order.
const ULONG RULE_BUTTONS[] = {SELECT_NONE,        SELECT_EQUAL,       SELECT_SOURCE_NEWER, SELECT_TARGET_NEWER,
                              SELECT_SOURCE_ONLY, SELECT_TARGET_ONLY, SELECT_ALL_SOURCE,   SELECT_ALL_TARGET};

// The fixture comes up through MainWindowTest::SetUp, so the main window and appState exist before
// any file is laid down. Each test gets fresh source and target directories.
class SelectionRules : public MainWindowTest {
protected:
    // One row of each kind; by date the names say which side is newer, while
    // the sizes point the other way (the newer file is the smaller one).
    void SetUp() override
    {
        MainWindowTest::SetUp();
        source.writeFile("srcnewer.c", "s");
        target.writeFile("srcnewer.c", "tttt");
        // srcnewer.c is newer on the source side by one hour (12:00 against 11:00) but only 1 byte
        // against 4. A date rule and a size rule therefore pick opposite sides.
        setLocalMtime(source.host("srcnewer.c"), 2026, 3, 15, 12, 0, 0);
        setLocalMtime(target.host("srcnewer.c"), 2026, 3, 15, 11, 0, 0);
        source.writeFile("tgtnewer.c", "ssss");
        target.writeFile("tgtnewer.c", "t");
        setLocalMtime(source.host("tgtnewer.c"), 2026, 3, 15, 11, 0, 0);
        setLocalMtime(target.host("tgtnewer.c"), 2026, 3, 15, 12, 0, 0);
        // Same content and same time on both sides, so this row is equal under either way of
        // comparing.
        source.writeFile("equal.c", "same");
        target.writeFile("equal.c", "same");
        setLocalMtime(source.host("equal.c"), 2026, 3, 15, 12, 0, 0);
        setLocalMtime(target.host("equal.c"), 2026, 3, 15, 12, 0, 0);
        // These two one-sided rows make the view five rows long: three pairs plus one file on each
        // side.
        source.writeFile("onlysrc.c", "o");
        target.writeFile("onlytgt.c", "o");
    }

    // Each call runs a fresh compare over both directories. Loops use it to reset the view to five
    // unselected rows.
    void compareBoth() { compare(source.platform(), target.platform()); }

    // The names of the selected rows, in item order.
    static Names selectedNames()
    {
        Names names;
        // Walks every record in container order and keeps only those with CRA_SELECTED set.
        // Expected name lists must therefore be given in that same item order.
        for (PRECORDCORE r = cnrNextRecord(appState.hwndContainer, nullptr); r;
             r = cnrNextRecord(appState.hwndContainer, r)) {
            if (!(r->flRecordAttr & CRA_SELECTED)) continue;
            const auto* row = reinterpret_cast<const PairRecord*>(r);
            // A target-only row has no source name, so the target name stands in for it.
            names.push_back(row->sourceName ? row->sourceName : row->targetName);
        }
        return names;
    }

    // Selects the row of that name by hand.
    static void clickName(const std::string& name)
    {
        // Only shown rows are searched. A name matches if it is the text of cell 0 or cell 5 in a
        // row, so one-sided rows can be found by either name.
        int rows = desktop::shownRowCount(appState.hwndContainer);
        for (int row = 0; row < rows; ++row) {
            if (desktop::cellText(appState.hwndContainer, row, 0) == name ||
                desktop::cellText(appState.hwndContainer, row, 5) == name) {
                desktop::clickRow(appState.hwndContainer, row);
                return;
            }
        }
        // ADD_FAILURE is not fatal. The test goes on with the selection unchanged, and later
        // expectations will report the difference.
        ADD_FAILURE() << name << " is not in the view";
    }

    static void applyRule(USHORT rule)
    {
        // Setting the rule and calling applySelectRule skips the dialog. The current selection is
        // kept, so the result shows what the rule adds to it.
        appState.selectRule = rule;
        applySelectRule(appState.hwndContainer);
    }

    std::string title() { return textOf(appState.hwndFrame); }
    static std::string selectedTitle(size_t count) { return "Tandrel - " + std::to_string(count) + " selected"; }

    // Issues CMD_SELECT as the button does and runs `respond` inside the dialog.
    void selectCommand(std::function<void(HWND)> respond)
    {
        // The dialog callback is stored and may be copied, so the flag lives in a shared_ptr. That
        // way the test can still see that the callback ran after WinSendMsg returns.
        auto opened = std::make_shared<bool>(false);
        desktop::onDialog(DLG_SELECT, [respond, opened](HWND dialog) {
            *opened = true;
            // Pending messages are pumped before the callback acts, so the dialog's buttons are
            // set up before they are pressed or queried.
            desktop::pumpPending();
            respond(dialog);
        });
        // WinSendMsg is synchronous, and the modal dialog runs inside it. By the time it returns,
        // respond has run and the dialog is closed.
        WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_SELECT), nullptr);
        desktop::pumpPending();
        EXPECT_TRUE(*opened) << "the Select dialog did not open";
    }

    static void press(HWND dialog, ULONG id) { desktop::click(WinWindowFromID(dialog, id)); }
    static bool checked(HWND dialog, ULONG id)
    {
        // BM_QUERYCHECK gives a nonzero low word for a checked button.
        return SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
    }
    static std::vector<ULONG> checkedButtons(HWND dialog)
    {
        std::vector<ULONG> on;
        for (ULONG id : RULE_BUTTONS)
            if (checked(dialog, id)) on.push_back(id);
        return on;
    }
    static std::map<ULONG, std::string> labels(HWND dialog)
    {
        std::map<ULONG, std::string> texts;
        for (ULONG id : RULE_BUTTONS) {
            // 600 bytes is enough for the longest label in these tests: 536 characters plus the
            // terminator, for two 260-character paths.
            char text[600] = "";
            WinQueryDlgItemText(dialog, id, sizeof text, text);
            texts[id] = text;
        }
        return texts;
    }

    TempDir source, target;
};

TEST_F(SelectionRules, EachRuleChosenInTheDialogSelectsItsRowsOfAFreshView)
{
    struct Case {
        USHORT rule;
        Names selected;
    };
    const Case cases[] = {
        {SELECT_NONE, {}},
        // The one-sided rows carry a blank mark too, and are not taken.
        {SELECT_EQUAL, {"equal.c"}},
        {SELECT_SOURCE_NEWER, {"srcnewer.c"}},
        {SELECT_TARGET_NEWER, {"tgtnewer.c"}},
        {SELECT_SOURCE_ONLY, {"onlysrc.c"}},
        {SELECT_TARGET_ONLY, {"onlytgt.c"}},
        {SELECT_ALL_SOURCE, {"equal.c", "onlysrc.c", "srcnewer.c", "tgtnewer.c"}},
        {SELECT_ALL_TARGET, {"equal.c", "onlytgt.c", "srcnewer.c", "tgtnewer.c"}},
    };
    // Each case starts from a fresh compare, so selections from earlier cases never carry over.
    // The title must read 0 selected before the dialog opens.
    for (const Case& c : cases) {
        compareBoth();
        ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 5);
        ASSERT_EQ(title(), selectedTitle(0));
        selectCommand([&](HWND dialog) {
            press(dialog, c.rule);
            // Pressing a rule button must leave exactly that one button checked.
            EXPECT_EQ(checkedButtons(dialog), std::vector<ULONG>{c.rule}) << c.rule;
            press(dialog, DID_OK);
        });
        EXPECT_EQ(appState.selectRule, c.rule);
        EXPECT_EQ(selectedNames(), c.selected) << c.rule;
        EXPECT_EQ(title(), selectedTitle(c.selected.size())) << c.rule;
    }
}

TEST_F(SelectionRules, RulesInTurnAndAHandSelectionAddUp)
{
    // Hand selection first: onlytgt.c. SOURCE_NEWER adds srcnewer.c and SOURCE_ONLY adds
    // onlysrc.c, which makes three in item order.
    compareBoth();
    clickName("onlytgt.c");
    applyRule(SELECT_SOURCE_NEWER);
    applyRule(SELECT_SOURCE_ONLY);
    EXPECT_EQ(selectedNames(), (Names{"onlysrc.c", "onlytgt.c", "srcnewer.c"}));
    EXPECT_EQ(title(), selectedTitle(3));
    // Applying a rule again changes nothing and counts nothing twice.
    applyRule(SELECT_SOURCE_NEWER);
    EXPECT_EQ(title(), selectedTitle(3));
}

// The title each row's selection change met when it reached the main window.
std::vector<std::string> titlesAtReports;
// This holds the client procedure that WinSubclassWindow returned. titleWatchProc forwards every
// message to it.
PFNWP mainClientProc = nullptr;

MRESULT titleWatchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The original procedure handles the message first. The title recorded afterwards is therefore
    // the one left after that row's emphasis change was handled.
    MRESULT result = mainClientProc(hwnd, msg, mp1, mp2);
    // Only CN_EMPHASIS notifications are recorded, which is one per row whose emphasis changed.
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == CN_EMPHASIS) {
        char text[100] = "";
        WinQueryWindowText(appState.hwndFrame, sizeof text, text);
        titlesAtReports.push_back(text);
    }
    return result;
}

// A rule over a long list would write the title once per row: the title
// shows the new count once, at the rule's end, while a click by hand shows
// its own change at once.
TEST_F(SelectionRules, ARuleWritesTheTitleAtItsEndAndAClickAtOnce)
{
    compareBoth();
    // One row is selected by hand before the subclass is installed, so this click is not recorded.
    clickName("equal.c");
    titlesAtReports.clear();
    mainClientProc = WinSubclassWindow(appState.hwndClient, titleWatchProc);
    applyRule(SELECT_ALL_SOURCE);
    // equal.c is already selected, so SELECT_ALL_SOURCE changes three rows. Each of the three
    // reports still sees 1 selected, and only the title at the end reads 4.
    EXPECT_EQ(titlesAtReports, std::vector<std::string>(3, selectedTitle(1)));
    EXPECT_EQ(title(), selectedTitle(4));

    titlesAtReports.clear();
    clickName("onlytgt.c");
    ASSERT_FALSE(titlesAtReports.empty());
    // A click by hand updates the title at once, so its last report already shows 5.
    EXPECT_EQ(titlesAtReports.back(), selectedTitle(5));

    titlesAtReports.clear();
    applyRule(SELECT_NONE);
    // Deselecting all five rows gives five reports, each still showing 5. The title becomes 0 only
    // after the rule ends.
    EXPECT_EQ(titlesAtReports, std::vector<std::string>(5, selectedTitle(5)));
    EXPECT_EQ(title(), selectedTitle(0));
    EXPECT_FALSE(enabled(CMD_COPY_TO_TARGET)) << "the selection buttons follow row by row as before";
}

TEST_F(SelectionRules, ARuleThatMatchesNoRowLeavesTheSelectionAsItWas)
{
    // One directory against itself: every row a pair of equal files.
    compare(source.platform(), source.platform());
    ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 4);
    clickName("equal.c");
    clickName("srcnewer.c");
    const Names before = selectedNames();
    ASSERT_EQ(before.size(), 2u);
    // No row is newer or one-sided, so each of these rules matches nothing and must keep the two
    // rows selected by hand.
    for (USHORT rule : {SELECT_SOURCE_NEWER, SELECT_TARGET_NEWER, SELECT_SOURCE_ONLY, SELECT_TARGET_ONLY}) {
        applyRule(rule);
        EXPECT_EQ(selectedNames(), before) << rule;
        EXPECT_EQ(title(), selectedTitle(2)) << rule;
    }
}

TEST_F(SelectionRules, DeselectAllClearsAHandSelection)
{
    compareBoth();
    clickName("equal.c");
    clickName("onlysrc.c");
    clickName("onlytgt.c");
    ASSERT_EQ(title(), selectedTitle(3));
    selectCommand([](HWND dialog) {
        press(dialog, SELECT_NONE);
        press(dialog, DID_OK);
    });
    EXPECT_EQ(appState.selectRule, SELECT_NONE);
    EXPECT_EQ(selectedNames(), Names{});
    EXPECT_EQ(title(), "Tandrel - 0 selected");
    EXPECT_FALSE(enabled(CMD_COPY_TO_TARGET)) << "the selection buttons follow the selection";
}

TEST_F(SelectionRules, WithSizeComparisonTheNewerRulesTakeTheLargerFile)
{
    // With size comparison the larger file counts as newer. SOURCE_NEWER takes tgtnewer.c, whose
    // source copy is 4 bytes against 1, and TARGET_NEWER takes srcnewer.c.
    appState.compareBySize = 1;
    // Equal sizes count as equal, whatever the dates say.
    setLocalMtime(target.host("equal.c"), 2026, 3, 15, 13, 0, 0);
    struct Case {
        USHORT rule;
        Names selected;
    };
    const Case cases[] = {
        {SELECT_SOURCE_NEWER, {"tgtnewer.c"}},
        {SELECT_TARGET_NEWER, {"srcnewer.c"}},
        {SELECT_EQUAL, {"equal.c"}},
    };
    for (const Case& c : cases) {
        compareBoth();
        applyRule(c.rule);
        EXPECT_EQ(selectedNames(), c.selected) << c.rule;
    }
}

TEST_F(SelectionRules, TheFirstSelectOffersSourceNewerWithLabelsNamingBothDirectories)
{
    std::strcpy(appState.sourceDir, "C:\\A");
    std::strcpy(appState.targetDir, "D:\\B");
    selectCommand([](HWND dialog) {
        // No rule has been chosen yet, so the dialog checks SOURCE_NEWER.
        EXPECT_EQ(checkedButtons(dialog), std::vector<ULONG>{SELECT_SOURCE_NEWER});
        const std::map<ULONG, std::string> expected = {
            {SELECT_ALL_SOURCE, "All C:\\A"},
            {SELECT_ALL_TARGET, "All D:\\B"},
            {SELECT_SOURCE_ONLY, "All C:\\A not in D:\\B"},
            {SELECT_TARGET_ONLY, "All D:\\B not in C:\\A"},
            {SELECT_SOURCE_NEWER, "All C:\\A newer than D:\\B"},
            {SELECT_TARGET_NEWER, "All D:\\B newer than C:\\A"},
            {SELECT_EQUAL, "All D:\\B equal to C:\\A"},
            {SELECT_NONE, "Deselect all"},
        };
        EXPECT_EQ(labels(dialog), expected);
        char buffer[600] = "";
        // The same label is read again through the control's window handle, and it must give the
        // same text as WinQueryDlgItemText.
        WinQueryWindowText(WinWindowFromID(dialog, SELECT_EQUAL), sizeof buffer, buffer);
        EXPECT_STREQ(buffer, "All D:\\B equal to C:\\A");
        press(dialog, DID_CANCEL);
    });
    // Cancel on the first dialog leaves the rule at SOURCE_NEWER.
    EXPECT_EQ(appState.selectRule, SELECT_SOURCE_NEWER);
}

TEST_F(SelectionRules, TwoPathsOfFullLengthFitTheLabelsWhole)
{
    // Each path is 3 + 128 + 1 + 128 = 260 characters long.
    const std::string s = "C:\\" + std::string(128, 'a') + "\\" + std::string(128, 'b');
    const std::string t = "D:\\" + std::string(128, 'c') + "\\" + std::string(128, 'd');
    ASSERT_EQ(s.size(), 260u);
    ASSERT_EQ(t.size(), 260u);
    std::strcpy(appState.sourceDir, s.c_str());
    std::strcpy(appState.targetDir, t.c_str());
    selectCommand([&](HWND dialog) {
        std::map<ULONG, std::string> shown = labels(dialog);
        EXPECT_EQ(shown[SELECT_SOURCE_NEWER], "All " + s + " newer than " + t);
        // 4 for "All ", plus 260, plus 12 for " newer than ", plus 260 gives 536. Every label must
        // show both paths whole.
        EXPECT_EQ(shown[SELECT_SOURCE_NEWER].size(), 536u);
        EXPECT_EQ(shown[SELECT_TARGET_NEWER], "All " + t + " newer than " + s);
        EXPECT_EQ(shown[SELECT_SOURCE_ONLY], "All " + s + " not in " + t);
        EXPECT_EQ(shown[SELECT_TARGET_ONLY], "All " + t + " not in " + s);
        EXPECT_EQ(shown[SELECT_EQUAL], "All " + t + " equal to " + s);
        EXPECT_EQ(shown[SELECT_ALL_SOURCE], "All " + s);
        EXPECT_EQ(shown[SELECT_ALL_TARGET], "All " + t);
        press(dialog, DID_CANCEL);
    });
}

TEST_F(SelectionRules, CancelKeepsTheRuleAndTheSelection)
{
    compareBoth();
    clickName("tgtnewer.c");
    selectCommand([](HWND dialog) {
        // The button is checked inside the dialog, but Cancel must not store it. Afterwards the
        // rule is still SOURCE_NEWER and the hand selection of tgtnewer.c is untouched.
        press(dialog, SELECT_NONE);
        EXPECT_EQ(checkedButtons(dialog), std::vector<ULONG>{SELECT_NONE});
        press(dialog, DID_CANCEL);
    });
    EXPECT_EQ(appState.selectRule, SELECT_SOURCE_NEWER);
    EXPECT_EQ(selectedNames(), Names{"tgtnewer.c"});
    EXPECT_EQ(title(), selectedTitle(1));
    // The next Select offers the old rule again; Esc cancels as well.
    selectCommand([](HWND dialog) {
        EXPECT_EQ(checkedButtons(dialog), std::vector<ULONG>{SELECT_SOURCE_NEWER});
        press(dialog, SELECT_ALL_SOURCE);
        desktop::pressEscape(dialog);
    });
    EXPECT_EQ(appState.selectRule, SELECT_SOURCE_NEWER);
    EXPECT_EQ(selectedNames(), Names{"tgtnewer.c"});
}

TEST_F(SelectionRules, OkSelectsTheRowsAndTheTitleAndStatusFollow)
{
    compareBoth();
    const std::string status = itemText(ID_STATUS_TEXT);
    ASSERT_NE(status, "");
    // The status text is overwritten so that the test can see OK rewrite it to what the compare
    // had left there.
    WinSetDlgItemText(appState.hwndClient, ID_STATUS_TEXT, "stale");
    selectCommand([](HWND dialog) {
        press(dialog, SELECT_ALL_TARGET);
        press(dialog, DID_OK);
    });
    EXPECT_EQ(appState.selectRule, SELECT_ALL_TARGET);
    EXPECT_EQ(selectedNames(), (Names{"equal.c", "onlytgt.c", "srcnewer.c", "tgtnewer.c"}));
    EXPECT_EQ(title(), selectedTitle(4));
    EXPECT_EQ(itemText(ID_STATUS_TEXT), status);
    EXPECT_TRUE(enabled(CMD_COPY_TO_TARGET));
    // A second Select offers the rule used last.
    selectCommand([](HWND dialog) {
        EXPECT_EQ(checkedButtons(dialog), std::vector<ULONG>{SELECT_ALL_TARGET});
        press(dialog, DID_CANCEL);
    });
}

TEST_F(SelectionRules, OnAnEmptyViewOkStillStoresTheRule)
{
    selectCommand([](HWND dialog) {
        press(dialog, SELECT_TARGET_ONLY);
        press(dialog, DID_OK);
    });
    EXPECT_EQ(appState.selectRule, SELECT_TARGET_ONLY);
    // With no compare, the view has no records, so nothing can be selected, yet the rule is still
    // stored.
    EXPECT_EQ(cnrNextSelected(appState.hwndContainer, nullptr), nullptr);
}

TEST_F(SelectionRules, SelectIsRefusedWhileACompareRunIsUnderWay)
{
    std::strcpy(appState.sourceDir, source.platform().c_str());
    std::strcpy(appState.targetDir, target.platform().c_str());
    cancelDialog(DLG_SELECT);
    requestCompareRun();
    ASSERT_TRUE(compareRunActive());
    // Handled before the run's end reaches the window thread.
    WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_SELECT), nullptr);
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    desktop::pumpPending();
    // While the run is active, the refused command gives a single warning alarm and does not open
    // the dialog.
    EXPECT_EQ(desktop::alarms(), std::vector<ULONG>{WA_WARNING});
    EXPECT_EQ(dialogsShown[DLG_SELECT], 0);
    // Once the run has ended the same command opens the dialog.
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_SELECT), nullptr);
    desktop::pumpPending();
    EXPECT_EQ(dialogsShown[DLG_SELECT], 1);
    // Once the run has ended, the command opens the dialog and raises no second alarm.
    EXPECT_EQ(desktop::alarms().size(), 1u);
}

}  // namespace
