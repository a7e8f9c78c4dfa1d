#include "engine/CompareRun.h"
#include "engine/ContentCompare.h"
#include "engine/PairList.h"
#include "operations/SelectionRules.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "view/ContainerOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

namespace {

constexpr off_t MiB = 1 << 20;

class ContentCompare : public MainWindowTest {
protected:
    // One pair of `name`: the two contents, and the source's time two
    // seconds or more later than the target's when `sourceLater`.
    void pair(const std::string& name, const std::string& first, const std::string& second, bool sourceLater = false)
    {
        source.writeFile(name, first);
        target.writeFile(name, second);
        setLocalMtime(source.host(name), 2026, 3, 15, 13, 45, sourceLater ? 58 : 50);
        setLocalMtime(target.host(name), 2026, 3, 15, 13, 45, 50);
    }

    // Two sparse files of `size` bytes, the target's last byte other.
    void largePair(const std::string& name, off_t size)
    {
        for (const TempDir* dir : {&source, &target}) {
            int fd = open(dir->host(name).c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ftruncate(fd, size), 0);
            if (dir == &target) {
                ASSERT_EQ(pwrite(fd, "x", 1, size - 1), 1);
            }
            close(fd);
        }
        setLocalMtime(source.host(name), 2026, 3, 15, 13, 45, 50);
        setLocalMtime(target.host(name), 2026, 3, 15, 13, 45, 50);
    }

    // Lists both directories into a view whose rows wait to be read, as a
    // run with a content compare does, and leaves the reading to the test.
    void listForContents(USHORT mode = SCREEN_ALL)
    {
        std::strcpy(appState.sourceDir, source.platform().c_str());
        std::strcpy(appState.targetDir, target.platform().c_str());
        MainWindowTest::listForContents(mode);
    }

    // Reads every waiting row; the bound only guards against a hang (a
    // gibibyte pair under the sanitizers takes its time).
    void readToTheEnd()
    {
        ASSERT_GT(startContentCompare(), 0u);
        EXPECT_TRUE(desktop::pumpUntil([] { return !contentCompareActive(); }, 100000));
        desktop::pumpPending();
    }

    // Each shown row by its name (the source's, else the target's).
    std::map<std::string, const PairRecord*> rowsByName()
    {
        std::map<std::string, const PairRecord*> rows;
        for (auto* row = reinterpret_cast<const PairRecord*>(cnrNextRecord(appState.hwndContainer, nullptr)); row;
             row = reinterpret_cast<const PairRecord*>(
                 cnrNextRecord(appState.hwndContainer, const_cast<PRECORDCORE>(&row->core))))
            rows[row->sourceName ? row->sourceName : row->targetName] = row;
        return rows;
    }

