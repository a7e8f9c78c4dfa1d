/*
 * Builds file lists by hand and checks what BuildPairList makes of them: which rows the pair view
 * shows under each screening mode, each row's mark and reason, and the count of differences it
 * returns. entry and oldEntry allocate zeroed FileEntry records stamped from a Stamp, and fill
 * links them into a list head through InsertSorted. The PairList fixture's build loads both of
 * appState's lists, sets the mode and runs BuildPairList. The rows are then read back from the
 * container through shownRows and cnrNextRecord. BuildPairList is expected to leave both list
 * heads empty, so every case fills them afresh.
 */
#include "engine/DirectoryListing.h"
#include "engine/PairList.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/engine/ShownRows.h"
#include "tests/support/WindowFixture.h"
#include "ui/PairView.h"
#include "view/ContainerOperations.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A calendar time with the full year and whole seconds; entry turns it into the listing's packed
// date and time words.
struct Stamp {
    int year, month, day, hours, minutes, seconds;
};

constexpr Stamp OLD{2024, 1, 1, 10, 0, 0};
// NEW's 58 seconds is even, so it survives the halving into two-second units and comes back whole
// in a row's time.
constexpr Stamp NEW{2026, 3, 15, 13, 45, 58};

FileEntry* entry(const char* name, ULONGLONG size = 10, Stamp when = OLD)
{
    // calloc zeroes every field the helper does not set, such as lastWriteSeconds and the
    // attributes.
    auto* e = static_cast<FileEntry*>(std::calloc(1, sizeof(FileEntry)));
    std::strcpy(e->find.achName, name);
    e->find.cchName = static_cast<UCHAR>(std::strlen(name));
    // Past 4 GiB the 32-bit cbFile holds 0xFFFFFFFF whatever the size, so 5 GiB and 6 GiB look
    // alike there; only fileSize keeps them apart.
    e->find.cbFile = static_cast<ULONG>(std::min<ULONGLONG>(size, 0xFFFFFFFFull));  // as the listing clamps it
    e->fileSize = size;
    // lastWriteYear keeps the year since 1900 in full, while the date word below masks it to 7
    // bits: 2026 gives 126 in both, but 2030 gives 130 here and 2 in the date word.
    e->lastWriteYear = static_cast<USHORT>(when.year - 1900);
    e->find.fdateLastWrite = FDATE{static_cast<USHORT>(when.day), static_cast<USHORT>(when.month),
                                   static_cast<USHORT>((when.year - 1900) & 0x7f)};
    // The first word counts two-second units, so 59 and 58 seconds both become 29.
    e->find.ftimeLastWrite = FTIME{static_cast<USHORT>(when.seconds / 2), static_cast<USHORT>(when.minutes),
                                   static_cast<USHORT>(when.hours)};
    return e;
}

// A file from before 1980: its date words show the earliest stamp they
// hold, 1 Jan 1980 00:00:00; only its exact time tells it apart.
FileEntry* oldEntry(const char* name, LONGLONG lastWriteSeconds)
{
    // Both date words of such an entry hold 1 Jan 1980 00:00:00, so two of them differ only in
    // lastWriteSeconds.
    FileEntry* e = entry(name, 10, Stamp{1980, 1, 1, 0, 0, 0});
    e->lastWriteSeconds = lastWriteSeconds;
    return e;
}

void fill(FileList& list, std::initializer_list<FileEntry*> entries)
{
    // Zeroes the head so the list starts empty before InsertSorted links each entry into its
    // sorted place.
    std::memset(&list, 0, sizeof list);
    for (FileEntry* e : entries) InsertSorted(&list, e);
}

class PairList : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The frame and pair view give BuildPairList a container to insert into; compareBySize 0
        // compares by stamp unless a test sets it.
        appState.hwndFrame = createFrame(&client);
        appState.hwndClient = client;
        createPairView(client);
        appState.screenMode = SCREEN_ALL;
        appState.compareBySize = 0;
    }

    std::vector<ShownRow> rows() { return shownRows(); }

    // The container's first record, read as the PairRecord the pair view inserts.
    PairRecord* firstRow() { return reinterpret_cast<PairRecord*>(cnrNextRecord(appState.hwndContainer, nullptr)); }

    ULONG build(std::initializer_list<FileEntry*> source, std::initializer_list<FileEntry*> target,
                USHORT mode = SCREEN_ALL)
    {
        fill(appState.sourceList, source);
        fill(appState.targetList, target);
        appState.screenMode = mode;
        return BuildPairList();
    }

    HWND client = 0;
};


