#include "engine/CompareRun.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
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

// The profile file as it stands: a rewrite replaces the file, so even one
// with the same bytes within the same clock tick shows as another inode.
struct FileStamp {
    ino_t inode;
    timespec modified;
};

FileStamp profileStamp()
{
    struct stat st {};
    stat(std::getenv("USER_INI"), &st);
    return {st.st_ino, st.st_mtim};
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
    // Values unlike the seeds, so that any seeding would change the file.
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "my editor");
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "my compare");
    FATTRS font = appState.listFont;
    std::strcpy(font.szFacename, "Stored Face");
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "FAttrs", &font, sizeof font);
    USHORT size = 31;
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, sizeof size);
    std::string before = profileText();
    FileStamp written = profileStamp();
    EXPECT_EQ(loadSettings(appState.hwndClient), 1u);
    EXPECT_EQ(profileText(), before);
    FileStamp now = profileStamp();
    EXPECT_EQ(now.inode, written.inode);
    EXPECT_TRUE(now.modified.tv_sec == written.modified.tv_sec && now.modified.tv_nsec == written.modified.tv_nsec);
    EXPECT_STREQ(appState.editorProgram, "my editor");
    EXPECT_STREQ(appState.listFont.szFacename, "Stored Face");
    EXPECT_EQ(appState.listFontSize, 31);
}

TEST_F(Settings, ASecondStartShowsTheStoredFontInThePairView)
{
    FATTRS font = appState.listFont;
    std::strcpy(font.szFacename, "DejaVu Serif");
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "FAttrs", &font, sizeof font);
    USHORT size = 14;
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, sizeof size);
    // The main window of the next start reads them back while it is created;
    // the first start's window has gone with its program.
    WinDestroyWindow(appState.hwndFrame);
    createMainWindow();
    desktop::pumpPending();
    EXPECT_EQ(aboutShown, 1) << "only the first start shows the product information";
    char text[64] = "";
    WinQueryPresParam(appState.hwndContainer, PP_FONTNAMESIZE, sizeof text, text);
    EXPECT_STREQ(text, "14.DejaVu Serif");
}

TEST_F(Settings, AProgramNameOfAWholePathReadsBackWhole)
{
    std::string program(260, 'e');
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", program.c_str());
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", program.c_str());
    loadSettings(appState.hwndClient);
    EXPECT_EQ(std::string(appState.editorProgram), program);
    EXPECT_EQ(std::string(appState.compareProgram), program);
}

class StartUp : public MainWindowTest {};

TEST_F(StartUp, EveryRunStartsWithTheSameComparisonSettings)
{
    EXPECT_STREQ(appState.fileMask, "*");
    EXPECT_EQ(appState.screenMode, SCREEN_ALL);
    EXPECT_EQ(appState.selectRule, SELECT_SOURCE_NEWER);
    EXPECT_EQ(appState.compareBySize, 0u);
    EXPECT_STREQ(appState.sourceDir, "");
    EXPECT_STREQ(appState.targetDir, "");
}

TEST_F(StartUp, AMissingHelpLibraryIsReportedAndTheProgramRunsOn)
{
    attachHelp("Missing.hlp");
    EXPECT_EQ(appState.hwndHelp, 0u);
    EXPECT_EQ(desktop::alarms(), std::vector<ULONG>{WA_NOTE});
    auto boxes = desktop::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tandrel");
    EXPECT_EQ(boxes[0].text, "Could not initialize help sytem.");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
    // Help then does nothing visible.
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_HELP), nullptr);
    EXPECT_TRUE(desktop::helpPanels().empty());

    attachHelp();
    EXPECT_NE(appState.hwndHelp, 0u);
    EXPECT_EQ(desktop::messageBoxes().size(), 1u);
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
    cancelDirectoriesDialog(2);
    run({});
    EXPECT_EQ(appState.currentCommand, CMD_DIRECTORIES);
    EXPECT_EQ(directoriesShown, 1);
    run({"a", "b", "c"});
    EXPECT_EQ(appState.currentCommand, CMD_DIRECTORIES);
    EXPECT_EQ(directoriesShown, 2);
    EXPECT_FALSE(compareRunActive());
}

TEST_F(CommandLine, OneOtherArgumentDoesNothing)
{
    run({"somewhere"});
    EXPECT_EQ(appState.currentCommand, 0);
    EXPECT_FALSE(compareRunActive());
    EXPECT_TRUE(desktop::messageBoxes().empty());
}