    TempDir source, target;
};

struct Expected {
    const char* name;
    const char* mark;
    RowContent content;
    const char* words;  // what the mark's tool tip and the row status say
};

// Every kind of pair through the real comparison: the bytes of the pairs of
// one size decide their mark and whether they count; other sizes are never
// read, and what cannot be read, or changed since its listing, says so.
TEST_F(ContentCompare, EachPairOfOneSizeIsMarkedByItsBytes)
{
    pair("same.txt", "twelve bytes", "twelve bytes");
    pair("other-bytes.txt", "twelve bytes", "twelve bytez");
    pair("other-size.txt", "short", "longer");
    pair("copied.txt", "copied bytes", "copied bytes", true);
    pair("empty", "", "");
    pair("newer-other.txt", "abc", "abd", true);
    pair("vanished.txt", "same", "same");
    pair("changed.txt", "same", "same");
    largePair("last-byte.bin", 1024 * MiB);  // a gibibyte, sparse, other in its last byte
    source.writeFile("only-here.txt", "x");
    listForContents();
    EXPECT_EQ(appState.differences.load(), 4u);  // other size, copied, newer-other, only here
    // After the listing: one file goes, one is written.
    ASSERT_EQ(unlink(target.host("vanished.txt").c_str()), 0);
    setLocalMtime(target.host("changed.txt"), 2026, 3, 15, 13, 46, 10);
    readToTheEnd();

    const Expected expected[] = {
        {"same.txt", "  ", RowContent::SameBytes, "The same time stamp and size; the same bytes"},
        {"other-bytes.txt", "<>", RowContent::OtherBytes, "The same time stamp and size; the bytes differ"},
        {"other-size.txt", "<>", RowContent::NotAsked, "The sizes differ under one time stamp"},
        {"copied.txt", "==", RowContent::SameBytes, "The same bytes under other time stamps"},
        {"empty", "  ", RowContent::SameBytes, "The same time stamp and size; the same bytes"},
        {"newer-other.txt", ">>", RowContent::OtherBytes, "The source file is newer; the bytes differ"},
        {"vanished.txt", "  ", RowContent::Unreadable, "The same time stamp and size; the bytes could not be read"},
        {"changed.txt", "  ", RowContent::Changed,
         "The same time stamp and size; a file changed since it was listed: compare again"},
        {"last-byte.bin", "<>", RowContent::OtherBytes, "The same time stamp and size; the bytes differ"},
        {"only-here.txt", "  ", RowContent::NotAsked, "Only in the source directory"},
    };
    const auto rows = rowsByName();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (const Expected& e : expected) {
        ASSERT_TRUE(rows.count(e.name)) << e.name;
        const PairRecord& row = *rows.at(e.name);
        EXPECT_EQ(std::string(row.mark, 2), e.mark) << e.name;
        EXPECT_EQ(row.content, e.content) << e.name;
        EXPECT_EQ(describeRow(row), e.words) << e.name;
    }
    // Other bytes count, as a last-byte difference does; the copy no longer does.
    EXPECT_EQ(appState.differences.load(), 5u);
    EXPECT_EQ(itemText(ID_STATUS_TEXT), "*\nAll files\n5 differences");
    // Eight pairs read (the vanished one among them); other sizes and one side only never are.
    EXPECT_EQ(itemText(ID_CONTENT_PROGRESS).rfind("Read 8 pairs, 1.0 GiB, in ", 0), 0u)
        << itemText(ID_CONTENT_PROGRESS);
}

// In a tree the pairs are read directory by directory; a directory put in
// place of one the listing saw, through a link, is never read through: its
// pair cannot be read, though the link leads to the same bytes.
TEST_F(ContentCompare, ALinkPutOnThePathAfterTheListingIsNotReadThrough)
{
    appState.includeSubdirectories = 1;
    for (const TempDir* dir : {&source, &target})
        for (const char* name : {"one", "two", "swapped"}) dir->makeDir(name);
    pair("one/a.txt", "one's bytes", "one's bytes");
    pair("two/b.txt", "two's bytes", "two's bytez");
    pair("swapped/c.txt", "same bytes", "same bytes");
    listForContents();
    TempDir elsewhere;
    ASSERT_EQ(rename(target.host("swapped").c_str(), elsewhere.host("swapped").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.host("swapped").c_str(), target.host("swapped").c_str()), 0);
    readToTheEnd();
    appState.includeSubdirectories = 0;

    const auto rows = rowsByName();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at("one\\a.txt")->content, RowContent::SameBytes);
    EXPECT_EQ(rows.at("two\\b.txt")->content, RowContent::OtherBytes);
    EXPECT_EQ(rows.at("swapped\\c.txt")->content, RowContent::Unreadable);
}