TEST_F(PairList, EachScreeningModeShowsItsRowsAndCountsItsDifferences)
{
    struct Case {
        USHORT mode;
        std::vector<ShownRow> rows;
        ULONG differences;
    };
    // Source a, b (NEW), c, e against target b, c, d, e (NEW): a and d stand on one side only, b's
    // source and e's target are newer, c matches. Mismatches hides c; common mismatches also hides
    // the one-sided a and d and stops counting them, so 4 becomes 2.
    const Case cases[] = {
        {SCREEN_ALL, {{"a", "  ", "-"}, {"b", ">>", "b"}, {"c", "  ", "c"}, {"-", "  ", "d"}, {"e", "<<", "e"}}, 4},
        {SCREEN_MISMATCHES, {{"a", "  ", "-"}, {"b", ">>", "b"}, {"-", "  ", "d"}, {"e", "<<", "e"}}, 4},
        {SCREEN_COMMON_MISMATCHES, {{"b", ">>", "b"}, {"e", "<<", "e"}}, 2},
    };
    for (const Case& c : cases) {
        ULONG differences = build({entry("a"), entry("b", 10, NEW), entry("c"), entry("e")},
                                   {entry("b"), entry("c"), entry("d"), entry("e", 10, NEW)}, c.mode);
        EXPECT_EQ(differences, c.differences) << c.mode;
        EXPECT_EQ(appState.differences.load(), c.differences) << c.mode;
        EXPECT_EQ(rows(), c.rows) << c.mode;
        // BuildPairList takes the entries out of both lists, so the next case refills them from
        // empty heads.
        EXPECT_EQ(appState.sourceList.next, nullptr);
        EXPECT_EQ(appState.targetList.next, nullptr);
    }
}

TEST_F(PairList, MarksFollowTheStampToTheTwoSecondsAndTheSizeUnsigned)
{
    struct Case {
        const char* what;
        ULONG bySize;
        ULONGLONG sourceSize, targetSize;
        Stamp source, target;
        const char* mark;
        ULONG differences;
    };
    constexpr ULONGLONG GiB = 1ull << 30;
    // 3000000000 exceeds the signed 32-bit range, so only an unsigned comparison makes it the
    // larger. Past 4 GiB cbFile is clamped alike on both sides and only fileSize decides. 2030's
    // date word masks to 2 and 2027's to 127, so only the full year puts 2030 after.
    const Case cases[] = {
        {"two seconds later", 0, 1, 1, {2026, 3, 15, 13, 45, 58}, {2026, 3, 15, 13, 45, 56}, ">>", 1},
        {"one second apart is the same two-second count", 0, 1, 1, {2026, 3, 15, 13, 45, 59}, {2026, 3, 15, 13, 45, 58},
         "  ", 0},
        {"a year from 2028 on is later", 0, 1, 1, {2030, 1, 1, 0, 0, 0}, {2027, 12, 31, 23, 59, 58}, ">>", 1},
        {"the target newer", 0, 1, 1, {1996, 3, 15, 0, 0, 0}, {2026, 1, 1, 0, 0, 0}, "<<", 1},
        {"larger, unsigned", 1, 3000000000u, 1, OLD, OLD, ">>", 1},
        {"smaller", 1, 1, 2, NEW, OLD, "<<", 1},
        {"equal size, other dates", 1, 5, 5, NEW, OLD, "  ", 0},
        {"past 4 GiB, the whole size counts", 1, 5 * GiB, 6 * GiB, OLD, OLD, "<<", 1},
        {"past 4 GiB, equal", 1, 6 * GiB, 6 * GiB, NEW, OLD, "  ", 0},
    };
    for (const Case& c : cases) {
        appState.compareBySize = c.bySize;
        ULONG differences = build({entry("f", c.sourceSize, c.source)}, {entry("f", c.targetSize, c.target)});
        ASSERT_EQ(rows().size(), 1u) << c.what;
        EXPECT_EQ(rows()[0].mark, c.mark) << c.what;
        EXPECT_EQ(differences, c.differences) << c.what;
    }
    // Equal sizes with other dates are not a mismatch.
    appState.compareBySize = 1;
    // Under mismatches such an equal-size row is hidden altogether.
    build({entry("f", 5, NEW)}, {entry("f", 5, OLD)}, SCREEN_MISMATCHES);
    EXPECT_TRUE(rows().empty());
}

