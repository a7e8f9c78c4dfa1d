#include "engine/CompareRun.h"
#include "operations/OperationWorker.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "ui/SettingsStore.h"
#include "ui/StartUp.h"
#include "view/ContainerOperations.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    EXPECT_EQ(appState.includeSubdirectories, 0u);
    EXPECT_EQ(appState.showHiddenFiles, 0u);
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

TEST_F(Settings, APointSizeTheFontChooserDoesNotOfferIsSeededAgain)
{
    HPS ps = WinGetPS(appState.hwndClient);
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(ps, sizeof metrics, &metrics);
    WinReleasePS(ps);
    const USHORT seeded = static_cast<USHORT>(metrics.sNominalPointSize / 10);
    struct Case {
        USHORT stored;
        bool kept;
    };
    // The chooser offers 4 to 96 points; 0xffff and 0x8000 are -1 and -32768 as signed sizes.
    const Case cases[] = {{4, true},      {96, true},      {0, false},      {3, false},
                          {97, false},    {32767, false},  {0xffff, false}, {0x8000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "PSize", const_cast<USHORT*>(&c.stored), sizeof c.stored);
        EXPECT_EQ(loadSettings(appState.hwndClient), c.kept ? 1u : 0u);
        USHORT size = 0;
        ULONG length = sizeof size;
        ASSERT_TRUE(readData("PSize", &size, length));
        EXPECT_EQ(length, 2u);
        EXPECT_EQ(appState.listFontSize, c.kept ? c.stored : seeded);
        EXPECT_EQ(size, c.kept ? c.stored : seeded) << "the stored size was not seeded again";
    }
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

// What a program prints and how it ends, run with no display at all.
struct Ran {
    std::string out, err;
    int status = -1;
};

Ran runProgramWithoutDisplay(const std::vector<std::string>& words)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        std::vector<char*> argv{const_cast<char*>(TANDREL_PROGRAM)};
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(TANDREL_PROGRAM, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Ran ran;
    for (auto [fd, text] : {std::pair{out[0], &ran.out}, std::pair{err[0], &ran.err}}) {
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text->append(buffer, static_cast<size_t>(n));
        close(fd);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// -r and -a in front of the directories reach the comparison settings
// before the first comparison; without them each is the profile's last
// choice (off when it holds none), and they are not written back. The whole
// main routine runs, in a child process, until that comparison has filled
// the view.
class StartUpOptions : public WindowTest {};

TEST_F(StartUpOptions, RecursiveAndAllSetTheComparisonSettings)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    struct Case {
        std::vector<std::string> options;
        const char* remembered[2];  // the profile's subdirectories and hidden files; null: none
        int code;  // 10, plus 2 for subdirectories, plus 1 for hidden files
    };
    const Case cases[] = {
        {{}, {}, 10},
        {{"-r"}, {}, 12},
        {{"--all"}, {}, 11},
        {{"-r", "-a"}, {}, 13},
        {{"-ar"}, {}, 13},
        {{}, {"1", "0"}, 12},
        {{}, {"0", "1"}, 11},
        {{"-a"}, {"1", nullptr}, 13},
        {{"-r"}, {"0", "0"}, 12},
    };
    for (const Case& c : cases) {
        PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "IncludeSubdirectories", c.remembered[0]);
        PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "ShowHiddenFiles", c.remembered[1]);
        const std::string before = profileText();
        EXPECT_EXIT(
            {
                desktop::onDialog(DLG_ABOUT, [](HWND about) { desktop::pressEnter(WinWindowFromID(about, DID_OK)); });
                setenv("TANDREL_QUIT_AFTER_COMPARE", "1", 1);
                std::vector<std::string> words{"tandrel"};
                words.insert(words.end(), c.options.begin(), c.options.end());
                words.insert(words.end(), {dir.path(), dir.path()});
                std::vector<char*> argv;
                for (std::string& word : words) argv.push_back(word.data());
                argv.push_back(nullptr);
                tandrelMain(static_cast<int>(words.size()), argv.data());
                std::_Exit(static_cast<int>(10 + 2 * appState.includeSubdirectories + appState.showHiddenFiles));
            },
            testing::ExitedWithCode(c.code), "")
            << c.code;
        if (c.remembered[0]) {
            EXPECT_EQ(profileText(), before) << "the command line's choice is not kept";
        }
    }
}