TEST_F(CommandLine, TwoArgumentsAreTheDirectoriesMadeAbsoluteOnce)
{
    // Started in W: relative directories are W's.
    TempDir started;
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    const std::string w = started.platform();
    cancelDirectoriesDialog(6);  // the runs of directories that do not exist ask for others
    struct Case {
        std::string first, second, source, target;
    };
    const Case cases[] = {
        {"D:\\a", "e:", "D:\\a", "E:\\"},  // drives that do not exist count from their roots
        {"\\a", "b", "C:\\a", w + "\\b"},
        {"src", "./dst/", w + "\\src", w + "\\dst"},
        {"/srv/data", "c:/srv//x/../y", "C:\\srv\\data", "C:\\srv\\y"},
        {"..", "/..", platformPathOf(started.path().substr(0, started.path().rfind('/'))), "C:\\"},
        {"REMOVE_TANDREL_NOW", "x", w + "\\REMOVE_TANDREL_NOW", w + "\\x"},
    };
    for (const Case& c : cases) {
        // Each case starts afresh in W; the comparison moves the current directory.
        ASSERT_EQ(DosSetCurrentDir(w.c_str()), NO_ERROR);
        run({c.first, c.second}, false);
        EXPECT_EQ(std::string(appState.sourceDir), c.source) << c.first;
        EXPECT_EQ(std::string(appState.targetDir), c.target) << c.second;
        // The comparison starts at once, without the Select Directories dialog.
        EXPECT_TRUE(compareRunActive());
        EXPECT_EQ(appState.currentCommand, 0);
        EXPECT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    }
    for (const auto& box : desktop::messageBoxes()) EXPECT_NE(box.text, "Remove Tandrel Settings ?");
}

TEST_F(CommandLine, RelativeDirectoriesCompareTheDirectoriesOfWhereItStarted)
{
    // W/src/dst exists too: resolved from inside src, "dst" would name it.
    TempDir started;
    started.makeDir("src");
    started.makeDir("dst");
    started.makeDir("src/dst");
    started.writeFile("src/only-in-src", "s");
    started.writeFile("dst/only-in-dst", "d");
    started.writeFile("src/dst/wrong", "w");
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir(started.platform().c_str()), NO_ERROR);
    run({"src", "dst"}, false);
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    desktop::pumpPending();
    EXPECT_EQ(itemText(ID_SOURCE_SUMMARY), started.platform("src") + "\n1 files\n1 bytes");
    EXPECT_EQ(itemText(ID_TARGET_SUMMARY), started.platform("dst") + "\n1 files\n1 bytes");
    ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 2);
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 0, 5), "only-in-dst");
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 1, 0), "only-in-src");
    EXPECT_TRUE(desktop::messageBoxes().empty());

    // A second run reads the same two directories, wherever the first left off.
    requestCompareRun();
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    desktop::pumpPending();
    EXPECT_EQ(itemText(ID_TARGET_SUMMARY), started.platform("dst") + "\n1 files\n1 bytes");
    EXPECT_TRUE(desktop::messageBoxes().empty());
}

// A directory made absolute in W, `length` characters long.
std::string directoryOfLength(const TempDir& started, size_t length)
{
    std::string name(length - started.platform().size() - 1, 'a');
    started.makeDir(name);
    return name;
}

TEST_F(CommandLine, ADirectoryThatLeavesRoomForANameIsTaken)
{
    TempDir started;
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir(started.platform().c_str()), NO_ERROR);
    std::string name = directoryOfLength(started, 258);  // "\" and one character still fit
    run({".", name}, false);
    EXPECT_EQ(std::string(appState.targetDir), started.platform(name));
    ASSERT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }));
    desktop::pumpPending();
    EXPECT_TRUE(desktop::messageBoxes().empty());
}

TEST_F(CommandLine, ADirectoryTooLongForItsFilesIsRefusedNotCut)
{
    TempDir started;
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir(started.platform().c_str()), NO_ERROR);
    cancelDirectoriesDialog();
    // The first directory fits; only the second is refused, and both go.
    run({".", directoryOfLength(started, 259)}, false);
    EXPECT_FALSE(compareRunActive());
    ASSERT_EQ(desktop::messageBoxes().size(), 1u);
    EXPECT_EQ(desktop::messageBoxes()[0].text,
              "A directory on the command line is too long: the paths of its files would pass 260 characters.");
    // The dialog then opens on the current directory on both sides.
    EXPECT_STREQ(appState.sourceDir, "");
    EXPECT_STREQ(appState.targetDir, "");
    desktop::pumpPending();
    EXPECT_EQ(appState.currentCommand, CMD_DIRECTORIES);
    EXPECT_EQ(directoriesShown, 1);
    EXPECT_EQ(std::string(appState.targetDir), started.platform());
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
