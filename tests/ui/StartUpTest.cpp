#include "engine/CompareRun.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/SettingsStore.h"
#include "ui/StartUp.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string profileText()
{
    std::ifstream in(std::getenv("USER_INI"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

timespec profileTime()
{
    struct stat st {};
    stat(std::getenv("USER_INI"), &st);
    return st.st_mtim;
}

bool readData(const char* key, void* data, ULONG& length)
{
    return PrfQueryProfileData(HINI_USERPROFILE, "Tandrel", key, data, &length);
}

class Settings : public MainWindowTest {};

TEST_F(Settings, AnEmptyProfileIsSeededAndTheProductInformationShownOnce)
{
    EXPECT_EQ(aboutShown, 1);
    char text[261];
    EXPECT_GT(PrfQueryProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "", text, sizeof text), 0u);
    EXPECT_STREQ(text, "E.EXE");
    EXPECT_GT(PrfQueryProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "", text, sizeof text), 0u);
    EXPECT_STREQ(text, "KERLWISE.EXE");
    EXPECT_STREQ(appState.compareProgram, "KERLWISE.EXE");

    FATTRS font{};
    ULONG length = sizeof font;
    ASSERT_TRUE(readData("FAttrs", &font, length));
    EXPECT_EQ(length, 56u);
    EXPECT_EQ(font.usRecordLength, 56);
    EXPECT_EQ(font.fsFontUse, 0);
    HPS ps = WinGetPS(appState.hwndClient);
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(ps, sizeof metrics, &metrics);
    WinReleasePS(ps);
    EXPECT_STREQ(font.szFacename, metrics.szFacename);

    USHORT size = 0;
    length = sizeof size;
    ASSERT_TRUE(readData("PSize", &size, length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(size, metrics.sNominalPointSize / 10);
    EXPECT_EQ(appState.listFontSize, size);
}

TEST_F(Settings, ASecondStartWithTheSameProfileWritesNothing)
{
    std::string before = profileText();
    timespec written = profileTime();
    EXPECT_EQ(loadSettings(appState.hwndClient), 1u);
    EXPECT_EQ(profileText(), before);
    timespec now = profileTime();
    EXPECT_TRUE(now.tv_sec == written.tv_sec && now.tv_nsec == written.tv_nsec);
}

TEST_F(Settings, OnlyAMissingPointSizeIsWrittenAgain)
{
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "kerlwise.exe");
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "PSize", nullptr, 0);
    std::string before = profileText();
    EXPECT_EQ(loadSettings(appState.hwndClient), 0u);
    std::string after = profileText();
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("PSize="), std::string::npos);
    // The other keys are as they were; a stored value keeps its letter case.
    EXPECT_NE(after.find("Compare=s:kerlwise.exe"), std::string::npos);
    EXPECT_STREQ(appState.compareProgram, "kerlwise.exe");
}

TEST_F(Settings, AFontRecordOfTheWrongLengthIsSeededAgain)
{
    char shortRecord[10] = "Broken";
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "FAttrs", shortRecord, sizeof shortRecord);
    EXPECT_EQ(loadSettings(appState.hwndClient), 0u);
    FATTRS font{};
    ULONG length = sizeof font;
    ASSERT_TRUE(readData("FAttrs", &font, length));
    EXPECT_EQ(length, 56u);
    EXPECT_STRNE(font.szFacename, "Broken");
}

TEST_F(Settings, SaveWritesAllFour)
{
    std::strcpy(appState.editorProgram, "vi");
    appState.listFontSize = 14;
    EXPECT_EQ(saveSettings(), 1u);
    char text[261];
    PrfQueryProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "", text, sizeof text);
    EXPECT_STREQ(text, "vi");
    USHORT size = 0;
    ULONG length = sizeof size;
    readData("PSize", &size, length);
    EXPECT_EQ(size, 14);
}

class CommandLine : public MainWindowTest {
protected:
    void run(std::vector<std::string> words, bool pump = true)
    {
        words.insert(words.begin(), "tandrel");
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        appState.currentCommand = 0;
        handleCommandLine(static_cast<int>(words.size()), argv.data());
        if (pump) desktop::pumpPending();
    }
};

TEST_F(CommandLine, NoArgumentOrMoreThanTwoOpenTheSelectDirectoriesDialog)
{
    run({});
    EXPECT_EQ(appState.currentCommand, CMD_DIRECTORIES);
    run({"a", "b", "c"});
    EXPECT_EQ(appState.currentCommand, CMD_DIRECTORIES);
    EXPECT_FALSE(compareRunActive());
}

TEST_F(CommandLine, OneOtherArgumentDoesNothing)
{
    run({"somewhere"});
    EXPECT_EQ(appState.currentCommand, 0);
    EXPECT_FALSE(compareRunActive());
    EXPECT_TRUE(desktop::messageBoxes().empty());
}

TEST_F(CommandLine, TwoArgumentsAreTheDirectoriesWithADriveLetterPutBeforeThem)
{
    struct Case {
        const char* first;
        const char* second;
        const char* source;
        const char* target;
    };
    for (Case c : {Case{"D:\\a", "e:", "D:\\a", "e:"}, Case{"\\a", "b", "C:\\a", "C:b"},
                   Case{"REMOVE_TANDREL_NOW", "x", "C:REMOVE_TANDREL_NOW", "C:x"}}) {
        run({c.first, c.second}, false);
        EXPECT_STREQ(appState.sourceDir, c.source);
        EXPECT_STREQ(appState.targetDir, c.target);
        // The comparison starts at once, without the Select Directories dialog.
        EXPECT_TRUE(compareRunActive());
        EXPECT_EQ(appState.currentCommand, 0);
        EXPECT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    }
    for (const auto& box : desktop::messageBoxes()) EXPECT_NE(box.text, "Remove Tandrel Settings ?");
}

TEST_F(CommandLine, ADirectoryLongerThanAPathIsRefusedNotCut)
{
    run({std::string(259, 'a'), "b"});
    EXPECT_FALSE(compareRunActive());
    ASSERT_EQ(desktop::messageBoxes().size(), 1u);
    EXPECT_EQ(appState.currentCommand, CMD_DIRECTORIES);
}

TEST_F(CommandLine, TheRemovalWordAnsweredNoLeavesTheSettings)
{
    desktop::answerNextMessageBox(MBID_NO);
    run({"remove_Tandrel_NOW"});
    auto boxes = desktop::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Remove Tandrel Settings ?");
    EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
    EXPECT_NE(profileText().find("[Tandrel]"), std::string::npos);
}

TEST_F(CommandLine, TheRemovalWordAnsweredYesRemovesTheSettingsAndEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            desktop::answerNextMessageBox(MBID_YES);
            run({"remove_tandrel_now"});
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(profileText().find("[Tandrel]"), std::string::npos);
    char text[16];
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "none", text, sizeof text), 0u);
}

}  // namespace