// --help and --version answer on standard output without a display; an
// unknown option is a usage error.
TEST(Options, HelpAndVersionPrintAndEndWithoutADisplay)
{
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string outStart, errStart;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: tandrel [SOURCE TARGET]\n", ""},
        {{"-h"}, 0, "Usage: tandrel [SOURCE TARGET]\n", ""},
        {{"--version"}, 0, "Tandrel ", ""},
        {{"--bogus", "a", "b"}, 2, "", "tandrel: unknown option --bogus\n\nUsage: tandrel"},
        {{"-x"}, 2, "", "tandrel: unknown option -x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        Ran ran = runProgramWithoutDisplay(c.words);
        EXPECT_EQ(ran.status, c.status) << ran.err;
        EXPECT_EQ(ran.out.substr(0, c.outStart.size()), c.outStart);
        EXPECT_EQ(ran.err.substr(0, c.errStart.size()), c.errStart);
        if (c.outStart.empty()) {
            EXPECT_EQ(ran.out, "");
        }
        if (c.errStart.empty()) {
            EXPECT_EQ(ran.err, "");
        }
    }
    // The usage names every form of the command line.
    const std::string usage = runProgramWithoutDisplay({"--help"}).out;
    for (const char* form : {"SOURCE TARGET", "DIRECTORY", "REMOVE_TANDREL_NOW", "--help", "--version", "--  "})
        EXPECT_NE(usage.find(form), std::string::npos) << form;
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

// What a file manager's "Open with" passes: one directory, which the dialog
// offers as the source beside the current directory. One argument that is no
// directory says so and opens the dialog as a start without arguments does.
TEST_F(CommandLine, OneDirectoryOpensTheDialogWithItAsTheSource)
{
    TempDir started;
    started.makeDir("photos");
    started.writeFile("notes.txt", "a file");
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    const std::string w = started.platform();
    struct Case {
        std::string argument, source, target, warning;
    };
    const Case cases[] = {
        {"photos", w + "\\photos", w, ""},
        {started.host("photos"), w + "\\photos", w, ""},
        {"notes.txt", w, w, "notes.txt is not a directory that can be compared."},
        {"missing", w, w, "missing is not a directory that can be compared."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        ASSERT_EQ(DosSetCurrentDir(w.c_str()), NO_ERROR);
        appState.sourceDir[0] = appState.targetDir[0] = '\0';
        std::string source, target;
        desktop::onDialog(DLG_DIRECTORIES, [&](HWND dialog) {
            char text[261] = "";
            WinQueryDlgItemText(dialog, ID_SOURCE_PATH, sizeof text, text);
            source = text;
            WinQueryDlgItemText(dialog, ID_TARGET_PATH, sizeof text, text);
            target = text;
            desktop::pressEscape(dialog);
        });
        const size_t boxesBefore = desktop::messageBoxes().size();
        run({c.argument});
        EXPECT_EQ(appState.currentCommand, CMD_DIRECTORIES);
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(target, c.target);
        const auto boxes = desktop::messageBoxes();
        EXPECT_EQ(boxes.size(), boxesBefore + (c.warning.empty() ? 0 : 1));
        if (!c.warning.empty() && boxes.size() > boxesBefore) {
            EXPECT_EQ(boxes.back().text, c.warning);
        }
        EXPECT_FALSE(compareRunActive());
    }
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

// The end of the program from outside: a signal in each state the program
// can be in, then the rest of the main routine as it runs it. Each ends as
// a close of the main window does, leaves no temporary file and no file half
// written, and touches no file after the one in hand.
class Ending : public MainWindowTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        closesSeen = 0;
        clientProc = WinSubclassWindow(appState.hwndClient, countingClientProc);
        watchEndSignals();
    }

    void TearDown() override
    {
        // The main routine has run to its end: nothing is left to pump.
        EXPECT_FALSE(operationRunning()) << "a worker was left running";
        EXPECT_EQ(appState.sourceDir, nullptr) << "the state was not released";
        WindowTest::TearDown();
    }

    void signal() const { ASSERT_EQ(kill(getpid(), GetParam()), 0); }

    // What is left of the main routine after its message loop has started.
    static void runToTheEnd()
    {
        runMessageLoop();
        releaseState();
    }

    // Lists the two directories and selects every row.
    void compareAndSelectAll(const TempDir& source, const TempDir& target)
    {
        compare(source.platform(), target.platform());
        for (PRECORDCORE r = cnrNextRecord(appState.hwndContainer, nullptr); r;
             r = cnrNextRecord(appState.hwndContainer, r))
            WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));
    }

    static std::vector<std::string> temporaryFiles(const TempDir& dir)
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind(".tandrel-copy-", 0) == 0)
                found.push_back(entry.path().filename());
        return found;
    }

    static void startCommand(USHORT command)
    {
        WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(command), nullptr);
    }

    static int closesSeen;

