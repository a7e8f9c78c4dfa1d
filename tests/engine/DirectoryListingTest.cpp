/*
 * Tests directory listing against real temporary directories on the host. The window fixture
 * records message boxes and the client's posted commands. Each test fills appState.sourceList
 * through ScanDirectory and checks the names, count, byte total and per-entry fields. Other tests
 * check compareNames' ordering, the gaps that notCompared merges from two listings, and that the
 * listing equals sorted insertion in search order. appState is global, so every setting a test
 * changes is set back before the test ends.
 */
#include "engine/DirectoryListing.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/engine/ListedNames.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Each case is checked in both directions, so the sign must flip when the arguments are swapped.
TEST(NameComparison, FoldsOnlyAsciiLettersAndComparesUnsignedBytes)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;  // sign
    };
    const Case cases[] = {
        {"[x", "ax", -1},          // '[' (91) before 'a' (97)
        {"a_b", "ab", -1},         // '_' (95) before 'b' (98)
        {"abc", "abcd", -1},       // a prefix first
        {"README.TXT", "readme.txt", 0},
        {"Zeta", "alpha", 1},      // folded: 'z' after 'a'
        {"a\xc8", "az", 1},        // 200 after 'z', never folded
        {"\xc9", "\xe9", -1},      // accented letters are not folded
        {"", "", 0},
    };
    for (const Case& c : cases) {
        int result = compareNames(c.a, c.b);
        // compareNames promises only a sign, so its result is reduced to -1, 0 or 1 before
        // comparing.
        EXPECT_EQ((result > 0) - (result < 0), c.expected) << c.a << " / " << c.b;
        int reverse = compareNames(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.expected) << c.b << " / " << c.a;
    }
}

class DirectoryListing : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        createFrame(&client);
        appState.hwndClient = client;
        // Static so that it outlives SetUp; later tests strcpy other masks into it, so it has room
        // for more than "*".
        static char mask[261];
        std::strcpy(mask, "*");
        appState.fileMask = mask;
        dir.writeFile("b.c", "bb");
        dir.writeFile("A.C", "a");
        dir.writeFile("readme.txt", "12345");
        dir.writeFile("README.TXT", "123");
        // A read-only file (mode 0444) is still listed like any other file.
        dir.writeFile("ro.h", "x", 0444);
        // This is not listed while showHiddenFiles is 0, which it is from static
        // zero-initialization.
        dir.writeFile(".hidden", "hidden");
        dir.makeDir("sub");
        // A pipe is neither listed nor noted as not compared.
        mkfifo(dir.host("pipe").c_str(), 0644);
        // 13:45:58 gives twosecs 29 (58 / 2); 1996 gives year field 96.
        setLocalMtime(dir.host("b.c"), 1996, 3, 15, 13, 45, 58);
    }
    void TearDown() override
    {
        // Freed here so the next test starts from an empty head.
        freeList(appState.sourceList);
        WindowTest::TearDown();
    }

    // The list before is freed first, as the pair list frees a listing's
    // entries before the next listing starts.
    ULONG scan(const std::string& directory, ULONG& count, ULONGLONG& bytes)
    {
        freeList(appState.sourceList);
        return ScanDirectory(&appState.sourceList, directory.c_str(), &count, &bytes);
    }

    HWND client = 0;
    TempDir dir;
};

