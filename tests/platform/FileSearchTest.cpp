/*
 * Exercises the DosFindFirst, DosFindNext and DosFindClose search calls against real host
 * directories, files, links, pipes, sockets and devices. A fixture builds a temporary directory of
 * awkward entries before each test. Its helpers run a search to the end or take only its first
 * record. Tests check which entries masks and attribute bits choose and their byte order, the
 * fields of both record levels, handle sharing and isolation across threads, buffer and path
 * limits, and the conversion of host times to local date and time words across zone changes.
 */
#include "platform/DosFiles.h"
#include "platform/dos/FileStatus.h"
#include "platform/PlatformDrives.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <climits>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test gets a fresh temporary directory and freshly reset drive mappings, so current
// directories and mapped drives set by one test never reach the next.
class FileSearch : public testing::Test {
protected:
    // The entries cover each rule a search applies: case-differing names, a name starting with a
    // byte above every ASCII letter, a read-only file, dot-prefixed hidden names, a backslash
    // inside a host name, a subdirectory, a dangling and a working symlink, and a pipe.
    void SetUp() override
    {
        // Resets the drive table before the files are written, so earlier tests' drive mappings
        // are gone by the time any search resolves a path.
        platformResetDrives();
        dir.writeFile("b.c", "bb");
        dir.writeFile("A.C", "a");
        dir.writeFile("a.txt", "text");
        dir.writeFile("readme", "r");
        dir.writeFile("[x", "");
        dir.writeFile("\xc8x", "");
        dir.writeFile("ro.txt", "read only", 0444);
        dir.writeFile(".hidden", "h");
        // A backslash is the separator in search patterns, so this host name cannot be addressed
        // by one; only a walk that asks for left-out entries reports it.
        dir.writeFile("back\\slash", "never listed");
        dir.makeDir("sub");
        dir.writeFile("sub/inner.txt", "inner");
        dir.makeDir(".hiddendir");
        // Return values are ignored; a missing link or pipe would show up as a mismatch in the
        // expected name lists.
        symlink("no-such-target", dir.host("dangling").c_str());
        symlink("b.c", dir.host("goodlink").c_str());
        mkfifo(dir.host("pipe").c_str(), 0644);
    }

    // Every name a search returns, in the order it returns them.
    std::vector<std::string> names(const std::string& mask, ULONG attributes, APIRET* firstRc = nullptr)
    {
        // Asks for one record per call and checks each time that count stays 1 and that cchName
        // agrees with the NUL-terminated name. The loop stops at the first error, which is handed
        // back through firstRc only when DosFindFirst itself fails.
        std::vector<std::string> found;
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF3 buffer;
        ULONG count = 1;
        APIRET rc = DosFindFirst(mask.c_str(), &handle, attributes, &buffer, sizeof buffer, &count,
                                 FIL_STANDARD);
        if (firstRc) *firstRc = rc;
        while (rc == NO_ERROR) {
            EXPECT_EQ(count, 1u);
            EXPECT_EQ(buffer.cchName, std::string(buffer.achName).size());
            found.push_back(buffer.achName);
            rc = DosFindNext(handle, &buffer, sizeof buffer, &count);
        }
        // Closes even when DosFindFirst failed. The handle then may still hold HDIR_CREATE, and
        // the result is ignored.
        DosFindClose(handle);
        return found;
    }

    // The first entry a search at the given level returns, the search closed again.
    template <typename Record>
    APIRET findOne(const std::string& mask, ULONG level, Record& record)
    {
        // The record type fixes the buffer length, so the caller's choice of FILEFINDBUF3 or
        // FILEFINDBUF3L must match the level passed in.
        HDIR handle = HDIR_CREATE;
        ULONG count = 1;
        APIRET rc = DosFindFirst(mask.c_str(), &handle, FILE_NORMAL, &record, sizeof record, &count, level);
        // Only a successful DosFindFirst leaves an open search to close.
        if (rc == NO_ERROR) DosFindClose(handle);
        return rc;
    }

    TempDir dir;
};

using Names = std::vector<std::string>;