private:
    static PFNWP clientProc;
    static MRESULT countingClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        if (msg == WM_CLOSE) ++closesSeen;
        return clientProc(hwnd, msg, mp1, mp2);
    }
};

int Ending::closesSeen = 0;
PFNWP Ending::clientProc = nullptr;

TEST_P(Ending, WhenIdle)
{
    signal();
    ASSERT_TRUE(desktop::pumpUntil([] { return closesSeen > 0; })) << "the signal never reached the main window";
    runToTheEnd();
    EXPECT_EQ(closesSeen, 1);
}

TEST_P(Ending, DuringAComparison)
{
    TempDir source, target;
    for (int i = 0; i < 3000; ++i) source.writeFile("file" + std::to_string(i), "x");
    std::strcpy(appState.sourceDir, source.platform().c_str());
    std::strcpy(appState.targetDir, target.platform().c_str());
    requestCompareRun();
    signal();
    runToTheEnd();
    EXPECT_EQ(closesSeen, 1);
}

TEST_P(Ending, WhileADialogIsOpen)
{
    bool opened = false;
    desktop::onDialog(DLG_DIRECTORIES, [&](HWND) {
        opened = true;
        signal();
    });
    startCommand(CMD_DIRECTORIES);
    runToTheEnd();
    EXPECT_TRUE(opened);
    EXPECT_EQ(closesSeen, 1);
}

TEST_P(Ending, WhileAMessageBoxOfTheWindowThreadIsOpen)
{
    // A box with OK only, never clicked: the end answers it.
    desktop::answerOnScreen(MBID_CANCEL);
    desktop::whenMessageBoxShown([this] { signal(); });
    attachHelp("Missing.hlp");
    ASSERT_EQ(desktop::messageBoxes().size(), 1u);
    runToTheEnd();
    EXPECT_EQ(closesSeen, 1);
}

// A copy of a large file under the progress dialog, a second file waiting.
// The copy in hand is abandoned or finished, never left half done, and the
// second file is never started. A second signal while the worker still
// holds the file does not cut it short.
TEST_P(Ending, DuringACopyUnderTheProgressDialog)
{
    constexpr off_t SIZE = off_t{256} << 20;
    TempDir source, target;
    // Written out, not sparse: a copy skips holes, and this one must take a while.
    {
        std::ofstream big(source.host("big"), std::ios::binary);
        const std::string block(1 << 20, 'b');
        for (off_t written = 0; written < SIZE; written += block.size()) big << block;
    }
    source.writeFile("later", "later");
    target.writeFile("big", "the old target");
    setLocalMtime(target.host("big"), 2001, 1, 1, 12, 0, 0);
    compareAndSelectAll(source, target);

    bool inFlight = false;
    desktop::onDialog(DLG_PROGRESS, [&](HWND dialog) {
        WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        inFlight = desktop::pumpUntil([&] { return !temporaryFiles(target).empty(); });
        signal();
    });
    startCommand(CMD_COPY_TO_TARGET);
    runMessageLoop();
    ASSERT_TRUE(inFlight) << "the copy was never seen under way";
    if (operationRunning()) signal();
    releaseState();

    EXPECT_EQ(temporaryFiles(target), std::vector<std::string>{});
    const auto size = std::filesystem::file_size(target.host("big"));
    if (size != static_cast<std::uintmax_t>(SIZE)) {
        EXPECT_EQ(readFile(target.host("big")), "the old target");
    }
    EXPECT_EQ(std::filesystem::file_size(source.host("big")), static_cast<std::uintmax_t>(SIZE));
    EXPECT_FALSE(exists(target.host("later")));
}

