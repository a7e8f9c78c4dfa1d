// Hiding rows by kind with Ctrl+1 to Ctrl+4 (and the general pop-up's
// entries): which rows each filter hides, the counts and the selection that
// stay, and a command that asks before it acts on hidden selected rows.
#include "engine/CompareRun.h"
#include "engine/ContentCompare.h"
#include "engine/PairList.h"
#include "operations/OperationWorker.h"
#include "operations/SelectionRules.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "view/ContainerOperations.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class RowFilters : public MainWindowTest {
protected:
    // One row of each kind: two equal, three differing (">>", "<<", "<>"),
    // one only in the source, one only in the target.
    static void layOut(const TempDir& source, const TempDir& target)
    {
        const struct {
            const char* name;
            const char* source;
            const char* target;
            int sourceSecond, targetSecond;
        } files[] = {
            {"a-equal", "same", "same", 50, 50},     {"b-newer", "newer", "older", 58, 50},
            {"c-older", "older", "newer", 50, 58},   {"d-sizes", "short", "longer", 50, 50},
            {"e-source", "here", nullptr, 50, 0},    {"f-target", nullptr, "there", 0, 50},
            {"g-equal", "twin", "twin", 50, 50},
        };
        for (const auto& f : files) {
            if (f.source) {
                source.writeFile(f.name, f.source);
                setLocalMtime(source.host(f.name), 2026, 3, 15, 13, 45, f.sourceSecond);
            }
            if (f.target) {
                target.writeFile(f.name, f.target);
                setLocalMtime(target.host(f.name), 2026, 3, 15, 13, 45, f.targetSecond);
            }
        }
    }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        layOut(source, target);
        compare(source.platform(), target.platform());
        ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 7);
        WinSetFocus(HWND_DESKTOP, appState.hwndContainer);
    }

    // Ctrl with each digit, as the user presses them.
    static void press(const std::string& digits)
    {
        for (char digit : digits) desktop::pressKey(appState.hwndContainer, digit, true, false);
        desktop::pumpPending();
    }

    // The names of the rows the view shows, top down.
    static std::vector<std::string> shownNames()
    {
        std::vector<std::string> names;
        for (int row = 0; row < desktop::shownRowCount(appState.hwndContainer); ++row) {
            std::string name = desktop::cellText(appState.hwndContainer, row, 0);
            names.push_back(name.empty() ? desktop::cellText(appState.hwndContainer, row, 5) : name);
        }
        return names;
    }

    // Every row of the view, hidden or not, in its order.
    static std::vector<PRECORDCORE> allRecords()
    {
        std::vector<PRECORDCORE> records;
        for (PRECORDCORE r = cnrNextRecord(appState.hwndContainer, nullptr); r;
             r = cnrNextRecord(appState.hwndContainer, r))
            records.push_back(r);
        return records;
    }

    // The status text's middle line: how the rows are screened.
    std::string screeningLine()
    {
        const std::string text = itemText(ID_STATUS_TEXT);
        const size_t first = text.find('\n'), second = text.find('\n', first + 1);
        return text.substr(first + 1, second - first - 1);
    }

    void selectNames(const std::vector<std::string>& names)
    {
        for (PRECORDCORE r : allRecords()) {
            const auto* row = reinterpret_cast<const PairRecord*>(r);
            const std::string name = row->sourceName ? row->sourceName : row->targetName;
            const bool on = std::find(names.begin(), names.end(), name) != names.end();
            WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(on, CRA_SELECTED));
        }
    }

    TempDir source, target;
};

const std::vector<std::string> ALL{"a-equal", "b-newer", "c-older", "d-sizes", "e-source", "f-target", "g-equal"};

