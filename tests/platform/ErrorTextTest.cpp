#include "platform/DosFiles.h"
#include "platform/ErrorCodes.h"
#include "platform/PlatformDrives.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::string textOf(APIRET rc)
{
    char text[200];
    EXPECT_EQ(DosQueryErrorText(rc, text, sizeof text), NO_ERROR);
    return text;
}

class ErrorText : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        DosResetErrorText();
        dir.writeFile("file.txt", "content");
        dir.makeDir("sub");
    }
    TempDir dir;
};

// The host's words where its failure is the one reported; the platform's
// where the platform decided itself, or where an older failure of another
// kind is all that was noted.
TEST_F(ErrorText, TellsTheHostsReasonForTheFailureReported)
{
    ASSERT_EQ(DosCopy(dir.platform("file.txt").c_str(), dir.platform("sub").c_str(), DCPY_EXISTING),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(textOf(ERROR_ACCESS_DENIED), "Is a directory");
    EXPECT_EQ(textOf(ERROR_FILENAME_EXCED_RANGE), "The path would pass 260 characters");

    ASSERT_EQ(DosDelete(dir.platform("gone.txt").c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(textOf(ERROR_FILE_NOT_FOUND), "No such file or directory");

    DosResetErrorText();
    EXPECT_EQ(textOf(ERROR_ACCESS_DENIED), "Permission denied");
    EXPECT_EQ(textOf(9999), "Error 9999");
}

// Each thread has its own: a failure on another thread never explains
// this thread's.
TEST_F(ErrorText, IsKeptForEachThread)
{
    std::thread other(
        [this] { DosCopy(dir.platform("file.txt").c_str(), dir.platform("sub").c_str(), DCPY_EXISTING); });
    other.join();
    EXPECT_EQ(textOf(ERROR_ACCESS_DENIED), "Permission denied");
}

TEST_F(ErrorText, ACutTextIsTerminatedAndSaysSo)
{
    char text[8];
    EXPECT_EQ(DosQueryErrorText(ERROR_DISK_FULL, text, sizeof text), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(std::string(text), "No spac");
}

}  // namespace