// By date, one stamp over two sizes is a difference of its own, "<>", with
// neither side newer; by size, one size under two stamps stays equal. Every
// row's mark says why it is marked so.
TEST_F(PairList, EveryRowSaysWhyItIsMarkedSo)
{
    struct Case {
        const char* what;
        ULONG bySize;
        ULONGLONG sourceSize, targetSize;
        Stamp source, target;
        const char* mark;
        RowReason reason;
    };
    const Case cases[] = {
        {"one stamp, one size", 0, 5, 5, OLD, OLD, "  ", RowReason::Same},
        {"one stamp, other sizes", 0, 5, 6, OLD, OLD, "<>", RowReason::SizesDifferUnderOneTime},
        {"one stamp, the source empty", 0, 0, 6, OLD, OLD, "<>", RowReason::SizesDifferUnderOneTime},
        {"the source newer and smaller", 0, 5, 6, NEW, OLD, ">>", RowReason::SourceNewer},
        {"the target newer", 0, 5, 5, OLD, NEW, "<<", RowReason::TargetNewer},
        {"by size, one size under other stamps", 1, 5, 5, NEW, OLD, "  ", RowReason::TimesDifferUnderOneSize},
        {"by size, one size and stamp", 1, 5, 5, OLD, OLD, "  ", RowReason::Same},
        {"by size, the source larger", 1, 7, 5, OLD, OLD, ">>", RowReason::SourceLarger},
        {"by size, the target larger", 1, 5, 7, OLD, NEW, "<<", RowReason::TargetLarger},
    };
    for (const Case& c : cases) {
        appState.compareBySize = c.bySize;
        for (USHORT mode : {SCREEN_ALL, SCREEN_COMMON_MISMATCHES}) {
            const ULONG differences =
                build({entry("f", c.sourceSize, c.source)}, {entry("f", c.targetSize, c.target)}, mode);
            // A mark beginning with a blank is an unmarked row, which counts no difference.
            const bool differs = c.mark[0] != ' ';
            EXPECT_EQ(differences, differs ? 1u : 0u) << c.what;
            // Under common mismatches only the count of rows is checked: one for a marked pair,
            // none for an unmarked one.
            if (mode == SCREEN_COMMON_MISMATCHES) {
                EXPECT_EQ(rows().size(), differs ? 1u : 0u) << c.what;
                continue;
            }
            ASSERT_EQ(rows().size(), 1u) << c.what;
            EXPECT_EQ(rows()[0].mark, c.mark) << c.what;
            EXPECT_EQ(firstRow()->reason, c.reason) << c.what;
        }
    }
    appState.compareBySize = 0;
    // Two names without a pair give two one-sided rows, the source's "a" first by name.
    build({entry("a")}, {entry("b")});
    EXPECT_STREQ(reasonText(firstRow()->reason), "Only in the source directory");
    const auto* second = reinterpret_cast<PairRecord*>(cnrNextRecord(appState.hwndContainer, &firstRow()->core));
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(reasonText(second->reason), "Only in the target directory");
}

TEST_F(PairList, FilesFromBefore1980CompareByTheirExactTime)
{
    struct Case {
        const char* what;
        LONGLONG source, target;  // seconds since 1970
        const char* mark;
    };
    // 157766400 is 1975-01-01 00:00:00 and 86400 is 1970-01-02 00:00:00; 157766400 and 157766401
    // lie within one two-second step and count as the same; -86400 stands a day before 1970.
    const Case cases[] = {
        {"1975 against 1970", 157766400, 86400, ">>"},
        {"the same time", 157766400, 157766400, "  "},
        {"within the same two seconds", 157766400, 157766401, "  "},
        {"before 1970", -86400, 0, "<<"},
    };
    for (const Case& c : cases) {
        ULONG differences = build({oldEntry("f", c.source)}, {oldEntry("f", c.target)});
        ASSERT_EQ(rows().size(), 1u) << c.what;
        EXPECT_EQ(rows()[0].mark, c.mark) << c.what;
        EXPECT_EQ(differences, c.mark[0] == ' ' ? 0u : 1u) << c.what;
    }
    // An old file against one of 1980 or later goes by the date words.
    build({oldEntry("f", 157766400)}, {entry("f", 10, Stamp{1980, 1, 1, 0, 0, 2})});
    // The target's date words read 00:00:02 against the old file's 00:00:00, so the target is the
    // newer.
    EXPECT_EQ(rows()[0].mark, "<<");
}

