#include "platform/DosFiles.h"
#include "platform/PlatformDrives.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

class FileSearch : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        dir.writeFile("b.c", "bb");
        dir.writeFile("A.C", "a");
        dir.writeFile("a.txt", "text");
        dir.writeFile("readme", "r");
        dir.writeFile("[x", "");
        dir.writeFile("\xc8x", "");
        dir.writeFile("ro.txt", "read only", 0444);
        dir.writeFile(".hidden", "h");
        dir.writeFile("back\\slash", "never listed");
        dir.makeDir("sub");
        dir.writeFile("sub/inner.txt", "inner");
        dir.makeDir(".hiddendir");
        symlink("no-such-target", dir.host("dangling").c_str());
        symlink("b.c", dir.host("goodlink").c_str());
        mkfifo(dir.host("pipe").c_str(), 0644);
    }

    // Every name a search returns, in the order it returns them.
    std::vector<std::string> names(const std::string& mask, ULONG attributes, APIRET* firstRc = nullptr)
    {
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
        DosFindClose(handle);
        return found;
    }

    TempDir dir;
};

using Names = std::vector<std::string>;

TEST_F(FileSearch, MasksAndAttributesChooseTheEntriesInByteOrder)
{
    const Names plainFiles = {"A.C", "[x", "a.txt", "b.c", "goodlink", "readme", "ro.txt", "\xc8x"};
    struct Case {
        std::string mask;
        ULONG attributes;
        Names expected;
    };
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
    ASSERT_EQ(DosSetCurrentDir(dir.platform().c_str()), NO_ERROR);
    for (const Case& c : cases) EXPECT_EQ(names(c.mask, c.attributes), c.expected) << c.mask;
    // The same with the directory in the mask, from elsewhere.
    ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
    EXPECT_EQ(names(dir.platform() + "\\*.c", FILE_NORMAL), (Names{"A.C", "b.c"}));
    EXPECT_EQ(names(dir.platform("sub") + "/*", FILE_NORMAL), (Names{"inner.txt"}));
}

TEST_F(FileSearch, FillsTheFindRecord)
{
    setLocalMtime(dir.host("b.c"), 2024, 6, 1, 13, 45, 58);
    ASSERT_EQ(DosSetCurrentDir(dir.platform().c_str()), NO_ERROR);
    HDIR handle = HDIR_SYSTEM;
    FILEFINDBUF3 buffer;
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst("B.C", &handle, FILE_NORMAL, &buffer, sizeof buffer, &count, FIL_STANDARD),
              NO_ERROR);
    EXPECT_STREQ(buffer.achName, "b.c");
    EXPECT_EQ(buffer.cchName, 3);
    EXPECT_EQ(buffer.cbFile, 2u);
    EXPECT_EQ(buffer.attrFile, FILE_NORMAL);
    EXPECT_EQ(buffer.oNextEntryOffset, 0u);
    EXPECT_EQ(buffer.fdateLastWrite.year, 2024 - 1980);
    EXPECT_EQ(buffer.fdateLastWrite.month, 6);
    EXPECT_EQ(buffer.fdateLastWrite.day, 1);
    EXPECT_EQ(buffer.ftimeLastWrite.hours, 13);
    EXPECT_EQ(buffer.ftimeLastWrite.minutes, 45);
    EXPECT_EQ(buffer.ftimeLastWrite.twosecs, 29);
    DosFindClose(handle);

    ASSERT_EQ(DosFindFirst("ro.txt", &handle, FILE_NORMAL, &buffer, sizeof buffer, &count, FIL_STANDARD),
              NO_ERROR);
    EXPECT_EQ(buffer.attrFile, FILE_READONLY);
    DosFindClose(handle);
}

TEST_F(FileSearch, ReportsNothingFoundAndMissingDirectories)
{
    APIRET rc;
    EXPECT_TRUE(names(dir.platform() + "\\*.none", FILE_NORMAL, &rc).empty());
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    EXPECT_TRUE(names(dir.platform() + "\\missing\\*", FILE_NORMAL, &rc).empty());
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
    // A drive root has no "." or "..".
    EXPECT_TRUE(names("C:\\.", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, &rc).empty());
}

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
    EXPECT_EQ(first, second);
    EXPECT_STREQ(buffer.achName, "only-here");
    EXPECT_EQ(DosFindNext(first, &buffer, sizeof buffer, &count), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(first), NO_ERROR);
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
    ASSERT_EQ(DosFindNext(a, &buffer, sizeof buffer, &count), NO_ERROR);
    EXPECT_STREQ(buffer.achName, "b.c");
    DosFindClose(a);
    DosFindClose(b);
}

}  // namespace