// Each row carries its kind for the view's colours, from its mark and
// halves as the listing left them, and again as its bytes are known: equal,
// one side newer, different with neither newer, or on one side only.
TEST_F(ContentCompare, EachRowCarriesTheKindItsColourShows)
{
    pair("same.txt", "twelve bytes", "twelve bytes");
    pair("source-newer.txt", "abc", "abd", true);
    pair("target-newer.txt", "abc", "abd");
    setLocalMtime(target.host("target-newer.txt"), 2026, 3, 15, 13, 46, 10);
    pair("other-size.txt", "short", "longer");
    pair("other-bytes.txt", "twelve bytes", "twelve bytez");
    pair("copied.txt", "copied bytes", "copied bytes", true);
    source.writeFile("source-only.txt", "x");
    target.writeFile("target-only.txt", "x");
    struct Case {
        const char* name;
        ULONG listed;  // the kind after the listing
        ULONG read;    // and once the bytes are known
    };
    const Case cases[] = {
        {"same.txt", CRA_KINDEQUAL, CRA_KINDEQUAL},
        {"source-newer.txt", CRA_KINDNEWER, CRA_KINDNEWER},
        {"target-newer.txt", CRA_KINDNEWER, CRA_KINDNEWER},
        {"other-size.txt", CRA_KINDDIFFERENT, CRA_KINDDIFFERENT},
        {"other-bytes.txt", CRA_KINDEQUAL, CRA_KINDDIFFERENT},
        {"copied.txt", CRA_KINDNEWER, CRA_KINDEQUAL},
        {"source-only.txt", CRA_KINDONESIDED, CRA_KINDONESIDED},
        {"target-only.txt", CRA_KINDONESIDED, CRA_KINDONESIDED},
    };
    listForContents();
    auto rows = rowsByName();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (const Case& c : cases)
        EXPECT_EQ(rows.at(c.name)->core.flRecordAttr & CRA_KINDMASK, c.listed) << c.name << " listed";
    readToTheEnd();
    rows = rowsByName();
    for (const Case& c : cases)
        EXPECT_EQ(rows.at(c.name)->core.flRecordAttr & CRA_KINDMASK, c.read) << c.name << " read";
    // Selecting a row leaves its kind as it was.
    PairRecord* same = const_cast<PairRecord*>(rows.at("same.txt"));
    WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, &same->core, MPFROM2SHORT(TRUE, CRA_SELECTED));
    EXPECT_EQ(same->core.flRecordAttr & CRA_KINDMASK, CRA_KINDEQUAL);
    EXPECT_NE(same->core.flRecordAttr & CRA_SELECTED, 0u);
}

// Showing mismatches, a pair of one size and time waits in the view while
// it is read, and goes once its bytes prove the same; other bytes stay.
TEST_F(ContentCompare, MismatchesKeepOnlyThePairsWhoseBytesDiffer)
{
    pair("same.txt", "twelve bytes", "twelve bytes");
    pair("other-bytes.txt", "twelve bytes", "twelve bytez");
    pair("copied.txt", "copied bytes", "copied bytes", true);
    for (USHORT mode : {SCREEN_MISMATCHES, SCREEN_COMMON_MISMATCHES}) {
        listForContents(mode);
        EXPECT_EQ(desktop::shownRowCount(appState.hwndContainer), 3) << mode;
        desktop::clickRow(appState.hwndContainer, 2);  // same.txt, selected, about to go
        readToTheEnd();
        const auto rows = rowsByName();
        EXPECT_EQ(rows.count("same.txt"), 0u) << mode;
        ASSERT_EQ(rows.count("other-bytes.txt"), 1u) << mode;
        EXPECT_EQ(std::string(rows.at("other-bytes.txt")->mark, 2), "<>") << mode;
        EXPECT_EQ(std::string(rows.at("copied.txt")->mark, 2), "==") << mode;
        EXPECT_EQ(appState.differences.load(), 1u) << mode;
        // The selection went with its row, and the title and buttons say so.
        EXPECT_EQ(cnrSelectedCount(appState.hwndContainer), 0) << mode;
        EXPECT_EQ(textOf(appState.hwndFrame), "Tandrel - 0 selected") << mode;
        EXPECT_FALSE(enabled(CMD_COPY_TO_TARGET)) << mode;
    }
}