TEST_F(PairList, TheCountOfDifferencesPassesSixteenBits)
{
    // 70000 passes 65535; a count kept in 16 bits would wrap to 70000 - 65536 = 4464.
    constexpr ULONG FILES = 70000;
    std::memset(&appState.sourceList, 0, sizeof appState.sourceList);
    std::memset(&appState.targetList, 0, sizeof appState.targetList);
    // Entries are chained straight onto the target list's tail, as the zero-padded names f000000
    // to f069999 already stand in sorted order; the source list stays empty, so every row is
    // one-sided and counts.
    FileEntry* last = &appState.targetList;
    for (ULONG i = 0; i < FILES; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%06lu", static_cast<unsigned long>(i));
        last->next = entry(name);
        last = last->next;
    }
    EXPECT_EQ(BuildPairList(), FILES);
    EXPECT_EQ(desktop::shownRowCount(appState.hwndContainer), static_cast<int>(FILES));
}

// A view that refuses a chain of rows, and any row of a file named "refused".
PFNWP viewProcedure = nullptr;
// Lets every other message, and single-row inserts of other files, through to the procedure it
// replaced.
MRESULT refusingView(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == CM_INSERTRECORD) {
        const auto* where = static_cast<const RECORDINSERT*>(mp2);
        const auto* row = static_cast<const PairRecord*>(mp1);
        // Returning null refuses the insert.
        if (where->cRecordsInsert > 1 || (row->sourceName && std::strcmp(row->sourceName, "refused") == 0))
            return nullptr;
    }
    return viewProcedure(hwnd, msg, mp1, mp2);
}

TEST_F(PairList, ARowTheViewRefusesIsReportedOnceAndTheOthersStand)
{
    // WinSubclassWindow returns the procedure it replaces, which refusingView passes everything
    // else to.
    viewProcedure = WinSubclassWindow(appState.hwndContainer, refusingView);
    ULONG differences = build({entry("a"), entry("refused"), entry("z")}, {});
    // Every insert of more than one row is refused, so "a" and "z" showing means they went in one
    // at a time; the refused row still counts, and is reported in a single message box.
    EXPECT_EQ(differences, 3u) << "a refused row still counts";
    EXPECT_EQ(rows(), (std::vector<ShownRow>{{"a", "  ", "-"}, {"z", "  ", "-"}}));
    auto boxes = desktop::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Incomplete file listing ! ");
    EXPECT_EQ(boxes[0].caption, "Tandrel");
    // Puts the saved procedure back on the container.
    WinSubclassWindow(appState.hwndContainer, viewProcedure);
}

TEST_F(PairList, ARowCarriesBothHalvesWithTheFullYearAndSeconds)
{
    // Makefile and MAKEFILE pair across letter case, each half keeping its own spelling.
    build({entry("Makefile", 7, NEW)}, {entry("MAKEFILE", 9, OLD)});
    PairRecord* row = firstRow();
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->sourceName, "Makefile");
    EXPECT_STREQ(row->targetName, "MAKEFILE");
    EXPECT_EQ(row->sourceSize, 7u);
    // The row holds the full year, 2026, and 58 seconds, twice the stored two-second count of 29.
    EXPECT_EQ(row->sourceDate.year, 2026);
    EXPECT_EQ(row->sourceDate.month, 3);
    EXPECT_EQ(row->sourceDate.day, 15);
    EXPECT_EQ(row->sourceTime.hours, 13);
    EXPECT_EQ(row->sourceTime.minutes, 45);
    EXPECT_EQ(row->sourceTime.seconds, 58);
    EXPECT_EQ(row->targetDate.year, 2024);
    EXPECT_STREQ(row->mark, ">>");

    // A one-sided row: no name, no size, no date on the other half.
    build({}, {entry("only", 3, NEW)});
    row = firstRow();
    ASSERT_NE(row, nullptr);
    // With no source entry the source half stays zero: null name, size 0, year 0, and no mark.
    EXPECT_EQ(row->sourceName, nullptr);
    EXPECT_EQ(row->sourceSize, 0u);
    EXPECT_EQ(row->sourceDate.year, 0);
    EXPECT_STREQ(row->mark, "  ");
}

