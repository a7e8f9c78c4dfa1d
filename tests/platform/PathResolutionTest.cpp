/*
 * Checks how drive-letter platform paths become host paths, and how the drive table, the default
 * disk and the per-drive current directories feed that conversion. Every test starts from the same
 * fixture: C: resolves against the host root, D: is mapped to a fresh temporary directory, and
 * C:'s current directory is the work directory. Expected results can therefore be written relative
 * to the work directory or to D:'s root. The drive table is reset before and after each test, so
 * mappings made in one test never reach the next.
 */
#include "platform/DosFiles.h"
#include "platform/PlatformDrives.h"
#include "platform/dos/DriveTable.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

class PathResolution : public testing::Test {
protected:
    void SetUp() override
    {
        // Reset first, so that a mapping left by an earlier test cannot change what D: or the
        // default disk means here.
        platformResetDrives();
        work.makeDir("a");
        work.makeDir("a/b");
        drive.makeDir("x");
        // D: must be mapped before any path names it, and E: stays unmapped so the error cases
        // below can rely on it.
        ASSERT_EQ(platformMapDrive('D', drive.path().c_str()), NO_ERROR);
        // Makes the work directory C:'s current directory, so plain relative paths and forms like
        // C:a resolve under it.
        ASSERT_EQ(DosSetCurrentDir(work.platform().c_str()), NO_ERROR);
    }
    void TearDown() override { platformResetDrives(); }

    // Resolves into a fixed 4096-byte buffer. On failure it returns an empty string and stores the
    // code in rc when asked, so callers tell errors apart by rc, not by the text.
    std::string host(const std::string& platformPath, APIRET* rc = nullptr)
    {
        char buffer[4096] = "";
        APIRET result = platformHostPath(platformPath.c_str(), buffer, sizeof buffer);
        if (rc) *rc = result;
        return result == NO_ERROR ? std::string(buffer) : std::string();
    }

    TempDir work;
    TempDir drive;
};

struct PathCase {
    const char* path;
    const char* expected;  // "W" stands for the work directory, "D" for D:'s root
};

TEST_F(PathResolution, ResolvesEachFormAgainstDrivesAndCurrentDirectories)
{
    // Dot segments are folded and '..' never climbs above a drive's root. C:\.. stays at the host
    // root, and D:\..\.. stays at D:'s mapped directory. D:\x\..\..\y climbs from x to the root,
    // is held there, then lands on y. Both slashes work, and drive letters match in either case.
    const PathCase cases[] = {
        {"C:\\a", "/a"},
        {"c:\\a", "/a"},
        {"C:a", "W/a"},
        {"a\\b", "W/a/b"},
        {"a/b", "W/a/b"},
        {"\\a", "/a"},
        {"/a", "/a"},
        {"C:/x\\y", "/x/y"},
        {".", "W"},
        {"a\\.\\b\\..", "W/a"},
        {"C:\\..", "/"},
        {"C:\\a\\..\\..\\..\\b", "/b"},
        {"C:\\", "/"},
        {"D:\\", "D"},
        {"D:\\..\\..", "D"},
        {"d:x", "D/x"},
        {"D:\\x\\..\\..\\y", "D/y"},
    };
    for (const PathCase& c : cases) {
        std::string expected = c.expected;
        // Only the leading placeholder is swapped, so "W/a" becomes the work directory's host path
        // plus /a. Expectations that start with '/' pass through unchanged.
        if (expected[0] == 'W') expected = work.path() + expected.substr(1);
        if (expected[0] == 'D') expected = drive.path() + expected.substr(1);
        APIRET rc;
        EXPECT_EQ(host(c.path, &rc), expected) << c.path;
        EXPECT_EQ(rc, NO_ERROR) << c.path;
    }
}