// After a copy that did not keep the times, every file is newer with the
// same bytes: the rules for the newer side select none of them.
TEST_F(ContentCompare, TheNewerRulesLeaveOutPairsOfTheSameBytes)
{
    pair("a.c", "int a;", "int a;", true);
    pair("b.c", "int b;", "int b;", true);
    pair("c.c", "int c;", "int d;", true);
    listForContents();
    readToTheEnd();
    struct Case {
        USHORT rule;
        LONG selected;
    };
    for (Case c : {Case{SELECT_SOURCE_NEWER, 1}, Case{SELECT_TARGET_NEWER, 0}, Case{SELECT_EQUAL, 0}}) {
        appState.selectRule = SELECT_NONE;
        applySelectRule(appState.hwndContainer);
        appState.selectRule = c.rule;
        applySelectRule(appState.hwndContainer);
        EXPECT_EQ(cnrSelectedCount(appState.hwndContainer), c.selected) << c.rule;
    }
}

// Esc and the command again each stop the reading at once; the rows it did
// not reach say their bytes are still to be read, and nothing waits.
TEST_F(ContentCompare, EscOrTheCommandAgainStopsTheReading)
{
    for (bool escape : {true, false}) {
        largePair("large.bin", 1024 * MiB);
        listForContents();
        ASSERT_GT(startContentCompare(), 0u);
        if (escape)
            desktop::pressEscape(appState.hwndContainer);
        else
            desktop::pressKey(appState.hwndContainer, 'b', true, false);
        EXPECT_TRUE(desktop::pumpUntil([] { return !contentCompareActive(); }));
        desktop::pumpPending();
        EXPECT_FALSE(compareRunActive()) << escape;
        const auto rows = rowsByName();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.at("large.bin")->content, RowContent::Waiting) << escape;
        EXPECT_EQ(describeRow(*rows.at("large.bin")), "The same time stamp and size; the bytes are still to be read");
        EXPECT_EQ(itemText(ID_CONTENT_PROGRESS), "Stopped: 0 of 1 pairs read") << escape;
    }
}

// A view that read its contents reads them again when the same directories
// are listed again (F5, another screening mode), so that no difference its
// bytes showed goes out of sight; after Esc, or for other directories, a
// listing reads nothing unless asked.
TEST_F(ContentCompare, AListingOfTheSameDirectoriesReadsAgainUntilTheUserStops)
{
    pair("edited.c", "int a;", "int b;");
    TempDir elsewhere;
    enum class Then { Refresh, Mismatches, Escape, OtherDirectories };
    struct Case {
        Then then;
        bool reads;
    };
    for (Case c : {Case{Then::Refresh, true}, Case{Then::Mismatches, true}, Case{Then::Escape, false},
                   Case{Then::OtherDirectories, false}}) {
        appState.screenMode = SCREEN_ALL;
        // For Esc, a pair large enough to be still reading when it comes.
        if (c.then == Then::Escape) largePair("large.bin", 1024 * MiB);
        compare(source.platform(), target.platform());
        desktop::pressKey(appState.hwndContainer, 'b', true, false);  // Ctrl+B
        desktop::pumpPending();                                        // the command it posted
        if (c.then == Then::Escape) {
            ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
            ASSERT_TRUE(contentCompareActive());
            desktop::pressEscape(appState.hwndContainer);
            desktop::pumpPending();
            unlink(source.host("large.bin").c_str());
            unlink(target.host("large.bin").c_str());
        }
        ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive() && !contentCompareActive(); }));
        if (c.then != Then::Escape) {
            ASSERT_EQ(std::string(rowsByName().at("edited.c")->mark, 2), "<>");
        }
        if (c.then == Then::Mismatches) appState.screenMode = SCREEN_MISMATCHES;
        if (c.then == Then::OtherDirectories) {
            elsewhere.writeFile("edited.c", "int a;");
            compare(elsewhere.platform(), target.platform());
        } else {
            desktop::pressF5(appState.hwndContainer);
            desktop::pumpPending();
        }
        ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive() && !contentCompareActive(); }));
        desktop::pumpPending();
        const auto rows = rowsByName();
        ASSERT_EQ(rows.count("edited.c"), c.then == Then::Mismatches && !c.reads ? 0u : 1u) << int(c.then);
        EXPECT_EQ(rows.at("edited.c")->content, c.reads ? RowContent::OtherBytes : RowContent::NotAsked)
            << int(c.then);
        forgetContents();
    }
}

}  // namespace
