#include "platform/DosFiles.h"
#include "platform/PlatformDrives.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PathResolution : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        work.makeDir("a");
        work.makeDir("a/b");
        drive.makeDir("x");
        ASSERT_EQ(platformMapDrive('D', drive.path().c_str()), NO_ERROR);
        ASSERT_EQ(DosSetCurrentDir(work.platform().c_str()), NO_ERROR);
    }
    void TearDown() override { platformResetDrives(); }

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
    EXPECT_EQ(DosSetDefaultDisk('\\' - 64), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetDefaultDisk(5), ERROR_INVALID_DRIVE);  // E: is not mapped
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    EXPECT_EQ(host("\\x"), drive.path() + "/x");
    EXPECT_EQ(host("x"), drive.path() + "/x");

    ULONG current = 0, map = 0;
    DosQueryCurrentDisk(&current, &map);
    EXPECT_EQ(current, 4u);
    EXPECT_EQ(map, (1u << 2) | (1u << 3));
}

TEST_F(PathResolution, CurrentDirectoryIsKeptPerDrive)
{
    ASSERT_EQ(DosSetCurrentDir("D:\\x"), NO_ERROR);
    EXPECT_EQ(DosSetCurrentDir("D:\\missing"), ERROR_PATH_NOT_FOUND);
    BYTE buffer[261];
    ULONG length = sizeof buffer;
    ASSERT_EQ(DosQueryCurrentDir(4, buffer, &length), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "x");

    // C: still has the work directory; the current drive is still C:.
    length = sizeof buffer;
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
    ASSERT_EQ(platformMapDrive('d', other.path().c_str()), NO_ERROR);
    EXPECT_EQ(host("D:y"), other.path() + "/y");
    EXPECT_EQ(platformMapDrive('C', other.path().c_str()), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(platformMapDrive('F', "/no/such/directory"), ERROR_PATH_NOT_FOUND);
}

}  // namespace
