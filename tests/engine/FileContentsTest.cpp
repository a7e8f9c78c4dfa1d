#include "engine/FileContents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

constexpr ULONGLONG MiB = 1ull << 20;

// Two files of `size` bytes whose bytes differ at `differAt` (none when it
// is the size), made sparse: holes read as zeros.
void sparsePair(const TempDir& dir, ULONGLONG size, ULONGLONG differAt)
{
    for (const char* name : {"a", "b"}) {
        int fd = open(dir.host(name).c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
        if (differAt < size && name[0] == 'b') {
            ASSERT_EQ(pwrite(fd, "x", 1, static_cast<off_t>(differAt)), 1);
        }
        close(fd);
    }
}

ContentVerdict compare(const TempDir& dir, ULONGLONG* bytesRead = nullptr)
{
    ContentBuffers buffers;
    std::atomic<bool> stop{false};
    std::atomic<ULONGLONG> read{0};
    ContentVerdict verdict =
        compareFileContents(dir.platform("a").c_str(), dir.platform("b").c_str(), buffers, stop, read);
    if (bytesRead) *bytesRead = read;
    return verdict;
}

}  // namespace

// The bytes decide, wherever the first difference stands, and reading stops
// there: a difference in the first block reads one block of each file.
TEST(FileContents, TheBytesDecideAndReadingStopsAtTheFirstDifference)
{
    struct Case {
        const char* what;
        ULONGLONG size, differAt;
        ContentVerdict verdict;
        ULONGLONG bytesRead;
    };
    const Case cases[] = {
        {"two empty files", 0, 0, ContentVerdict::SameBytes, 0},
        {"one byte, the same", 1, 1, ContentVerdict::SameBytes, 2},
        {"the first byte differs", 5 * MiB, 0, ContentVerdict::OtherBytes, 2 * MiB},
        {"a byte of the second block differs", 5 * MiB, MiB + 5, ContentVerdict::OtherBytes, 4 * MiB},
        {"the last byte differs", 3 * MiB + 7, 3 * MiB + 6, ContentVerdict::OtherBytes, 2 * (3 * MiB + 7)},
        {"two blocks and a bit, the same", 2 * MiB + 1, 2 * MiB + 1, ContentVerdict::SameBytes, 2 * (2 * MiB + 1)},
    };
    for (const Case& c : cases) {
        TempDir dir;
        sparsePair(dir, c.size, c.differAt);
        ULONGLONG read = 0;
        EXPECT_EQ(compare(dir, &read), c.verdict) << c.what;
        EXPECT_EQ(read, c.bytesRead) << c.what;
    }
}

// A gibibyte each, equal to the last byte, which differs.
TEST(FileContents, TwoSparseGibibytesDifferInTheLastByte)
{
    TempDir dir;
    sparsePair(dir, 1024 * MiB, 1024 * MiB - 1);
    EXPECT_EQ(compare(dir), ContentVerdict::OtherBytes);
}

// A file that grew since the listing (one is longer) differs; one that
// cannot be opened, or is no file, leaves the pair unreadable; a stop before
// the first block leaves it unread.
TEST(FileContents, ALongerFileDiffersAndWhatCannotBeReadIsSaid)
{
    TempDir dir;
    dir.writeFile("a", "same start");
    dir.writeFile("b", "same start, and more");
    EXPECT_EQ(compare(dir), ContentVerdict::OtherBytes);

    unlink(dir.host("b").c_str());
    EXPECT_EQ(compare(dir), ContentVerdict::Unreadable);
    dir.makeDir("b");
    EXPECT_EQ(compare(dir), ContentVerdict::Unreadable);
    rmdir(dir.host("b").c_str());
    ASSERT_EQ(mkfifo(dir.host("b").c_str(), 0644), 0);
    EXPECT_EQ(compare(dir), ContentVerdict::Unreadable);  // never opened, so nothing waits

    unlink(dir.host("b").c_str());
    dir.writeFile("b", "same start");
    ContentBuffers buffers;
    std::atomic<bool> stop{true};
    std::atomic<ULONGLONG> read{0};
    EXPECT_EQ(compareFileContents(dir.platform("a").c_str(), dir.platform("b").c_str(), buffers, stop, read),
              ContentVerdict::Unread);
    EXPECT_EQ(read.load(), 0u);
}

// Checked against the listing, a pair says Changed when either file is not
// what was listed as it is opened, or was written while it was read: the
// bytes read then say nothing.
TEST(FileContents, AFileChangedSinceItsListingOrWhileItIsReadIsChanged)
{
    struct Case {
        const char* what;
        int listedSizeOff;  // the listing's size less the real one
        int firstSecondsOff;
        bool writtenWhileRead;
        ContentVerdict verdict;
    };
    const Case cases[] = {
        {"as listed", 0, 0, false, ContentVerdict::SameBytes},
        {"a size other than listed", 1, 0, false, ContentVerdict::Changed},
        {"a time other than listed", 0, -5, false, ContentVerdict::Changed},
        {"written after its first block was read", 0, 0, true, ContentVerdict::Changed},
    };
    for (const Case& c : cases) {
        TempDir dir;
        sparsePair(dir, 3 * MiB, 3 * MiB);
        struct stat a {
        }, b{};
        ASSERT_EQ(stat(dir.host("a").c_str(), &a), 0);
        ASSERT_EQ(stat(dir.host("b").c_str(), &b), 0);
        const ListedPair listed{static_cast<ULONGLONG>(a.st_size + c.listedSizeOff),
                                a.st_mtim.tv_sec + c.firstSecondsOff, b.st_mtim.tv_sec};
        bool written = false;
        auto afterBlock = [&] {
            if (!c.writtenWhileRead || written) return;
            written = true;
            // A writer elsewhere: the next second, so that the time moves on.
            const struct timespec times[2] = {{0, UTIME_OMIT}, {b.st_mtim.tv_sec + 1, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, dir.host("b").c_str(), times, 0), 0);
        };
        ContentBuffers buffers;
        std::atomic<bool> stop{false};
        std::atomic<ULONGLONG> read{0};
        EXPECT_EQ(compareFileContents(dir.platform("a").c_str(), dir.platform("b").c_str(), buffers, stop, read,
                                      &listed, afterBlock),
                  c.verdict)
            << c.what;
    }
}