TEST_F(PathResolution, RefusesWhatItCannotResolve)
{
    struct ErrorCase {
        std::string path;
        APIRET expected;
    };
    const ErrorCase cases[] = {
        {"E:\\x", ERROR_INVALID_DRIVE},
        {"1:\\x", ERROR_INVALID_DRIVE},
        {"", ERROR_PATH_NOT_FOUND},
        {"C:\\" + std::string(258, 'n'), ERROR_FILENAME_EXCED_RANGE},
        // Short itself, too long once the current directory stands before it.
        {std::string(255, 'r'), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const ErrorCase& c : cases) {
        APIRET rc;
        host(c.path, &rc);
        EXPECT_EQ(rc, c.expected) << c.path.substr(0, 20);
    }
    APIRET rc;
    host("C:\\" + std::string(257, 'n'), &rc);  // exactly 260 characters
    EXPECT_EQ(rc, NO_ERROR);
}

TEST_F(PathResolution, DefaultDiskChoosesTheDriveOfRootedPaths)
{
    // The backslash minus 64 is 28, past the 26 letters. Drive numbers count A: as 1, so 4 is D:
    // and 5 is E:.
    EXPECT_EQ(DosSetDefaultDisk('\\' - 64), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetDefaultDisk(5), ERROR_INVALID_DRIVE);  // E: is not mapped
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    // With D: as the default, a rooted path and a plain relative one both land in D:'s directory,
    // because D:'s current directory is still its root.
    EXPECT_EQ(host("\\x"), drive.path() + "/x");
    EXPECT_EQ(host("x"), drive.path() + "/x");

    ULONG current = 0, map = 0;
    DosQueryCurrentDisk(&current, &map);
    EXPECT_EQ(current, 4u);
    // Bit n stands for the letter n places after A, so C: is bit 2 and D: is bit 3. Only these two
    // are mapped.
    EXPECT_EQ(map, (1u << 2) | (1u << 3));
}

TEST_F(PathResolution, CurrentDirectoryIsKeptPerDrive)
{
    ASSERT_EQ(DosSetCurrentDir("D:\\x"), NO_ERROR);
    // The failed change must leave D:'s current directory at x, which the query below confirms.
    EXPECT_EQ(DosSetCurrentDir("D:\\missing"), ERROR_PATH_NOT_FOUND);
    BYTE buffer[261];
    ULONG length = sizeof buffer;
    // The answer has neither a drive nor a leading backslash: D:\x comes back as "x", and a
    // drive's root comes back as the empty string.
    ASSERT_EQ(DosQueryCurrentDir(4, buffer, &length), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "x");

    // C: still has the work directory; the current drive is still C:.
    length = sizeof buffer;
    // Drive 0 asks for the current drive, which setting D:'s directory did not change.
    ASSERT_EQ(DosQueryCurrentDir(0, buffer, &length), NO_ERROR);
    EXPECT_EQ("C:\\" + std::string(reinterpret_cast<char*>(buffer)), work.platform());

    ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
    length = sizeof buffer;
    ASSERT_EQ(DosQueryCurrentDir(3, buffer, &length), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "");
}

TEST_F(PathResolution, RemappingMovesADriveBackToItsRootWhenItsDirectoryIsGone)
{
    ASSERT_EQ(DosSetCurrentDir("D:\\x"), NO_ERROR);
    TempDir other;
    // A lowercase letter still names D:. The new directory has no x, so D:'s current directory
    // falls back to its root and D:y resolves directly under it.
    ASSERT_EQ(platformMapDrive('d', other.path().c_str()), NO_ERROR);
    EXPECT_EQ(host("D:y"), other.path() + "/y");
    // C: cannot be remapped, and a mapping must name a directory that exists.
    EXPECT_EQ(platformMapDrive('C', other.path().c_str()), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(platformMapDrive('F', "/no/such/directory"), ERROR_PATH_NOT_FOUND);
}

TEST_F(PathResolution, ADirectoryTheUserMayNotEnterIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir base;
    ASSERT_EQ(chmod(base.path().c_str(), 0755), 0);
    // 'nobody' must be able to reach the directory for the test to mean anything.
    for (std::string up = base.path(); up.size() > 1; up.resize(up.rfind('/'))) {
        struct stat st;
        if (stat(up.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            GTEST_SKIP() << up << " is not traversable for other users";
    }
    base.makeDir("closed");
    base.makeDir("unreadable");
    ASSERT_EQ(chmod(base.host("closed").c_str(), 0000), 0);
    // Mode 0311 gives other users search but not read, so entering this directory must not need
    // read permission.
    ASSERT_EQ(chmod(base.host("unreadable").c_str(), 0311), 0);
    const std::string closed = base.platform("closed");
    const std::string unreadable = base.platform("unreadable");

    // Root may enter either.
    EXPECT_EQ(DosSetCurrentDir(closed.c_str()), NO_ERROR);
    EXPECT_EQ(DosSetCurrentDir(unreadable.c_str()), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir(work.platform().c_str()), NO_ERROR);

    // The child acts as 'nobody' and reports both return codes in its exit status.
    const APIRET status = asUser(NOBODY, NOBODY, {}, [&] {
        APIRET closedRc = DosSetCurrentDir(closed.c_str());
        APIRET unreadableRc = DosSetCurrentDir(unreadable.c_str());
        // Each code is capped at 14 and packed into a nibble: the high one for the closed
        // directory, the low one for the unreadable. The status is therefore at most 238 and is
        // never the 255 that marks an abnormal end.
        return (closedRc < 14 ? closedRc : 14) * 16 + (unreadableRc < 14 ? unreadableRc : 14);
    });
    ASSERT_NE(status, 255u) << "the child did not end normally";
    if (status == NOT_THAT_USER) GTEST_SKIP() << "cannot become user 65534";
    EXPECT_EQ(status / 16, ERROR_ACCESS_DENIED) << "mode 000";
    EXPECT_EQ(status % 16, NO_ERROR) << "mode 0311";
}

TEST_F(PathResolution, TheDriveSettingMapsGoodEntriesAndNamesEachBadOne)
{
    TempDir data;
    data.makeDir("a:b");
    data.writeFile("file", "");
    struct Entry {
        std::string text;
        const char* problem;  // nullptr: mapped
    };
    const Entry entries[] = {
        {"E=" + data.path(), nullptr},
        {"Q", "is not LETTER=/absolute/directory"},
        {"1=/tmp", "does not name a drive letter A-Z other than C"},
        {"C=/tmp", "does not name a drive letter A-Z other than C"},
        {"FF=/tmp", "does not name a drive letter A-Z other than C"},
        {"=/tmp", "does not name a drive letter A-Z other than C"},
        {"G=relative/dir", "does not name an absolute directory"},
        {"G=", "does not name an absolute directory"},
        {"H=" + data.path() + "/missing", "names no existing directory"},
        {"I=" + data.host("file"), "names no existing directory"},
        {"j=" + data.host("a:b") + "/", nullptr},
    };
    std::string setting, expected;
    for (const Entry& e : entries) {
        // Entries are joined with doubled separators, so the setting also holds empty entries. The
        // expected text has no line for them, so they must pass silently.
        setting += e.text + ";;";
        if (e.problem) expected += "tandrel: TANDREL_DRIVES: \"" + e.text + "\" " + e.problem + ", ignored\n";
    }
    testing::internal::CaptureStderr();
    dos::applyDriveSetting(setting);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);

    ULONG current = 0, map = 0;
    DosQueryCurrentDisk(&current, &map);
    // J: shows that a lowercase letter, a colon inside the directory name and a trailing slash are
    // all accepted.
    EXPECT_EQ(map, (1u << 2) | (1u << 3) | (1u << 4) | (1u << 9));  // C:, D: from the fixture, E:, J:
    EXPECT_EQ(host("E:\\x"), data.path() + "/x");
    EXPECT_EQ(host("J:\\x"), data.host("a:b") + "/x");
}

}  // namespace
