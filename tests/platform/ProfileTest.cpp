#include "platform/Profile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class Profile : public testing::Test {
protected:
    void SetUp() override { setenv("USER_INI", file.c_str(), 1); }

    std::string queryString(const char* app, const char* key, ULONG* length = nullptr)
    {
        char buffer[261];
        ULONG result = PrfQueryProfileString(HINI_USERPROFILE, app, key, "default", buffer, sizeof buffer);
        if (length) *length = result;
        return buffer;
    }
    ino_t inode()
    {
        struct stat st {};
        stat(file.c_str(), &st);
        return st.st_ino;
    }

    TempDir dir;
    std::string file = dir.host("config/user.ini");
};

TEST_F(Profile, StringsAndBytesComeBackAsWritten)
{
    const std::string strings[] = {"E.EXE", "", "a=b [c] 100% \t tab", "C:\\Program Files\\x.exe", "\xc3\xa9t\xc3\xa9"};
    for (const std::string& value : strings) {
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", value.c_str()));
        ULONG length = 0;
        EXPECT_EQ(queryString("Tandrel", "Editor", &length), value);
        EXPECT_EQ(length, value.size() + 1);
    }
    const unsigned char bytes[6] = {0x38, 0, 0xff, '\n', '=', '%'};
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Odd [app]=", "k=%\n", (PVOID)bytes, sizeof bytes));
    unsigned char back[56] = {};
    ULONG length = sizeof back;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "Odd [app]=", "k=%\n", back, &length));
    EXPECT_EQ(length, sizeof bytes);
    EXPECT_EQ(std::string((char*)back, length), std::string((const char*)bytes, sizeof bytes));
    // Too long for the buffer is no value.
    length = 2;
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "Odd [app]=", "k=%\n", back, &length));
}

TEST_F(Profile, AMissingKeyGivesTheDefaultAndNoValue)
{
    ULONG length = 99;
    EXPECT_EQ(queryString("Tandrel", "Editor", &length), "default");
    EXPECT_EQ(length, 0u);
    ULONG size = 2;
    SHORT pointSize = 0;
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &pointSize, &size));
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "K.EXE");
    EXPECT_EQ(queryString("Tandrel", "Editor", &length), "default");
    EXPECT_EQ(length, 0u);
    // A long value is cut to the buffer, terminator included.
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Long", std::string(300, 'x').c_str());
    EXPECT_EQ(queryString("Tandrel", "Long", &length), std::string(260, 'x'));
    EXPECT_EQ(length, 261u);
}

TEST_F(Profile, RemovingAnApplicationTakesAllItsKeysAndNothingElse)
{
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE");
    USHORT size = 10;
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, 2);
    PrfWriteProfileString(HINI_USERPROFILE, "Other", "Key", "kept");
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", nullptr, nullptr, 0));
    EXPECT_EQ(queryString("Tandrel", "Editor"), "default");
    ULONG length = 2;
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, &length));
    EXPECT_EQ(queryString("Other", "Key"), "kept");

    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Other", "Key", nullptr));
    EXPECT_EQ(queryString("Other", "Key"), "default");
}

TEST_F(Profile, EveryChangeReplacesTheFileWholeAndNoChangeWritesNothing)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE"));
    ino_t first = inode();
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE"));
    EXPECT_EQ(inode(), first) << "the same value was written again";
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "VI"));
    EXPECT_NE(inode(), first) << "the file was rewritten in place";
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.host("config"))) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left";
}

TEST_F(Profile, AnUnreadableFileIsKeptAsideNotOverwritten)
{
    dir.makeDir("config");
    const std::string garbage = "this is\nnot [a profile\n\x01\x02";
    dir.writeFile("config/user.ini", garbage);
    EXPECT_EQ(queryString("Tandrel", "Editor"), "default");
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE"));
    EXPECT_EQ(readFile(dir.host("config/user.ini.unreadable")), garbage);
    EXPECT_EQ(queryString("Tandrel", "Editor"), "E.EXE");
}

}  // namespace