TEST_F(FileSearch, MasksAndAttributesChooseTheEntriesInByteOrder)
{
    // Expected in unsigned byte order: 'A' (0x41) precedes '[' (0x5B), which precedes 'a' (0x61),
    // and the name starting with byte 0xC8 comes last. The hidden file, the backslash name, the
    // dangling link, the pipe and the directories are all absent. The link to b.c counts as a
    // file.
    const Names plainFiles = {"A.C", "[x", "a.txt", "b.c", "goodlink", "readme", "ro.txt", "\xc8x"};
    struct Case {
        std::string mask;
        ULONG attributes;
        Names expected;
    };
    // FILE_READONLY only permits read-only files, which is why a.txt stays in; MUST_HAVE_READONLY
    // demands it. Likewise FILE_DIRECTORY, FILE_HIDDEN and FILE_SYSTEM admit directories, dot
    // names and the pipe, and the MUST_HAVE_ bits drop all others. "*.*" still matches the dotless
    // readme.
    const Case cases[] = {
        {"*", FILE_NORMAL, plainFiles},
        {"*.*", FILE_NORMAL, plainFiles},
        {"*.c", FILE_NORMAL, {"A.C", "b.c"}},
        {"*.C", FILE_NORMAL, {"A.C", "b.c"}},
        {"?.c", FILE_NORMAL, {"A.C", "b.c"}},
        {"READ*", FILE_NORMAL, {"readme"}},
        {"readme.*", FILE_NORMAL, {"readme"}},
        {"*.txt", FILE_READONLY, {"a.txt", "ro.txt"}},
        {"*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, {".", "..", "sub"}},
        {"*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_HIDDEN, {".", "..", ".hiddendir", "sub"}},
        {"*", FILE_HIDDEN, {".hidden", "A.C", "[x", "a.txt", "b.c", "goodlink", "readme", "ro.txt", "\xc8x"}},
        {"*", MUST_HAVE_SYSTEM | FILE_SYSTEM, {"pipe"}},
        {"*", MUST_HAVE_READONLY, {"ro.txt"}},
        {"sub\\*.TXT", FILE_NORMAL, {"inner.txt"}},
    };
    // The relative masks, including "sub\\*.TXT", resolve against this current directory.
    ASSERT_EQ(DosSetCurrentDir(dir.platform().c_str()), NO_ERROR);
    for (const Case& c : cases) EXPECT_EQ(names(c.mask, c.attributes), c.expected) << c.mask;
    // The same with the directory in the mask, from elsewhere.
    ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
    EXPECT_EQ(names(dir.platform() + "\\*.c", FILE_NORMAL), (Names{"A.C", "b.c"}));
    EXPECT_EQ(names(dir.platform("sub") + "/*", FILE_NORMAL), (Names{"inner.txt"}));
}

// A walk may ask for what it cannot take, to name it: pipes, sockets and
// devices marked with their kind, names with a backslash as the host holds
// them; never without asking, and the mask and hidden rule still choose.
TEST_F(FileSearch, AWalkAskingForWhatItCannotTakeGetsItMarked)
{
    // A directory whose host name holds a backslash, so the walk has a directory to mark as
    // unreachable by path.
    dir.makeDir("a\\b");
    mkfifo(dir.host(".hidden pipe").c_str(), 0644);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.host("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Creating a character device usually needs privilege; when mknod fails, the device entry is
    // dropped from the expectations instead of failing the test.
    const bool device = mknod(dir.host("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    // Every name and its marks (and FILE_SYSTEM, FILE_DIRECTORY) that a search returns.
    auto marked = [&](const std::string& mask, ULONG attributes) {
        std::vector<std::pair<std::string, ULONG>> found;
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF3L buffer;
        ULONG count = 1;
        // Only entries carrying a mark, FILE_SYSTEM or FILE_DIRECTORY are recorded, so plain files
        // such as b.c never appear in the lists below.
        const ULONG shown = FILE_LEFT_OUT_MARKS | FILE_SYSTEM | FILE_DIRECTORY;
        APIRET rc = DosFindFirst((dir.platform() + "\\" + mask).c_str(), &handle, attributes, &buffer, sizeof buffer,
                                 &count, FIL_STANDARDL);
        // Uses the large record, whose buffer size is passed to DosFindNext as well.
        for (; rc == NO_ERROR; rc = DosFindNext(handle, &buffer, sizeof buffer, &count))
            if (buffer.attrFile & shown) found.push_back({buffer.achName, buffer.attrFile & shown});
        DosFindClose(handle);
        return found;
    };
    using Marked = std::vector<std::pair<std::string, ULONG>>;
    // FILE_DIRECTORY is part of every walk, so subdirectories come back for the walker to descend
    // into.
    const ULONG walk = FILE_NORMAL | FILE_DIRECTORY | FIND_WALK;
    // Listed in byte order of the host names, with each pipe, socket and device also carrying
    // FILE_SYSTEM.
    Marked all = {{"a\\b", FILE_NOPATH | FILE_DIRECTORY},
                  {"back\\slash", FILE_NOPATH},
                  {"null", FILE_DEVICE | FILE_SYSTEM},
                  {"pipe", FILE_PIPE | FILE_SYSTEM},
                  {"socket", FILE_SOCKET | FILE_SYSTEM},
                  {"sub", FILE_DIRECTORY}};
    // Position 2 is the "null" device entry.
    if (!device) all.erase(all.begin() + 2);
    Marked hidden = all;
    // The two dot names sort before "a\\b" because '.' is below 'a' in byte order.
    hidden.insert(hidden.begin(), {{".hidden pipe", FILE_PIPE | FILE_SYSTEM}, {".hiddendir", FILE_DIRECTORY}});
    struct Case {
        const char* what;
        std::string mask;
        ULONG attributes;
        Marked expected;
    };
    const Case cases[] = {
        {"a walk asking", "*", walk | FIND_LEFT_OUT, all},
        {"with hidden names", "*", walk | FIND_LEFT_OUT | FILE_HIDDEN, hidden},
        // Directories come back whatever the mask; a pipe only as a file would.
        {"a mask", "p*", walk | FIND_LEFT_OUT,
         {{"a\\b", FILE_NOPATH | FILE_DIRECTORY}, {"pipe", FILE_PIPE | FILE_SYSTEM}, {"sub", FILE_DIRECTORY}}},
        {"a walk not asking", "*", walk, {{"sub", FILE_DIRECTORY}}},
        {"no walk", "*", FILE_NORMAL | FILE_SYSTEM | FIND_LEFT_OUT,
         device ? Marked{{"null", FILE_SYSTEM}, {"pipe", FILE_SYSTEM}, {"socket", FILE_SYSTEM}}
                : Marked{{"pipe", FILE_SYSTEM}, {"socket", FILE_SYSTEM}}},
    };
    // Case "a walk not asking" gets only "sub": without FIND_LEFT_OUT the backslash directory is
    // omitted, not marked. Case "no walk" still finds the special files through FILE_SYSTEM, but
    // without their kind marks.
    for (const Case& c : cases) EXPECT_EQ(marked(c.mask, c.attributes), c.expected) << c.what;
    close(listening);
}

TEST_F(FileSearch, FillsTheFindRecord)
{
    // A time with an even second count, so the two-second field holds exactly 58 / 2 = 29.
    setLocalMtime(dir.host("b.c"), 2024, 6, 1, 13, 45, 58);
    ASSERT_EQ(DosSetCurrentDir(dir.platform().c_str()), NO_ERROR);
    // HDIR_SYSTEM names the shared per-thread search handle instead of asking for a new one.
    HDIR handle = HDIR_SYSTEM;
    FILEFINDBUF3 buffer;
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst("B.C", &handle, FILE_NORMAL, &buffer, sizeof buffer, &count, FIL_STANDARD),
              NO_ERROR);
    // The mask "B.C" matches case-insensitively, but the record keeps the name's stored case.
    EXPECT_STREQ(buffer.achName, "b.c");
    EXPECT_EQ(buffer.cchName, 3);
    EXPECT_EQ(buffer.cbFile, 2u);
    EXPECT_EQ(buffer.attrFile, FILE_NORMAL);
    // Zero, since only one record is returned.
    EXPECT_EQ(buffer.oNextEntryOffset, 0u);
    // The date word counts years from 1980, so 2024 is stored as 44.
    EXPECT_EQ(buffer.fdateLastWrite.year, 2024 - 1980);
    EXPECT_EQ(buffer.fdateLastWrite.month, 6);
    EXPECT_EQ(buffer.fdateLastWrite.day, 1);
    EXPECT_EQ(buffer.ftimeLastWrite.hours, 13);
    EXPECT_EQ(buffer.ftimeLastWrite.minutes, 45);
    EXPECT_EQ(buffer.ftimeLastWrite.twosecs, 29);
    DosFindClose(handle);

    ASSERT_EQ(DosFindFirst("ro.txt", &handle, FILE_NORMAL, &buffer, sizeof buffer, &count, FIL_STANDARD),
              NO_ERROR);
    // Mode 0444 appears as FILE_READONLY only.
    EXPECT_EQ(buffer.attrFile, FILE_READONLY);
    DosFindClose(handle);
}

// Names that agree in their first 8 or 16 bytes, end there or just after,
// or differ only past them, still come in plain byte order, each whole up
// to the longest a record holds.
TEST(FileSearchOrder, NamesWithLongCommonBeginningsComeInByteOrder)
{
    TempDir dir;
    // Names sharing their first 8 or 16 bytes, with bytes 0x01 and 0xC8 right after a shared
    // prefix, so a comparison that stops at a fixed prefix or compares signed chars would misorder
    // them.
    Names made = {"abcdefg", "abcdefgh", "abcdefgh\x01", "abcdefgh\xc8", "abcdefghi", "abcdefghijklmno",
                  "abcdefghijklmnop", "abcdefghijklmnopA", "abcdefghijklmnopa", "abcdefghijklmnoq", "abcdefgi", "b"};
    // 7919 shares no factor with 1000, so i * 7919 % 1000 is distinct for each of the 300 values
    // of i, and the created names come in scrambled order. The unpadded numbers make "10" sort
    // before "9".
    for (int i = 0; i < 300; ++i) made.push_back("IMG_2026-12-16_" + std::to_string(i * 7919 % 1000));
    made.push_back(std::string(255, 'z'));  // the longest name a record holds
    // Same length as the longest name and differs only in its last byte, so it must come first of
    // the two.
    made.push_back(std::string(254, 'z') + "y");
    for (const std::string& name : made) dir.writeFile(name, "");
    // std::string compares bytes as unsigned char, as memcmp does, so the sorted list is the byte
    // order the search must reproduce.
    std::sort(made.begin(), made.end());

    Names found;
    HDIR handle = HDIR_SYSTEM;
    FILEFINDBUF3L buffer;
    ULONG count = 1;
    APIRET rc = DosFindFirst((dir.platform() + "\\*").c_str(), &handle, FILE_NORMAL, &buffer, sizeof buffer, &count,
                             FIL_STANDARDL);
    for (; rc == NO_ERROR; rc = DosFindNext(handle, &buffer, sizeof buffer, &count)) found.push_back(buffer.achName);
    // The loop ends on the normal end-of-search code, not on some other error.
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    DosFindClose(handle);
    EXPECT_EQ(found, made);
}

TEST_F(FileSearch, ReportsNothingFoundAndMissingDirectories)
{
    APIRET rc;
    EXPECT_TRUE(names(dir.platform() + "\\*.none", FILE_NORMAL, &rc).empty());
    // A pattern matching nothing in an existing directory reports no more files, while a missing
    // directory reports path not found.
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    EXPECT_TRUE(names(dir.platform() + "\\missing\\*", FILE_NORMAL, &rc).empty());
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
    // A drive root has no "." or "..".
    EXPECT_TRUE(names("C:\\.", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, &rc).empty());
}

// One HDIR_SYSTEM handle per thread: a second DosFindFirst on it replaces the open search without
// closing it first. Handles from HDIR_CREATE stay independent.
TEST_F(FileSearch, ASystemHandleStartedAgainForgetsTheEarlierSearch)
{
    TempDir other;
    other.writeFile("only-here", "");
    HDIR first = HDIR_SYSTEM;
    FILEFINDBUF3 buffer;
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst((dir.platform() + "\\*").c_str(), &first, FILE_NORMAL, &buffer, sizeof buffer,
                           &count, FIL_STANDARD),
              NO_ERROR);
    HDIR second = HDIR_SYSTEM;
    ASSERT_EQ(DosFindFirst((other.platform() + "\\*").c_str(), &second, FILE_NORMAL, &buffer, sizeof buffer,
                           &count, FIL_STANDARD),
              NO_ERROR);
    // Both calls returned the same handle value, and the later search now owns it.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(buffer.achName, "only-here");
    // The handle now walks the other directory, whose single entry the second call already
    // returned.
    EXPECT_EQ(DosFindNext(first, &buffer, sizeof buffer, &count), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(first), NO_ERROR);
    // After closing, the system handle refers to no search until DosFindFirst opens one again.
    EXPECT_EQ(DosFindNext(first, &buffer, sizeof buffer, &count), ERROR_INVALID_HANDLE);

    // Handles of their own do not disturb each other.
    HDIR a = HDIR_CREATE, b = HDIR_CREATE;
    ASSERT_EQ(DosFindFirst((dir.platform() + "\\*.c").c_str(), &a, FILE_NORMAL, &buffer, sizeof buffer,
                           &count, FIL_STANDARD),
              NO_ERROR);
    ASSERT_EQ(DosFindFirst((other.platform() + "\\*").c_str(), &b, FILE_NORMAL, &buffer, sizeof buffer,
                           &count, FIL_STANDARD),
              NO_ERROR);
    EXPECT_NE(a, b);
    // The search on a resumes after "A.C" even though b searched another directory in between.
    ASSERT_EQ(DosFindNext(a, &buffer, sizeof buffer, &count), NO_ERROR);
    EXPECT_STREQ(buffer.achName, "b.c");
    DosFindClose(a);
    DosFindClose(b);
}

TEST_F(FileSearch, SystemHandlesOfTwoThreadsNeverMeet)
{
    TempDir scanned;
    for (const char* name : {"one", "three", "two"}) scanned.writeFile(name, "");
    struct Side {
        std::string mask;
        ULONG attributes;
        Names expected;
        Names seen{};
        APIRET lastRc = NO_ERROR;
        APIRET closeRc = NO_ERROR;
    };
    Side sides[] = {
        {scanned.platform() + "\\*", FILE_NORMAL, {"one", "three", "two"}},
        {dir.platform() + "\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, {".", "..", "sub"}},
    };
    // The threads take turns, one search step each, so every step of one
    // search falls between two steps of the other.
    const size_t rounds = 2 * (std::max(sides[0].expected.size(), sides[1].expected.size()) + 1);
    // Both threads wait here each round, so one thread's step always falls between two of the
    // other's. With three expected names each, rounds is 2 * (3 + 1) = 8. Each side takes four
    // steps: DosFindFirst, two DosFindNext and the one that returns no more files.
    std::barrier<> turn(2);
    auto run = [&](Side& side, size_t myTurn) {
        HDIR handle = HDIR_SYSTEM;
        FILEFINDBUF3 buffer;
        ULONG count = 1;
        bool started = false;
        for (size_t round = 0; round < rounds; ++round) {
            // Once a step fails, the thread only waits at the barrier, so both threads reach the
            // barrier the same number of times.
            if (round % 2 == myTurn && side.lastRc == NO_ERROR) {
                side.lastRc = started ? DosFindNext(handle, &buffer, sizeof buffer, &count)
                                      : DosFindFirst(side.mask.c_str(), &handle, side.attributes, &buffer,
                                                     sizeof buffer, &count, FIL_STANDARD);
                started = true;
                if (side.lastRc == NO_ERROR) side.seen.push_back(buffer.achName);
            }
            turn.arrive_and_wait();
        }
        // Each thread closes its own system handle; a shared handle would have ended the other's
        // search early.
        side.closeRc = DosFindClose(handle);
    };
    std::thread first(run, std::ref(sides[0]), 0);
    std::thread second(run, std::ref(sides[1]), 1);
    first.join();
    second.join();
    for (const Side& side : sides) {
        EXPECT_EQ(side.seen, side.expected) << side.mask;
        EXPECT_EQ(side.lastRc, ERROR_NO_MORE_FILES) << side.mask;
        EXPECT_EQ(side.closeRc, NO_ERROR) << side.mask;
    }
}

TEST_F(FileSearch, LargeFilesKeepTheirWholeSizeOnlyAtTheLargeLevel)
{
    struct Case {
        const char* name;
        long long size;
    };
    // 5 GiB and 6 GiB are both past the 4294967295 a 32-bit size can hold.
    const Case cases[] = {{"five", 5LL << 30}, {"six", 6LL << 30}};
    TempDir big;
    for (const Case& c : cases) {
        // Sparse: the sizes take no disk space.
        int fd = open(big.host(c.name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate extends the file without writing data, so the file is sparse.
        ASSERT_EQ(ftruncate(fd, c.size), 0);
        close(fd);
    }

    HDIR handle = HDIR_CREATE;
    FILEFINDBUF3L large;
    ULONG count = 1;
    APIRET rc = DosFindFirst((big.platform() + "\\*").c_str(), &handle, FILE_NORMAL, &large, sizeof large,
                             &count, FIL_STANDARDL);
    for (const Case& c : cases) {
        ASSERT_EQ(rc, NO_ERROR) << c.name;
        EXPECT_STREQ(large.achName, c.name);
        EXPECT_EQ(large.cbFile, c.size) << c.name;
        // Allocated size is below the logical size, since the sparse file has almost no blocks.
        EXPECT_LT(large.cbFileAlloc, c.size) << c.name;
        rc = DosFindNext(handle, &large, sizeof large, &count);
    }
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    DosFindClose(handle);

    for (const Case& c : cases) {
        FILEFINDBUF3 standard;
        ASSERT_EQ(findOne(big.platform(c.name), FIL_STANDARD, standard), NO_ERROR) << c.name;
        // The standard record caps the size at 4294967295 (2^32 - 1) instead of wrapping, so
        // neither 5 GiB nor 6 GiB reads as a small size.
        EXPECT_EQ(standard.cbFile, 4294967295u) << c.name;
        EXPECT_STREQ(standard.achName, c.name);
    }
}

TEST_F(FileSearch, TheLargeLevelCarriesTheExactLastWriteTime)
{
    struct tm utc {};
    utc.tm_year = 75;
    utc.tm_mon = 5;
    utc.tm_mday = 15;
    utc.tm_hour = 12;
    utc.tm_min = 34;
    utc.tm_sec = 57;
    // tm_year 75 and tm_mon 5 mean June 1975. timegm reads the fields as UTC, so the seconds count
    // does not depend on the local zone.
    const timespec in1975[2] = {{timegm(&utc), 0}, {timegm(&utc), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.host("b.c").c_str(), in1975, 0), 0);
    setLocalMtime(dir.host("a.txt"), 2024, 6, 1, 13, 45, 59);

    struct Case {
        const char* name;
        long long seconds;
        FDATE date;  // the date and time words, 1980 at the earliest
        FTIME time;
    };
    // FDATE fields are day, month, year-since-1980 and FTIME fields are two-seconds, minutes,
    // hours. A time before 1980 is clamped to day 1, month 1, year 0 and midnight, while
    // lastWriteSeconds keeps the exact value. The odd second 59 becomes twosecs 29.
    const Case cases[] = {
        {"b.c", timegm(&utc), FDATE{1, 1, 0}, FTIME{0, 0, 0}},
        {"a.txt", mtimeOf(dir.host("a.txt")).tv_sec, FDATE{1, 6, 2024 - 1980}, FTIME{29, 45, 13}},
    };
    for (const Case& c : cases) {
        FILEFINDBUF3L large;
        FILEFINDBUF3 standard;
        ASSERT_EQ(findOne(dir.platform(c.name), FIL_STANDARDL, large), NO_ERROR) << c.name;
        ASSERT_EQ(findOne(dir.platform(c.name), FIL_STANDARD, standard), NO_ERROR) << c.name;
        // Only the large record carries the exact seconds; both levels must agree on the date and
        // time words.
        EXPECT_EQ(large.lastWriteSeconds, c.seconds) << c.name;
        for (const FDATE& date : {large.fdateLastWrite, standard.fdateLastWrite}) {
            EXPECT_EQ(date.year, c.date.year) << c.name;
            EXPECT_EQ(date.month, c.date.month) << c.name;
            EXPECT_EQ(date.day, c.date.day) << c.name;
        }
        for (const FTIME& time : {large.ftimeLastWrite, standard.ftimeLastWrite}) {
            EXPECT_EQ(time.hours, c.time.hours) << c.name;
            EXPECT_EQ(time.minutes, c.time.minutes) << c.name;
            EXPECT_EQ(time.twosecs, c.time.twosecs) << c.name;
        }
    }
}

TEST_F(FileSearch, TheLevelFixesTheBufferLengthForTheWholeSearch)
{
    struct Case {
        ULONG level;
        ULONG length;
        APIRET expected;
    };
    // A length one byte short is refused, as is a standard-sized buffer for the large level. An
    // unknown level is refused even with a large enough buffer.
    const Case cases[] = {
        {FIL_STANDARD, sizeof(FILEFINDBUF3), NO_ERROR},
        {FIL_STANDARD, sizeof(FILEFINDBUF3) - 1, ERROR_BUFFER_OVERFLOW},
        {FIL_STANDARDL, sizeof(FILEFINDBUF3L), NO_ERROR},
        {FIL_STANDARDL, sizeof(FILEFINDBUF3), ERROR_BUFFER_OVERFLOW},
        {2, sizeof(FILEFINDBUF3L), ERROR_INVALID_LEVEL},
    };
    const std::string mask = dir.platform() + "\\*.c";
    FILEFINDBUF3L buffer;
    for (const Case& c : cases) {
        HDIR handle = HDIR_CREATE;
        ULONG count = 1;
        EXPECT_EQ(DosFindFirst(mask.c_str(), &handle, FILE_NORMAL, &buffer, c.length, &count, c.level), c.expected)
            << c.level << " " << c.length;
        if (c.expected == NO_ERROR) DosFindClose(handle);
    }

    // DosFindNext holds a large-level search to the large record.
    HDIR handle = HDIR_SYSTEM;
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst(mask.c_str(), &handle, FILE_NORMAL, &buffer, sizeof buffer, &count, FIL_STANDARDL),
              NO_ERROR);
    EXPECT_STREQ(buffer.achName, "A.C");
    // The level chosen by DosFindFirst stays with the handle, so a later call with a smaller
    // buffer fails. The record is not consumed: the next call with the full buffer still yields
    // "b.c".
    EXPECT_EQ(DosFindNext(handle, &buffer, sizeof(FILEFINDBUF3), &count), ERROR_BUFFER_OVERFLOW);
    ASSERT_EQ(DosFindNext(handle, &buffer, sizeof buffer, &count), NO_ERROR);
    EXPECT_STREQ(buffer.achName, "b.c");
    DosFindClose(handle);
}

TEST_F(FileSearch, AFullPathPatternIgnoresTheCurrentDirectories)
{
    // Decoys where a pattern resolved against a current directory would look.
    TempDir elsewhere;
    elsewhere.writeFile("decoy.c", "");
    elsewhere.makeDir("sub");
    elsewhere.writeFile("sub/decoy.txt", "");
    // D is mapped to the fixture directory, while C's current directory, D's current directory,
    // the default drive and the host's working directory all point at places holding decoys.
    ASSERT_EQ(platformMapDrive('D', dir.path().c_str()), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir(elsewhere.platform().c_str()), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("D:\\sub"), NO_ERROR);
    // Drive 4 is D in the 1-based numbering, so unqualified patterns would resolve on D.
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    char hostDirectory[PATH_MAX];
    ASSERT_NE(getcwd(hostDirectory, sizeof hostDirectory), nullptr);
    // The host working directory moves too, so a pattern passed to the host unresolved would find
    // the decoys.
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);

    struct Case {
        std::string mask;
        Names expected;
    };
    // Covers platform paths, C: with a host path using forward slashes, a ".." step mixed with
    // both separators, and D-rooted patterns that must ignore D's current "\\sub".
    const Case cases[] = {
        {dir.platform() + "\\*.c", {"A.C", "b.c"}},
        {"C:" + dir.path() + "/*.c", {"A.C", "b.c"}},
        {dir.platform("sub") + "\\*", {"inner.txt"}},
        {"C:" + dir.path() + "/sub/../sub\\*", {"inner.txt"}},
        {"D:\\*.C", {"A.C", "b.c"}},
        {"D:/sub/*", {"inner.txt"}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.mask, FILE_NORMAL), c.expected) << c.mask;
    // Restores the host working directory so later tests are unaffected.
    ASSERT_EQ(chdir(hostDirectory), 0);
}

TEST_F(FileSearch, APatternLongerThanAPathIsRefusedNeverCut)
{
    // A current directory so deep that only a short name still fits after it.
    const std::string outer(100, 'o'), inner(100, 'i');
    dir.makeDir(outer);
    dir.makeDir(outer + "/" + inner);
    const std::string deep = dir.platform(outer + "/" + inner);
    // Skips when there is no room for even a one-character name after the directory and its
    // separator.
    if (deep.size() + 2 > CCHMAXPATH) GTEST_SKIP() << "temporary directory too deep";
    const std::string fits(CCHMAXPATH - deep.size() - 1, 'f');  // deep + '\' + name: 260 characters
    dir.writeFile(outer + "/" + inner + "/" + fits, "");
    ASSERT_EQ(DosSetCurrentDir(deep.c_str()), NO_ERROR);

    struct Case {
        std::string mask;
        APIRET expected;
    };
    // A name that fills the limit exactly is found, whether relative or absolute. One more
    // character, the "*", must be refused as too long, even when written relatively through "..",
    // rather than cut back to a pattern that would still match.
    const Case cases[] = {
        {fits, NO_ERROR},
        {deep + "\\" + fits, NO_ERROR},
        {fits + "*", ERROR_FILENAME_EXCED_RANGE},
        {"..\\" + inner + "\\" + fits + "*", ERROR_FILENAME_EXCED_RANGE},
        {deep + "\\" + fits + "*", ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        APIRET rc;
        Names found = names(c.mask, FILE_NORMAL, &rc);
        EXPECT_EQ(rc, c.expected) << c.mask.size();
        // A refused pattern returns nothing; an accepted one returns only the long file.
        EXPECT_EQ(found, c.expected == NO_ERROR ? Names{fits} : Names{}) << c.mask.size();
    }
}

TEST(LocalStamps, DateWordsAgreeWithTheHostsLocalTimeAcrossSummerTime)
{
    // A zone with summer time; each check on a thread of its own, whose
    // cache of the zone's offset starts empty.
    const char* before = std::getenv("TZ");
    std::string saved = before ? before : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // Also checks 0 and fixed points on either side of some instants, besides the sweeps added
    // below.
    std::vector<time_t> times = {0, 315532800, 315532799, 1774746000, 1792890000, 2147483647, 4102444799};
    for (time_t around : {time_t{1774746000}, time_t{1792890000}})  // the two changes of 2026
        for (time_t t = around - 3 * 3600; t <= around + 3 * 3600; t += 599) times.push_back(t);
    // The conversion runs on a fresh thread, so any per-thread offset cache starts empty and is
    // filled under the Berlin zone set just above.
    std::thread check([&] {
        for (time_t t : times) {
            FDATE date{};
            FTIME clock{};
            dos::toDateTime(timespec{t, 0}, date, clock);
            struct tm local;
            localtime_r(&t, &local);
            // Any local year before 1980 must clamp to year 0.
            if (local.tm_year < 80) {
                EXPECT_EQ(date.year, 0) << t;  // the earliest the words hold
                continue;
            }
            EXPECT_EQ(date.year, local.tm_year - 80) << t;
            EXPECT_EQ(date.month, local.tm_mon + 1) << t;
            EXPECT_EQ(date.day, local.tm_mday) << t;
            EXPECT_EQ(clock.hours, local.tm_hour) << t;
            EXPECT_EQ(clock.minutes, local.tm_min) << t;
            // The two-second field halves the local second, rounding down: 59 becomes 29.
            EXPECT_EQ(clock.twosecs, local.tm_sec / 2) << t;
        }
    });
    check.join();

    // Zones with odd offsets and changes (Chatham +12:45/+13:45, Lord Howe's
    // half-hour summer time, Casablanca's two changes around Ramadan), swept
    // through 2026; and changes of zone on the same thread, to zones that
    // share the names' stored copies or the standard offset with the one
    // before.
    const char* zones[] = {"Pacific/Chatham", "Australia/Lord_Howe", "Africa/Casablanca", "Europe/Berlin",
                           "CET-1", "Asia/Kolkata", "Asia/Jerusalem", "Europe/London", "GMT0"};
    std::thread change([&] {
        for (const char* zone : zones) {
            setenv("TZ", zone, 1);
            tzset();
            // A step of 599 seconds is just under ten minutes, so the sampled times slide through
            // every minute and second offset over the year instead of repeating one phase.
            for (time_t t = 1767225600; t < 1767225600 + 365 * 86400; t += 599) {
                FDATE date{};
                FTIME clock{};
                dos::toDateTime(timespec{t, 0}, date, clock);
                struct tm local;
                localtime_r(&t, &local);
                // Only day, hour and minute are compared. One failure per zone is reported, then
                // the zone's sweep stops to avoid thousands of messages.
                if (date.day != local.tm_mday || clock.hours != local.tm_hour || clock.minutes != local.tm_min) {
                    ADD_FAILURE() << zone << " at " << t << ": " << clock.hours << ":" << clock.minutes
                                  << " instead of " << local.tm_hour << ":" << local.tm_min;
                    break;
                }
            }
        }
    });
    change.join();
    // Puts TZ back as it was, or removes it, and calls tzset so later tests see the original zone.
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