TEST_F(DirectoryListing, ListsPlainAndReadOnlyFilesInNameOrderWithCountAndBytes)
{
    ULONG count = 0;
    ULONGLONG bytes = 0;
    EXPECT_EQ(scan(dir.platform(), count, bytes), 1u);
    // README.TXT and readme.txt compare equal and keep the search's order.
    EXPECT_EQ(namesOf(appState.sourceList),
              (std::vector<std::string>{"A.C", "b.c", "README.TXT", "readme.txt", "ro.h"}));
    EXPECT_EQ(count, 5u);
    // 12 = 2 (b.c) + 1 (A.C) + 5 (readme.txt) + 3 (README.TXT) + 1 (ro.h); the hidden file is not
    // counted.
    EXPECT_EQ(bytes, 12u);
    EXPECT_TRUE(desktop::messageBoxes().empty());

    std::strcpy(appState.fileMask, "*.C");
    EXPECT_EQ(scan(dir.platform(), count, bytes), 1u);
    EXPECT_EQ(namesOf(appState.sourceList), (std::vector<std::string>{"A.C", "b.c"}));
    EXPECT_EQ(count, 2u);
    // "*.C" matches both "A.C" and "b.c" regardless of case, so the total is 1 + 2 = 3.
    EXPECT_EQ(bytes, 3u);

    std::strcpy(appState.fileMask, "*.none");
    EXPECT_EQ(scan(dir.platform(), count, bytes), 1u);
    // A mask that matches nothing is still a successful listing (result 1), with an empty list.
    EXPECT_EQ(appState.sourceList.next, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(desktop::messageBoxes().empty());
}

// Without subdirectories, the listing notes by name what it does not
// compare: every subdirectory (a hidden one, one the mask does not match,
// one an exclude pattern matches), and the hidden files while hidden names
// are not listed; never a pipe, "." or "..". The two sides together count a
// name they share once.
TEST_F(DirectoryListing, WithoutSubdirectoriesItNotesWhatItDoesNotCompare)
{
    dir.makeDir(".git");
    dir.makeDir("build");
    dir.writeFile(".profile", "");
    TempDir other;
    other.makeDir("sub");
    other.makeDir("docs");
    other.writeFile(".hidden", "");
    other.writeFile(".env", "");
    ExcludePatterns exclude;
    ASSERT_TRUE(addExcludeText(exclude, "build/"));
    struct Case {
        const char* mask;
        ULONG hidden;  // appState.showHiddenFiles
        std::vector<std::string> subdirectories, hiddenFiles;
        NotCompared together;
    };
    // For "*": the subdirectory sets {.git, build, sub} and {sub, docs} share "sub", giving 4
    // together; the hidden files {.hidden, .profile} and {.hidden, .env} share ".hidden", giving
    // 3. Showing hidden names, or a mask like "*.c" that no hidden file matches, leaves none of
    // them noted.
    const Case cases[] = {
        {"*", 0, {".git", "build", "sub"}, {".hidden", ".profile"}, {4, 3}},
        {"*", 1, {".git", "build", "sub"}, {}, {4, 0}},
        {"*.c", 0, {".git", "build", "sub"}, {}, {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " hidden " + std::to_string(c.hidden));
        std::strcpy(appState.fileMask, c.mask);
        appState.showHiddenFiles = c.hidden;
        ListingGaps gaps, otherGaps;
        ULONG count;
        ULONGLONG bytes;
        freeList(appState.sourceList);
        // Only this side gets the exclude patterns; "build" is still noted as a skipped
        // subdirectory, and excluded stays 0.
        ASSERT_EQ(ScanDirectory(&appState.sourceList, dir.platform().c_str(), &count, &bytes, &gaps, &exclude), 1u);
        freeList(appState.sourceList);
        ASSERT_EQ(ScanDirectory(&appState.sourceList, other.platform().c_str(), &count, &bytes, &otherGaps), 1u);
        EXPECT_EQ(gaps.skippedSubdirectories, c.subdirectories);
        EXPECT_EQ(gaps.skippedHiddenFiles, c.hiddenFiles);
        EXPECT_EQ(gaps.excluded, 0u) << "a subdirectory is not compared either way";
        const NotCompared together = notCompared(gaps, otherGaps);
        EXPECT_EQ(together.subdirectories, c.together.subdirectories);
        EXPECT_EQ(together.hiddenFiles, c.together.hiddenFiles);
    }
    // The files listed are the ones they were.
    std::strcpy(appState.fileMask, "*");
    // Sets back the mask and the hidden setting that the loop changed, so the listing below can be
    // compared with the first test's.
    appState.showHiddenFiles = 0;
    ULONG count;
    ULONGLONG bytes;
    EXPECT_EQ(scan(dir.platform(), count, bytes), 1u);
    EXPECT_EQ(namesOf(appState.sourceList),
              (std::vector<std::string>{"A.C", "b.c", "README.TXT", "readme.txt", "ro.h"}));
}

// In a tree nothing is noted: the subdirectories are compared.
TEST_F(DirectoryListing, AWalkNotesNothingAsNotCompared)
{
    // Set back right after the scan, because later tests expect a flat listing from the shared
    // appState.
    appState.includeSubdirectories = 1;
    ListingGaps gaps;
    ULONG count;
    ULONGLONG bytes;
    ASSERT_EQ(ScanDirectory(&appState.sourceList, dir.platform().c_str(), &count, &bytes, &gaps), 1u);
    appState.includeSubdirectories = 0;
    EXPECT_TRUE(gaps.skippedSubdirectories.empty());
    EXPECT_TRUE(gaps.skippedHiddenFiles.empty());
}

TEST_F(DirectoryListing, TheListIsWhatInsertingEachEntryInSearchOrderGives)
{
    // Many names that compare equal but for letter case, and near-ties.
    TempDir many;
    // A fixed seed makes the same names every run.
    std::mt19937 random(7);
    for (const char* stem : {"a", "ab", "a_b", "[", "\xc8", "readme", "Zeta"})
        for (int i = 0; i < 12; ++i) {
            std::string name = stem;
            for (char& c : name)
                if (random() % 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            // A trailing digit 0 to 2 gives near-ties that differ only in the last character.
            name += std::string(1, static_cast<char>('0' + random() % 3));
            many.writeFile(name, "");
        }
    ULONG count;
    ULONGLONG bytes;
    ASSERT_EQ(scan(many.platform(), count, bytes), 1u);
    std::vector<std::string> listed = namesOf(appState.sourceList);

    FileList inserted{};
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF3 found;
    ULONG one = 1;
    // This walks the same directory one entry at a time, in the search's own order, and inserts
    // each entry into a fresh head. ScanDirectory's list must match this, so names that compare
    // equal keep the order the search returned them in.
    for (APIRET rc = DosFindFirst((many.platform() + "\\*").c_str(), &handle, FILE_NORMAL, &found, sizeof found, &one,
                                  FIL_STANDARD);
         rc == NO_ERROR; rc = DosFindNext(handle, &found, sizeof found, &one)) {
        // Zero-filled, so the entry's next pointer and its other fields start empty before
        // InsertSorted links it in.
        auto* entry = static_cast<FileEntry*>(std::calloc(1, sizeof(FileEntry)));
        entry->find = found;
        InsertSorted(&inserted, entry);
    }
    DosFindClose(handle);
    EXPECT_EQ(listed.size(), count);
    EXPECT_EQ(listed, namesOf(inserted));
    freeList(inserted);
}

TEST_F(DirectoryListing, RebasesTheLastWriteYearToCountFrom1900)
{
    dir.writeFile("future.txt", "f");
    setLocalMtime(dir.host("future.txt"), 2030, 7, 1, 0, 0, 0);
    ULONG count;
    ULONGLONG bytes;
    scan(dir.platform(), count, bytes);
    for (const FileEntry* e = appState.sourceList.next; e; e = e->next) {
        if (std::string(e->find.achName) == "b.c") {
            EXPECT_EQ(e->find.fdateLastWrite.year, 96);
            EXPECT_EQ(e->find.fdateLastWrite.month, 3);
            EXPECT_EQ(e->find.fdateLastWrite.day, 15);
            EXPECT_EQ(e->lastWriteYear, 96);
            EXPECT_EQ(e->find.ftimeLastWrite.twosecs, 29);
        }
        if (std::string(e->find.achName) == "future.txt") {
            EXPECT_EQ(e->lastWriteYear, 130);
            // 2030 counts as 130 from 1900; the 7-bit field keeps only 130 & 0x7f = 2, while
            // lastWriteYear keeps the whole 130.
            EXPECT_EQ(e->find.fdateLastWrite.year, 130 & 0x7f);
        }
    }
}

TEST_F(DirectoryListing, KeepsWholeSizesAndExactStampsBesideTheFindRecord)
{
    TempDir large;
    constexpr ULONGLONG GiB = 1ull << 30;
    // Sparse: the sizes cost no disk.
    large.writeFile("five", "");
    large.writeFile("six", "");
    large.writeFile("old", "");
    // Truncating an empty file to 5 GiB leaves it sparse, so no data is written.
    ASSERT_EQ(truncate(large.host("five").c_str(), static_cast<off_t>(5 * GiB)), 0);
    ASSERT_EQ(truncate(large.host("six").c_str(), static_cast<off_t>(6 * GiB)), 0);
    setLocalMtime(large.host("old"), 1975, 6, 1, 12, 0, 0);
    ULONG count;
    ULONGLONG bytes;
    ASSERT_EQ(scan(large.platform(), count, bytes), 1u);
    EXPECT_EQ(count, 3u);
    // 11 GiB = 5 + 6 + 0, which is beyond what the 32-bit cbFile field can hold.
    EXPECT_EQ(bytes, 11 * GiB);
    // In name order, the list runs "five", "old", "six".
    const FileEntry* five = appState.sourceList.next;
    ASSERT_NE(five, nullptr);
    const FileEntry* old = five->next;
    ASSERT_NE(old, nullptr);
    const FileEntry* six = old->next;
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(five->fileSize, 5 * GiB);
    EXPECT_EQ(six->fileSize, 6 * GiB);
    // 5 GiB is above 0xFFFFFFFF, so clampedToRecord stores 0xFFFFFFFF in cbFile.
    EXPECT_EQ(five->find.cbFile, 0xFFFFFFFFu);  // the record's 32-bit field stops there
    EXPECT_EQ(old->lastWriteSeconds, mtimeOf(large.host("old")).tv_sec);
    // 1975 is before the date words' earliest year (1980), so they read 80; lastWriteSeconds keeps
    // the true time.
    EXPECT_EQ(old->lastWriteYear, 80);  // the date words show their earliest stamp
}

TEST_F(DirectoryListing, AnUnreachableDirectoryIsReportedAndAsksForOtherDirectories)
{
    // A directory of 259 characters exists, but no file within it can be named.
    std::string deep(259 - dir.platform().size() - 1, 'd');
    dir.makeDir(deep);
    // The three cases are a directory that is missing, a path without a drive letter, and the
    // over-long directory.
    for (std::string directory : {dir.platform("missing"), std::string("\\no\\drive\\letter"), dir.platform(deep)}) {
        clearReceived();
        size_t boxesBefore = desktop::messageBoxes().size();
        // Started at 7 to show that a failed scan sets both outputs to zero.
        ULONG count = 7;
        ULONGLONG bytes = 7;
        EXPECT_EQ(scan(directory, count, bytes), 0u);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(bytes, 0u);
        EXPECT_EQ(appState.sourceList.next, nullptr);
        auto boxes = desktop::messageBoxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.back().text, "Couldn't get to " + directory + " directory.");
        EXPECT_EQ(boxes.back().caption, "Tandrel");
        EXPECT_EQ(boxes.back().style, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
        // Delivers the posted messages; the failed scan must have posted exactly one
        // CMD_DIRECTORIES to appState.hwndClient.
        desktop::pumpPending();
        auto commands = received(WM_COMMAND);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), CMD_DIRECTORIES);
    }
}

}  // namespace