// Each key hides its kind and shows it again; nothing is listed again, no
// row is removed or moved, and the counts stay those of the whole comparison.
TEST_F(RowFilters, EachKeyHidesItsKindOfRowsAndShowsThemAgain)
{
    const std::vector<PRECORDCORE> records = allRecords();
    const std::string sourceSummary = itemText(ID_SOURCE_SUMMARY), targetSummary = itemText(ID_TARGET_SUMMARY);
    ASSERT_EQ(appState.differences.load(), 5u);
    struct Case {
        const char* keys;
        std::vector<std::string> shown;
        const char* screening;
    };
    const Case cases[] = {
        {"", ALL, "All files"},
        {"1", {"b-newer", "c-older", "d-sizes", "e-source", "f-target"}, "All files, hiding equal"},
        {"2", {"a-equal", "e-source", "f-target", "g-equal"}, "All files, hiding differing"},
        {"3", {"a-equal", "b-newer", "c-older", "d-sizes", "f-target", "g-equal"}, "All files, hiding only in source"},
        {"4", {"a-equal", "b-newer", "c-older", "d-sizes", "e-source", "g-equal"}, "All files, hiding only in target"},
        {"41", {"b-newer", "c-older", "d-sizes", "e-source"}, "All files, hiding equal, only in target"},
        {"134", {"b-newer", "c-older", "d-sizes"}, "All files, showing only the differing rows"},
        {"421", {"e-source"}, "All files, showing only the source-only rows"},
        {"1234", {}, "All files, hiding every row"},
        {"22", ALL, "All files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        press(c.keys);
        EXPECT_EQ(shownNames(), c.shown);
        EXPECT_EQ(screeningLine(), c.screening);
        EXPECT_FALSE(compareRunActive());
        EXPECT_EQ(allRecords(), records) << "every row stays, in its place";
        EXPECT_EQ(appState.differences.load(), 5u);
        EXPECT_EQ(itemText(ID_SOURCE_SUMMARY), sourceSummary);
        EXPECT_EQ(itemText(ID_TARGET_SUMMARY), targetSummary);
        // The same keys again: every row back where it was.
        press(c.keys);
        EXPECT_EQ(shownNames(), ALL);
        EXPECT_EQ(screeningLine(), "All files");
    }
    EXPECT_TRUE(desktop::alarms().empty());
}

// A new listing keeps the filters as they were set.
TEST_F(RowFilters, AListingAgainKeepsTheFilters)
{
    press("3");
    desktop::pressF5(appState.hwndContainer);
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    desktop::pumpPending();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"a-equal", "b-newer", "c-older", "d-sizes", "f-target",
                                                      "g-equal"}));
    EXPECT_EQ(allRecords().size(), 7u);
    EXPECT_EQ(screeningLine(), "All files, hiding only in source");
}

// Hidden rows keep their selection; Ctrl+A and the Select rules take only
// the shown rows, and "Deselect all" every row.
TEST_F(RowFilters, HiddenRowsKeepTheirSelectionAndSelectAllTakesTheShownOnes)
{
    press("");
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_SELECT_ALL), nullptr);
    ASSERT_EQ(selectedRows(), 7);
    press("2");
    EXPECT_EQ(selectedRows(), 7);
    EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 7 selected");
    press("2");
    EXPECT_EQ(selectedRows(), 7) << "shown again, still selected";

    selectNames({});
    press("2");
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_SELECT_ALL), nullptr);
    desktop::pumpPending();
    EXPECT_EQ(selectedRows(), 4) << "the four shown rows";
    for (PRECORDCORE r : allRecords())
        EXPECT_EQ((r->flRecordAttr & CRA_SELECTED) != 0, !(r->flRecordAttr & CRA_FILTERED));

    appState.selectRule = SELECT_SOURCE_NEWER;
    applySelectRule(appState.hwndContainer);
    EXPECT_EQ(selectedRows(), 4) << "b-newer is hidden";
    press("2");
    selectNames({"b-newer", "e-source"});
    press("2");
    appState.selectRule = SELECT_NONE;
    applySelectRule(appState.hwndContainer);
    EXPECT_EQ(selectedRows(), 0);
}