// On Linux README and readme are two files: an exact name pairs first, and
// names that differ only in letter case pair only one with one. Whatever the
// order names that fold alike stand in, their rows come in byte order.
TEST_F(PairList, ExactNamesPairFirstAndLetterCaseOnlyOneWithOne)
{
    constexpr Stamp Y2020{2020, 5, 1, 8, 0, 0}, Y2022{2022, 5, 1, 8, 0, 0}, Y2023{2023, 5, 1, 8, 0, 0};
    struct Case {
        const char* what;
        std::vector<FileEntry*> source, target;
        std::vector<ShownRow> rows;
    };
    // Each case lists its rows in byte order: "README" before "readme", "A" before "a", "AB"
    // before "Ab" before "ab", "X" before "x".
    const std::vector<Case> cases = {
        {"the exact name pairs, its namesake stands alone",
         {entry("README", 10, Y2023), entry("readme", 10, Y2020)},
         {entry("readme", 10, Y2022)},
         {{"README", "  ", "-"}, {"readme", "<<", "readme"}}},
        {"the same, the target holding both",
         {entry("readme", 10, Y2022)},
         {entry("README", 10, Y2020), entry("readme", 10, Y2023)},
         {{"-", "  ", "README"}, {"readme", "<<", "readme"}}},
        {"one with one pairs across letter case",
         {entry("Makefile", 10, Y2023)},
         {entry("MAKEFILE", 10, Y2020)},
         {{"Makefile", ">>", "MAKEFILE"}}},
        {"two with one do not pair",
         {entry("README"), entry("Readme")},
         {entry("readme")},
         {{"README", "  ", "-"}, {"Readme", "  ", "-"}, {"-", "  ", "readme"}}},
        {"exact names pair whatever their order",
         {entry("a"), entry("A")},
         {entry("A"), entry("a")},
         {{"A", "  ", "A"}, {"a", "  ", "a"}}},
        {"left over after an exact pair, no pair across case",
         {entry("ab"), entry("AB")},
         {entry("ab"), entry("Ab")},
         {{"AB", "  ", "-"}, {"-", "  ", "Ab"}, {"ab", "  ", "ab"}}},
        {"other names around a group keep their places",
         {entry("0"), entry("X"), entry("x"), entry("z")},
         {entry("0"), entry("x"), entry("y")},
         {{"0", "  ", "0"}, {"X", "  ", "-"}, {"x", "  ", "x"}, {"-", "  ", "y"}, {"z", "  ", "-"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Vectors cannot go through fill's initializer_list, so the heads are zeroed with empty
        // lists and the entries inserted one by one.
        fill(appState.sourceList, {});
        fill(appState.targetList, {});
        for (FileEntry* e : c.source) InsertSorted(&appState.sourceList, e);
        for (FileEntry* e : c.target) InsertSorted(&appState.targetList, e);
        appState.screenMode = SCREEN_ALL;
        BuildPairList();
        EXPECT_EQ(rows(), c.rows);
    }
}

TEST_F(PairList, EmptyListsGiveNoRowsAndOneSidedListsCountUnderTheModes)
{
    EXPECT_EQ(build({}, {}), 0);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(build({}, {entry("x"), entry("y"), entry("z")}, SCREEN_ALL), 3);
    EXPECT_EQ(rows().size(), 3u);
    // Target-only rows count under all and mismatches, but under common mismatches they neither
    // show nor count; none of these builds shows a message box.
    EXPECT_EQ(build({}, {entry("x"), entry("y"), entry("z")}, SCREEN_MISMATCHES), 3);
    EXPECT_EQ(build({}, {entry("x"), entry("y"), entry("z")}, SCREEN_COMMON_MISMATCHES), 0);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(desktop::messageBoxes().empty());
}

TEST_F(PairList, ClearingTheViewLeavesItEmptyAndTheTitleAtZero)
{
    build({entry("a"), entry("b")}, {entry("b")});
    // After clearing, the container holds no record and the frame's title reports zero selected.
    EXPECT_EQ(ClearPairView(appState.hwndContainer), 1u);
    EXPECT_EQ(cnrNextRecord(appState.hwndContainer, nullptr), nullptr);
    char title[80];
    WinQueryWindowText(appState.hwndFrame, sizeof title, title);
    EXPECT_STREQ(title, "Tandrel - 0 selected");
}

}  // namespace