// Paused after the first file (whose failure question came first): the end
// wakes the worker, which touches nothing more.
TEST_P(Ending, WhileARunIsPaused)
{
    TempDir source, target;
    for (const char* name : {"a", "b", "c"}) source.writeFile(name, "x", std::strcmp(name, "a") == 0 ? 0444 : 0644);
    compareAndSelectAll(source, target);
    desktop::answerOnScreen(MBID_YES);
    bool paused = false;
    desktop::onDialog(DLG_PROGRESS, [&](HWND dialog) {
        desktop::whenMessageBoxShown([dialog] {
            WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        });
        WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        // The worker waits once the question is answered and the file reported.
        paused = desktop::pumpUntil([&] {
            char text[32] = "";
            WinQueryWindowText(WinWindowFromID(dialog, DID_OK), sizeof text, text);
            return std::strcmp(text, "Resume") == 0 && desktop::messageBoxes().size() == 1 &&
                   DosWaitEventSem(appState.hevResume, SEM_IMMEDIATE_RETURN) != NO_ERROR;
        });
        signal();
    });
    startCommand(CMD_SOURCE_PROTECT);
    runToTheEnd();
    EXPECT_TRUE(paused);
    EXPECT_EQ(closesSeen, 1);
    for (const char* name : {"b", "c"}) EXPECT_TRUE(modeOf(source.host(name)) & S_IWUSR) << name;
}

// The worker's failure question about the first of three files is open and
// nobody answers it: the end answers it as a cancel, and the worker stops
// there. Protect runs under the progress dialog, edit without one.
TEST_P(Ending, WhileTheWorkersQuestionIsOpenUnderTheProgressDialog)
{
    TempDir source, target;
    for (const char* name : {"a", "b", "c"}) source.writeFile(name, "x", std::strcmp(name, "a") == 0 ? 0444 : 0644);
    compareAndSelectAll(source, target);
    desktop::answerOnScreen(MBID_CANCEL);  // a yes/no box has no such button: it stays open
    desktop::whenMessageBoxShown([this] { signal(); });
    desktop::onDialog(DLG_PROGRESS, [](HWND dialog) {
        WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    startCommand(CMD_SOURCE_PROTECT);
    runToTheEnd();
    EXPECT_EQ(desktop::messageBoxes().size(), 1u);
    for (const char* name : {"b", "c"}) EXPECT_TRUE(modeOf(source.host(name)) & S_IWUSR) << name;
}

TEST_P(Ending, WhileTheWorkersQuestionIsOpenWithoutADialog)
{
    TempDir source, target;
    for (const char* name : {"a", "b", "c"}) source.writeFile(name, "x");
    compareAndSelectAll(source, target);
    desktop::recordSessions(ERROR_FILE_NOT_FOUND);
    desktop::answerOnScreen(MBID_CANCEL);
    desktop::whenMessageBoxShown([this] { signal(); });
    startCommand(CMD_SOURCE_EDIT);
    runToTheEnd();
    EXPECT_EQ(desktop::messageBoxes().size(), 1u);
    EXPECT_EQ(desktop::sessions().size(), 1u) << "the editor was tried for a file after the end";
}

// Once the end no longer waits for a file in hand, a further signal takes
// its default action and ends the process at once.
TEST_P(Ending, AFurtherSignalEndsAtOnceOnceNoFileIsInHand)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signal();
            runToTheEnd();
            signal();
            std::_Exit(7);
        },
        testing::KilledBySignal(GetParam()), "");
    // This process still has its state: end it as the main routine does.
    signal();
    runToTheEnd();
}

// Started to ignore SIGHUP (nohup): the program keeps ignoring it, also once
// the end may come at once, and SIGTERM still ends it.
TEST_F(StartUp, ASignalIgnoredAtTheStartStaysIgnored)
{
    auto ignored = [] {
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        return now.sa_handler == SIG_IGN;
    };
    std::signal(SIGHUP, SIG_IGN);
    watchEndSignals();
    EXPECT_TRUE(ignored());
    ASSERT_EQ(kill(getpid(), SIGHUP), 0);
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    runMessageLoop();
    releaseState();
    EXPECT_TRUE(ignored());
}

const char* signalName(int number)
{
    switch (number) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    default:
        return "SIGHUP";
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, Ending, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) { return std::string(signalName(info.param)); });

}  // namespace