// Copy ---> on a shown and a hidden selected row asks first. Yes acts on the
// shown row alone, No on both, Cancel on none (and no dialog opens).
TEST_F(RowFilters, ACommandAsksBeforeItActsOnHiddenSelectedRows)
{
    struct Case {
        ULONG answer;
        bool shownCopied, hiddenCopied;
    };
    const Case cases[] = {{MBID_YES, true, false}, {MBID_NO, true, true}, {MBID_CANCEL, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TempDir from, to;
        layOut(from, to);
        compare(from.platform(), to.platform());
        if (!(appState.hiddenKinds & HIDE_SOURCE_ONLY)) press("3");
        selectNames({"b-newer", "e-source"});
        const size_t boxesBefore = desktop::messageBoxes().size();
        int dialogs = 0;
        desktop::answerNextMessageBox(c.answer);
        if (c.answer != MBID_CANCEL)
            desktop::onDialog(DLG_PROGRESS, [&](HWND dialog) {
                ++dialogs;
                desktop::click(WinWindowFromID(dialog, DID_OK));
                EXPECT_TRUE(desktop::pumpUntil([] { return !operationRunning(); }));
            });
        WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_COPY_TO_TARGET), nullptr);
        ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive() && !operationRunning(); }));
        desktop::pumpPending();

        const auto boxes = desktop::messageBoxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.back().text.rfind("1 selected row is hidden by a filter.", 0), 0u) << boxes.back().text;
        EXPECT_EQ(dialogs, c.answer == MBID_CANCEL ? 0 : 1);
        EXPECT_EQ(readFile(to.host("b-newer")), c.shownCopied ? "newer" : "older");
        EXPECT_EQ(exists(to.host("e-source")), c.hiddenCopied);
        if (c.answer == MBID_CANCEL) {
            EXPECT_EQ(selectedRows(), 2) << "nothing lost";
        }
    }
}

// Other bytes under one stamp and size make an equal row differing: with
// the equal rows hidden, it comes into view once its bytes are read.
TEST_F(RowFilters, ARowWhoseBytesDifferComesIntoViewWhileEqualRowsAreHidden)
{
    TempDir from, to;
    for (const char* name : {"other", "same"}) {
        from.writeFile(name, "twelve bytes");
        to.writeFile(name, name[0] == 'o' ? "twelve bytez" : "twelve bytes");
        setLocalMtime(from.host(name), 2026, 3, 15, 13, 45, 50);
        setLocalMtime(to.host(name), 2026, 3, 15, 13, 45, 50);
    }
    press("1");
    std::strcpy(appState.sourceDir, from.platform().c_str());
    std::strcpy(appState.targetDir, to.platform().c_str());
    listForContents();
    EXPECT_TRUE(shownNames().empty()) << "both equal until read";
    ASSERT_GT(startContentCompare(), 0u);
    EXPECT_TRUE(desktop::pumpUntil([] { return !contentCompareActive(); }));
    desktop::pumpPending();
    EXPECT_EQ(shownNames(), std::vector<std::string>{"other"});
    EXPECT_EQ(allRecords().size(), 2u);
    EXPECT_EQ(appState.differences.load(), 1u);
}

// Rows that a content compare shows or hides leave the view where the user
// scrolled it: the cursored row, at the top, is not brought back into view.
TEST_F(RowFilters, RowsTheBytesShowLeaveTheViewWhereTheUserScrolledIt)
{
    TempDir from, to;
    for (int i = 0; i < 200; ++i) {
        // "n…" newer with other bytes, shown throughout; "w…" of one time,
        // hidden as equal until their other bytes are read.
        for (const char* kind : {"n", "w"}) {
            const std::string name = kind + std::to_string(1000 + i);
            from.writeFile(name, "twelve bytes");
            to.writeFile(name, "twelve bytez");
            setLocalMtime(from.host(name), 2026, 3, 15, 13, 45, kind[0] == 'n' ? 58 : 50);
            setLocalMtime(to.host(name), 2026, 3, 15, 13, 45, 50);
        }
    }
    press("1");
    std::strcpy(appState.sourceDir, from.platform().c_str());
    std::strcpy(appState.targetDir, to.platform().c_str());
    listForContents();
    ASSERT_EQ(shownNames().size(), 200u);
    WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, cnrNextRecord(appState.hwndContainer, nullptr),
               MPFROM2SHORT(TRUE, CRA_CURSORED));
    cnrScrollDownTo(appState.hwndContainer, 1000);
    desktop::pumpPending();
    const LONG scrolled = cnrScrolledDown(appState.hwndContainer);
    ASSERT_GT(scrolled, 0);

    ASSERT_GT(startContentCompare(), 0u);
    EXPECT_TRUE(desktop::pumpUntil([] { return !contentCompareActive(); }));
    desktop::pumpPending();
    EXPECT_EQ(shownNames().size(), 400u);
    EXPECT_EQ(cnrScrolledDown(appState.hwndContainer), scrolled);
}

}  // namespace
