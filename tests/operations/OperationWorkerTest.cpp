#include "engine/CompareRun.h"
#include "operations/OperationBatch.h"
#include "operations/OperationWorker.h"
#include "platform/PlatformDrives.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/platform/FileTestHost.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/platform/FileTestHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrashInfoFields.h"
#include "ui/StartUp.h"
#include "view/ContainerOperations.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string TAIL = ". Continue with remaining files ?";
constexpr ULONG QUESTION = MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE | MB_SAMEFORREMAINING;
constexpr ULONG WARNING = MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE;

// A message the worker posted to the stand-in progress window.
struct Seen {
    ULONG msg;
    const char* name;  // mp1: a name in the batch, or none
    ULONGLONG size;    // mp2
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* out)
{
    *out << "{" << s.msg << ", " << (s.name ? s.name : "0") << ", " << s.size << "}";
}

std::vector<Seen> seen;
// The bytes of the file in hand, as the worker reported them within it.
std::vector<ULONGLONG> bytesSeen;

MRESULT progressStandInProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_PROGRESS_BYTES) bytesSeen.push_back(static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(mp2)));
    if (msg == UM_PROGRESS_FILE || msg == UM_PROGRESS_DONE)
        seen.push_back({msg, static_cast<const char*>(mp1), static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(mp2))});
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Frees the batch the way the next gathering would.
void freeBatch()
{
    for (FileEntry* entry = appState.batch.next; entry;) {
        FileEntry* next = entry->next;
        std::free(entry);
        entry = next;
    }
    std::memset(&appState.batch, 0, sizeof appState.batch);
}

// A row's name below the compared directory (sub\dir\file.c) as a host path below it.
std::string onHost(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// A batch as the main window gathers it: the names in order, each with the
// size its file has now in `side` (0 when there is none).
void setBatch(const std::vector<std::string>& names, const TempDir& side)
{
    freeBatch();
    FileEntry* tail = &appState.batch;
    for (const std::string& name : names) {
        auto* entry = static_cast<FileEntry*>(std::calloc(1, sizeof(FileEntry)));
        std::strncpy(entry->find.achName, name.c_str(), sizeof entry->find.achName - 1);
        entry->find.cchName = static_cast<UCHAR>(name.size());
        struct stat st;
        entry->fileSize = stat(side.host(onHost(name)).c_str(), &st) == 0 ? static_cast<ULONGLONG>(st.st_size) : 0;
        entry->find.cbFile = static_cast<ULONG>(entry->fileSize);
        tail->next = entry;
        tail = entry;
        appState.batch.fileSize += entry->fileSize;
    }
}

const FileEntry* entryAt(int index)
{
    const FileEntry* entry = appState.batch.next;
    while (entry && index-- > 0) entry = entry->next;
    return entry;
}

// What the worker posts for the first `handled` entries of the batch, then its end.
std::vector<Seen> expectedMessages(int handled)
{
    std::vector<Seen> expected;
    for (int i = 0; i < handled; ++i) {
        const FileEntry* entry = entryAt(i);
        expected.push_back({UM_PROGRESS_FILE, entry->find.achName, entry->fileSize});
        expected.push_back({UM_PROGRESS_FILE, nullptr, entry->fileSize});
    }
    expected.push_back({UM_PROGRESS_DONE, nullptr, 0});
    return expected;
}

void setText(PSZ buffer, const std::string& text)
{
    ASSERT_LT(text.size(), 261u);
    std::strcpy(buffer, text.c_str());
}

// Whether the box is the one that names the skipped files at a run's end.
bool isSkippedList(const desktop::MessageBoxSeen& box)
{
    const std::string head = box.text.substr(0, box.text.find('\n'));
    return box.style == WARNING && (head.ends_with(" and were skipped:") || head.ends_with(" and was skipped:"));
}

// The failure questions among the boxes from `first` on; the box that names
// the skipped files at the end is left to skippedListsFrom.
std::vector<std::string> boxTextsFrom(size_t first)
{
    std::vector<std::string> texts;
    std::vector<desktop::MessageBoxSeen> boxes = desktop::messageBoxes();
    for (size_t i = first; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].caption, "Tandrel");
        if (isSkippedList(boxes[i])) continue;
        EXPECT_EQ(boxes[i].style, QUESTION);
        texts.push_back(boxes[i].text);
    }
    return texts;
}

std::vector<std::string> skippedListsFrom(size_t first)
{
    std::vector<std::string> texts;
    std::vector<desktop::MessageBoxSeen> boxes = desktop::messageBoxes();
    for (size_t i = first; i < boxes.size(); ++i)
        if (isSkippedList(boxes[i])) texts.push_back(boxes[i].text);
    return texts;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class OperationWorker : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        seen.clear();
        bytesSeen.clear();
        WinRegisterClass(1, "ProgressStandIn", progressStandInProc, 0, 0);
        useDirectories(source, target);
        appState.hwndProgress = 0;
        appState.moveByCopy = 0;
        setText(appState.compareProgram, "Kerlwise.EXE");
        setText(appState.editorProgram, "E.EXE");
    }

    void TearDown() override
    {
        // A test that stopped early leaves no worker waiting for a Resume.
        appState.operationActive = 0;
        DosPostEventSem(appState.hevResume);
        waitForOperation();
        freeBatch();
        if (standIn) WinDestroyWindow(standIn);
        platformResetDrives();
        MainWindowTest::TearDown();
    }

    static void useDirectories(const TempDir& from, const TempDir& to)
    {
        setText(appState.sourceDir, from.platform());
        setText(appState.targetDir, to.platform());
    }

    // Reports go to a window that records them; the run is not held.
    void reportToStandIn()
    {
        if (!standIn)
            standIn = WinCreateWindow(HWND_OBJECT, "ProgressStandIn", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(standIn, 0u);
        appState.hwndProgress = standIn;
        DosPostEventSem(appState.hevResume);
    }

    static void start(USHORT command)
    {
        appState.currentCommand = command;
        startOperationThread(appState.currentCommand);
    }

    static void finish()
    {
        waitForOperation();
        EXPECT_FALSE(operationRunning());
        EXPECT_EQ(appState.operationActive, 0u);
        EXPECT_EQ(appState.ptrCurrent.load(), appState.ptrArrow);
        desktop::pumpPending();  // the posted reports
    }

    static void run(USHORT command)
    {
        start(command);
        finish();
    }

    TempDir source, target;
    HWND standIn = 0;
};

// Five files, the second failing: Yes goes on with the rest, No stops after it.
TEST_F(OperationWorker, FiveFilesWithTheSecondFailing)
{
    enum class Fault { ReadOnlyTarget, MissingSource };
    struct Case {
        Fault fault;
        ULONG answer;
        std::set<std::string> copied;
        ULONG processed;
        int handled;
    };
    const Case cases[] = {
        {Fault::ReadOnlyTarget, MBID_YES, {"a", "c", "d", "e"}, 4, 5},
        {Fault::ReadOnlyTarget, MBID_NO, {"a"}, 1, 2},
        {Fault::MissingSource, MBID_YES, {"a", "c", "d", "e"}, 4, 5},
        {Fault::MissingSource, MBID_NO, {"a"}, 1, 2},
    };
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round++);
        TempDir from, to;
        useDirectories(from, to);
        for (size_t i = 0; i < names.size(); ++i) {
            from.writeFile(names[i], "new " + names[i] + std::string(i + 1, '+'));
            to.writeFile(names[i], "old " + names[i]);
        }
        if (c.fault == Fault::ReadOnlyTarget) chmod(to.host("b").c_str(), 0444);
        setBatch(names, from);
        if (c.fault == Fault::MissingSource) unlink(from.host("b").c_str());
        reportToStandIn();
        seen.clear();
        size_t boxesBefore = desktop::messageBoxes().size();
        desktop::answerNextMessageBox(c.answer);

        run(CMD_COPY_TO_TARGET);

        for (const std::string& name : names) {
            std::string expected = c.copied.count(name) ? "new " + name : "old " + name;
            if (c.copied.count(name)) expected += std::string(name[0] - 'a' + 1, '+');
            EXPECT_EQ(readFile(to.host(name)), expected) << name;
        }
        EXPECT_EQ(appState.processedCount, c.processed);
        EXPECT_EQ(seen, expectedMessages(c.handled));
        // The system's reason, on a line of its own.
        const std::string reason = c.fault == Fault::ReadOnlyTarget ? "Permission denied" : "No such file or directory";
        EXPECT_EQ(boxTextsFrom(boxesBefore), std::vector<std::string>{"Couldn't copy " + from.platform("b") + " to " +
                                                                      to.platform("b") + TAIL + "\n" + reason});
        // After a Yes the run ends naming the file it skipped.
        std::vector<std::string> skipped;
        if (c.answer == MBID_YES) skipped.push_back("1 file couldn't be copied and was skipped:\nb: " + reason);
        EXPECT_EQ(skippedListsFrom(boxesBefore), skipped);
    }
}

// One answer for the rest of a run: a Yes with "Do the same for the
// remaining files" checked skips every further failing file without
// asking; No stops as ever, checked or not. A run that skipped files ends
// with one box naming them, the first ten with their reasons, and how many
// more there were.
TEST_F(OperationWorker, OneAnswerForTheRemainingFilesAndTheSkippedList)
{
    struct Answer {
        ULONG answer;
        bool checked;
    };
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        size_t questions;
        bool goesOn;
    };
    const Case cases[] = {
        {"each failure asked, Yes", std::vector<Answer>(12, {MBID_YES, false}), 12, true},
        {"Yes with the box checked", {{MBID_YES, true}}, 1, true},
        {"Yes twice, then Yes with the box checked", {{MBID_YES, false}, {MBID_YES, false}, {MBID_YES, true}}, 3, true},
        {"No with the box checked", {{MBID_NO, true}}, 1, false},
    };
    std::vector<std::string> names, failing;
    for (int i = 1; i <= 14; ++i) {
        names.push_back("f" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        if (i != 3 && i != 8) failing.push_back(names.back());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir from, to;
        useDirectories(from, to);
        for (const std::string& name : names) {
            from.writeFile(name, "new " + name);
            const bool fails = std::find(failing.begin(), failing.end(), name) != failing.end();
            to.writeFile(name, "old " + name, fails ? 0444 : 0644);
        }
        setBatch(names, from);
        const size_t boxesBefore = desktop::messageBoxes().size();
        for (const Answer& a : c.answers) desktop::answerNextMessageBox(a.answer, a.checked);

        run(CMD_COPY_TO_TARGET);

        EXPECT_EQ(boxTextsFrom(boxesBefore).size(), c.questions);
        EXPECT_EQ(appState.processedCount, c.goesOn ? 2u : 0u);
        EXPECT_EQ(readFile(to.host("f03")), c.goesOn ? "new f03" : "old f03");
        EXPECT_EQ(readFile(to.host("f08")), c.goesOn ? "new f08" : "old f08");
        std::vector<std::string> lists;
        if (c.goesOn) {
            std::string list = "12 files couldn't be copied and were skipped:";
            for (size_t i = 0; i < 10; ++i) list += "\n" + failing[i] + ": Permission denied";
            lists.push_back(list + "\nand 2 more");
        }
        EXPECT_EQ(skippedListsFrom(boxesBefore), lists);
    }
}

// The run stops after a finished file while hevResume is reset; Resume goes
// on with the next, Cancel ends the run there. With one file this is a
// pause during the last file: the end waits for Resume or Cancel as well.
TEST_F(OperationWorker, HoldsAfterTheFileInHandWhilePaused)
{
    enum class Then { Resume, Cancel };
    struct Case {
        int files;
        Then then;
    };
    const Case cases[] = {{3, Then::Resume}, {3, Then::Cancel}, {1, Then::Resume}, {1, Then::Cancel}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round++);
        TempDir from, to;
        useDirectories(from, to);
        std::vector<std::string> names;
        for (int i = 0; i < c.files; ++i) {
            names.push_back("f" + std::to_string(i));
            from.writeFile(names.back(), std::string(100 * (i + 1), 'x'));
        }
        setBatch(names, from);
        reportToStandIn();
        seen.clear();
        ULONG posts;
        DosResetEventSem(appState.hevResume, &posts);

        start(CMD_COPY_TO_TARGET);
        ASSERT_TRUE(desktop::pumpUntil([] { return seen.size() >= 2; }));
        desktop::pumpPending();
        // Held after the first file: it is done and reported, nothing else.
        std::vector<Seen> firstFile = expectedMessages(1);
        firstFile.pop_back();
        EXPECT_EQ(seen, firstFile);
        EXPECT_TRUE(operationRunning());
        EXPECT_TRUE(exists(to.host("f0")));
        for (int i = 1; i < c.files; ++i) EXPECT_FALSE(exists(to.host(names[i]))) << names[i];

        if (c.then == Then::Cancel) {
            DosEnterCritSec();
            appState.operationActive = 0;
            DosPostEventSem(appState.hevResume);
            DosExitCritSec();
        } else {
            DosPostEventSem(appState.hevResume);
        }
        finish();

        int handled = c.then == Then::Cancel ? 1 : c.files;
        EXPECT_EQ(seen, expectedMessages(handled));
        EXPECT_EQ(appState.processedCount, static_cast<ULONG>(handled));
        for (int i = 0; i < c.files; ++i)
            EXPECT_EQ(exists(to.host(names[i])), i < handled) << names[i];
    }
}

// Each command on one file: what it leaves on both sides, whether it
// counts, and its failure text. Every file keeps its last-write time.
TEST_F(OperationWorker, CarriesOutEachCommand)
{
    struct File {
        bool exists;
        std::string content;
        bool readOnly;
    };
    const File none{false, "", false};
    struct Case {
        const char* what;
        USHORT command;
        ULONG moveByCopy;
        File sourceBefore, targetBefore, sourceAfter, targetAfter;
        ULONG processed;
        std::string failure;  // $S the source file, $T the target file
        std::string reason = "";  // the system's, on the question's last line
    };
    const Case cases[] = {
        {"copy replaces", CMD_COPY_TO_TARGET, 0, {true, "new", false}, {true, "older", false}, {true, "new", false},
         {true, "new", false}, 1, ""},
        {"copy the other way", CMD_COPY_TO_SOURCE, 0, {true, "source", false}, {true, "target", false},
         {true, "target", false}, {true, "target", false}, 1, ""},
        {"copy onto a read-only file", CMD_COPY_TO_TARGET, 0, {true, "new", false}, {true, "old", true},
         {true, "new", false}, {true, "old", true}, 0, "Couldn't copy $S to $T", "Permission denied"},
        {"move", CMD_SOURCE_MOVE, 0, {true, "moving", false}, none, none, {true, "moving", false}, 1, ""},
        {"move onto an existing file", CMD_SOURCE_MOVE, 0, {true, "moving", false}, {true, "kept", false},
         {true, "moving", false}, {true, "kept", false}, 0, "Couldn't move $S to $T", "File exists"},
        {"move by copy replaces", CMD_SOURCE_MOVE, 1, {true, "moving", false}, {true, "old", false}, none,
         {true, "moving", false}, 1, ""},
        {"move by copy the other way", CMD_TARGET_MOVE, 1, none, {true, "back", false}, {true, "back", false}, none,
         1, ""},
        // The copy is made, the read-only original cannot be deleted: both stay.
        {"move by copy of a read-only file", CMD_SOURCE_MOVE, 1, {true, "fixed", true}, none, {true, "fixed", true},
         {true, "fixed", true}, 0, "Couldn't move $S to $T", "Permission denied"},
        {"delete", CMD_SOURCE_DELETE, 0, {true, "gone", false}, {true, "other", false}, none, {true, "other", false},
         1, ""},
        {"delete a read-only file", CMD_TARGET_DELETE, 0, none, {true, "fixed", true}, none, {true, "fixed", true}, 0,
         "Couldn't delete $T", "Permission denied"},
        {"protect", CMD_TARGET_PROTECT, 0, none, {true, "p", false}, none, {true, "p", true}, 1, ""},
        {"protect a read-only file", CMD_SOURCE_PROTECT, 0, {true, "p", true}, none, {true, "p", true}, none, 0,
         "Couldn't protect $S", "Permission denied"},
        {"protect a missing file", CMD_SOURCE_PROTECT, 0, none, none, none, none, 0, "Couldn't protect $S", "No such file or directory"},
        {"unprotect", CMD_SOURCE_UNPROTECT, 0, {true, "u", true}, none, {true, "u", false}, none, 1, ""},
        {"unprotect a file that is not read-only", CMD_TARGET_UNPROTECT, 0, none, {true, "u", false}, none,
         {true, "u", false}, 1, ""},
        {"unprotect a missing file", CMD_TARGET_UNPROTECT, 0, none, none, none, none, 0,
         "Couldn't remove protection on $T", "No such file or directory"},
    };
    const std::string name = "File One.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir from, to;
        useDirectories(from, to);
        auto lay = [&](const TempDir& dir, const File& file) {
            if (!file.exists) return;
            dir.writeFile(name, file.content, file.readOnly ? 0444 : 0644);
            // An odd second with a fraction: a time written back from the
            // two-second date words would show.
            setLocalMtime(dir.host(name), 2019, 4, 5, 6, 7, 9);
            timespec times[2] = {{0, UTIME_OMIT}, mtimeOf(dir.host(name))};
            times[1].tv_nsec = 123456789;
            utimensat(AT_FDCWD, dir.host(name).c_str(), times, 0);
        };
        lay(from, c.sourceBefore);
        lay(to, c.targetBefore);
        const timespec stamp = c.sourceBefore.exists ? mtimeOf(from.host(name)) : mtimeOf(to.host(name));
        bool sourceSide = c.command == CMD_COPY_TO_TARGET || (c.command >= CMD_SOURCE_OPEN && c.command <= CMD_SOURCE_UNPROTECT);
        setBatch({name}, sourceSide ? from : to);
        appState.moveByCopy = c.moveByCopy;
        size_t boxesBefore = desktop::messageBoxes().size();

        run(c.command);

        auto check = [&](const TempDir& dir, const File& file, const char* side) {
            ASSERT_EQ(exists(dir.host(name)), file.exists) << side;
            if (!file.exists) return;
            EXPECT_EQ(readFile(dir.host(name)), file.content) << side;
            EXPECT_EQ((modeOf(dir.host(name)) & 0222) == 0, file.readOnly) << side;
            const timespec now = mtimeOf(dir.host(name));
            EXPECT_TRUE(now.tv_sec == stamp.tv_sec && now.tv_nsec == stamp.tv_nsec)
                << side << ": the last-write time stays, to the nanosecond";
        };
        check(from, c.sourceAfter, "source");
        check(to, c.targetAfter, "target");
        EXPECT_EQ(appState.processedCount, c.processed);
        std::vector<std::string> expected;
        if (!c.failure.empty())
            expected.push_back(replaced(replaced(c.failure, "$S", from.platform(name)), "$T", to.platform(name)) + TAIL +
                               "\n" + c.reason);
        EXPECT_EQ(boxTextsFrom(boxesBefore), expected);
    }
}

// A move by copy first copies, then deletes; when both paths are one file
// (the other directory is this one under another drive letter) the copy
// changes nothing, and the file must not be deleted after it.
TEST_F(OperationWorker, AMoveOntoTheSameFileKeepsIt)
{
    for (ULONG byCopy : {0u, 1u}) {
        SCOPED_TRACE(byCopy);
        TempDir dir;
        dir.writeFile("keep.txt", "the only copy");
        ASSERT_EQ(platformMapDrive('D', dir.path().c_str()), NO_ERROR);
        setText(appState.sourceDir, dir.platform());
        setText(appState.targetDir, "D:\\");
        setBatch({"keep.txt"}, dir);
        appState.moveByCopy = byCopy;
        size_t boxesBefore = desktop::messageBoxes().size();

        run(CMD_SOURCE_MOVE);

        EXPECT_EQ(readFile(dir.host("keep.txt")), "the only copy");
        EXPECT_EQ(appState.processedCount, 0u);
        // A rename never replaces; a copy finds both paths one file.
        const std::string reason = byCopy ? "The two paths name one and the same file" : "File exists";
        EXPECT_EQ(boxTextsFrom(boxesBefore), std::vector<std::string>{"Couldn't move " + dir.platform("keep.txt") +
                                                                      " to D:\\keep.txt" + TAIL + "\n" + reason});
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no file left beside it";
    }
}

// The compare program gets the source and the target file, the editor the
// file of the command's side and its namesake; each path is one argument,
// blanks and all, and a drive root gets no second separator.
TEST_F(OperationWorker, StartsTheProgramsWithEachPathAsOneArgument)
{
    TempDir mapped;
    ASSERT_EQ(platformMapDrive('D', mapped.path().c_str()), NO_ERROR);
    using Arguments = std::vector<std::string>;
    struct Case {
        USHORT command;
        std::string sourceDir, targetDir;
        std::vector<std::string> names;
        std::string program;
        std::vector<Arguments> arguments;
        std::vector<std::string> failures;
        // The setting as the user wrote it, when it carries arguments.
        std::string setting = "";
    };
    // The program's own name, as the setting gives it.
    const std::string NOT_FOUND = "\nProgram not found: ";
    const Case cases[] = {
        {CMD_COMPARE, "C:\\", "C:\\WORK", {"FOO.TXT", "a b.c", "z"}, "Kerlwise.EXE",
         {{"/FOO.TXT", "/WORK/FOO.TXT"}, {"/a b.c", "/WORK/a b.c"}, {"/z", "/WORK/z"}},
         {"Couldn't compare C:\\FOO.TXT and C:\\WORK\\FOO.TXT with Kerlwise.EXE" + TAIL + NOT_FOUND + "Kerlwise.EXE",
          "Couldn't compare C:\\a b.c and C:\\WORK\\a b.c with Kerlwise.EXE" + TAIL + NOT_FOUND + "Kerlwise.EXE",
          "Couldn't compare C:\\z and C:\\WORK\\z with Kerlwise.EXE" + TAIL + NOT_FOUND + "Kerlwise.EXE"}},
        {CMD_SOURCE_EDIT, "C:\\A", "D:\\B", {"FOO.TXT"}, "E.EXE", {{"/A/FOO.TXT", mapped.path() + "/B/FOO.TXT"}},
         {"Couldn't edit C:\\A\\FOO.TXT with E.EXE" + TAIL + NOT_FOUND + "E.EXE"}},
        {CMD_TARGET_EDIT, "C:\\My Work", "C:\\WORK", {"My File.txt"}, "E.EXE",
         {{"/WORK/My File.txt", "/My Work/My File.txt"}}, {"Couldn't edit C:\\WORK\\My File.txt with E.EXE" + TAIL + NOT_FOUND + "E.EXE"}},
        {CMD_COMPARE, "C:\\A", "C:\\B", {"x"}, "kdiff3", {{"--auto", "/A/x", "/B/x"}},
         {"Couldn't compare C:\\A\\x and C:\\B\\x with kdiff3 --auto" + TAIL + NOT_FOUND + "kdiff3"}, "kdiff3 --auto"},
        {CMD_SOURCE_EDIT, "C:\\A", "C:\\B", {"x"}, "/opt/My Editor/ed", {{"-f", "two words", "/A/x", "/B/x"}},
         {"Couldn't edit C:\\A\\x with \"/opt/My Editor/ed\" -f \"two words\"" + TAIL + NOT_FOUND + "/opt/My Editor/ed"},
         "\"/opt/My Editor/ed\" -f \"two words\""},
        // A row of a whole tree: its name is its path below the compared directory.
        {CMD_COMPARE, "C:\\A", "C:\\B", {"sub\\dir\\x.c"}, "Kerlwise.EXE", {{"/A/sub/dir/x.c", "/B/sub/dir/x.c"}},
         {"Couldn't compare C:\\A\\sub\\dir\\x.c and C:\\B\\sub\\dir\\x.c with Kerlwise.EXE" + TAIL + NOT_FOUND + "Kerlwise.EXE"}},
        {CMD_TARGET_EDIT, "C:\\A", "C:\\B", {"sub\\x.c"}, "E.EXE", {{"/B/sub/x.c", "/A/sub/x.c"}},
         {"Couldn't edit C:\\B\\sub\\x.c with E.EXE" + TAIL + NOT_FOUND + "E.EXE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        setText(appState.sourceDir, c.sourceDir);
        setText(appState.targetDir, c.targetDir);
        setText(appState.compareProgram, c.setting.empty() ? "Kerlwise.EXE" : c.setting);
        setText(appState.editorProgram, c.setting.empty() ? "E.EXE" : c.setting);
        setBatch(c.names, source);

        // Started: each program once per file, nothing asked, nothing counted.
        desktop::recordSessions(NO_ERROR);
        size_t sessionsBefore = desktop::sessions().size();
        size_t boxesBefore = desktop::messageBoxes().size();
        run(c.command);
        std::vector<desktop::SessionSeen> started = desktop::sessions();
        ASSERT_EQ(started.size() - sessionsBefore, c.arguments.size());
        for (size_t i = 0; i < c.arguments.size(); ++i) {
            EXPECT_EQ(started[sessionsBefore + i].program, c.program);
            EXPECT_EQ(started[sessionsBefore + i].arguments, c.arguments[i]);
        }
        EXPECT_EQ(boxTextsFrom(boxesBefore), std::vector<std::string>{});
        EXPECT_EQ(appState.processedCount, 0u);

        // Not started: the question names the paths as the program would have had them.
        desktop::recordSessions(ERROR_FILE_NOT_FOUND);
        for (size_t i = 0; i < c.names.size(); ++i) desktop::answerNextMessageBox(MBID_YES);
        boxesBefore = desktop::messageBoxes().size();
        run(c.command);
        EXPECT_EQ(boxTextsFrom(boxesBefore), c.failures);
        EXPECT_EQ(appState.processedCount, 0u);
    }
}

// A path with a double quote in it cannot travel as one quoted argument:
// the program is not started with it, the file fails.
TEST_F(OperationWorker, APathWithAQuoteIsNotHandedToAProgram)
{
    desktop::recordSessions(NO_ERROR);
    setText(appState.sourceDir, "C:\\x");
    setText(appState.targetDir, "C:\\y");
    setBatch({"say \"hi\" b.txt"}, source);
    run(CMD_COMPARE);
    EXPECT_TRUE(desktop::sessions().empty());
    EXPECT_EQ(boxTextsFrom(0), std::vector<std::string>{"Couldn't compare C:\\x\\say \"hi\" b.txt and C:\\y\\say \"hi\" "
                                                         "b.txt with Kerlwise.EXE" +
                                                         TAIL +
                                                         "\nA path holds a double quote, which can't be passed to "
                                                         "the program"});
}

// Open hands an existing file to the desktop's default application; a file
// the desktop has no object for is a failure of that file.
TEST_F(OperationWorker, OpensWithTheDesktopOrAsks)
{
    struct Case {
        USHORT command;
        const TempDir& side;
    };
    const Case cases[] = {{CMD_SOURCE_OPEN, source}, {CMD_TARGET_OPEN, target}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        c.side.writeFile("here.txt", "x");
        setBatch({"here.txt", "gone.txt", "here.txt"}, c.side);
        desktop::answerNextMessageBox(MBID_YES);
        size_t opened = desktop::openedObjects().size();
        size_t boxesBefore = desktop::messageBoxes().size();
        run(c.command);
        std::vector<std::string> objects = desktop::openedObjects();
        EXPECT_EQ(std::vector<std::string>(objects.begin() + static_cast<long>(opened), objects.end()),
                  (std::vector<std::string>{c.side.host("here.txt"), c.side.host("here.txt")}));
        EXPECT_EQ(boxTextsFrom(boxesBefore),
                  std::vector<std::string>{"Couldn't open " + c.side.platform("gone.txt") + TAIL +
                                           "\nNo such file or directory"});
        EXPECT_EQ(appState.processedCount, 0u);
    }
}

// An opener that cannot be started is a failure of the file, never taken
// for an opening.
TEST_F(OperationWorker, AnOpenerThatCannotStartFailsTheFile)
{
    source.writeFile("here.txt", "x");
    setBatch({"here.txt"}, source);
    desktop::failOpening(true);
    run(CMD_SOURCE_OPEN);
    EXPECT_EQ(boxTextsFrom(0), std::vector<std::string>{"Couldn't open " + source.platform("here.txt") + TAIL +
                                                        "\nThe desktop's opener could not be started"});
}

// A directory and a name that make more than 260 characters fail that file
// with the command's text, naming the whole path; nothing is cut, and a
// command that does not use the other side's path is not held back by it.
TEST_F(OperationWorker, APathLongerThan260CharactersFailsWhole)
{
    // A directory inside `dir` whose platform path has `length` characters (0: `dir` itself).
    auto directoryOf = [](const TempDir& dir, size_t length) {
        if (length == 0) return dir.platform();
        size_t base = dir.platform().size() + 1;
        EXPECT_LT(base, length);
        std::string name(length - base, 'd');
        dir.makeDir(name);
        return dir.platform(name);
    };
    struct Case {
        size_t sourceLength, targetLength, nameLength;
        USHORT command;
        bool succeeds;
        const char* failure;
    };
    const Case cases[] = {
        {250, 0, 9, CMD_COPY_TO_TARGET, true, ""},  // exactly 260
        {250, 0, 10, CMD_COPY_TO_TARGET, false, "Couldn't copy $S to $T"},
        {0, 250, 10, CMD_COPY_TO_TARGET, false, "Couldn't copy $S to $T"},
        {0, 250, 10, CMD_SOURCE_DELETE, true, ""},
        {260, 0, 1, CMD_COPY_TO_TARGET, false, "Couldn't copy $S to $T"},  // no room for a separator
        {260, 0, 1, CMD_SOURCE_PROTECT, false, "Couldn't protect $S"},
        {0, 260, 1, CMD_TARGET_UNPROTECT, false, "Couldn't remove protection on $T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceLength) + "/" + std::to_string(c.targetLength) + "/" +
                     std::to_string(c.nameLength) + "/" + std::to_string(c.command));
        TempDir from, to;
        std::string sourceDir = directoryOf(from, c.sourceLength);
        std::string targetDir = directoryOf(to, c.targetLength);
        ASSERT_EQ(sourceDir.size(), c.sourceLength ? c.sourceLength : from.platform().size());
        setText(appState.sourceDir, sourceDir);
        setText(appState.targetDir, targetDir);
        std::string name(c.nameLength, 'n');
        char host[1024];
        std::string sourceHost = from.path() + (c.sourceLength ? "/" + sourceDir.substr(from.platform().size() + 1) : "");
        std::string targetHost = to.path() + (c.targetLength ? "/" + targetDir.substr(to.platform().size() + 1) : "");
        ASSERT_EQ(platformHostPath(sourceDir.c_str(), host, sizeof host), NO_ERROR);
        ASSERT_EQ(std::string(host), sourceHost);
        bool sourceSide = c.command == CMD_COPY_TO_TARGET || c.command == CMD_SOURCE_DELETE || c.command == CMD_SOURCE_PROTECT;
        std::string sideHost = sourceSide ? sourceHost : targetHost;
        std::string file = sideHost + "/" + name;
        FILE* out = std::fopen(file.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("content", out);
        std::fclose(out);
        chmod(file.c_str(), 0644);
        freeBatch();
        auto* entry = static_cast<FileEntry*>(std::calloc(1, sizeof(FileEntry)));
        std::strcpy(entry->find.achName, name.c_str());
        entry->fileSize = 7;
        appState.batch.next = entry;
        appState.batch.fileSize = 7;
        size_t boxesBefore = desktop::messageBoxes().size();

        run(c.command);

        EXPECT_EQ(appState.processedCount, c.succeeds ? 1u : 0u);
        std::vector<std::string> expected;
        if (!c.succeeds)
            expected.push_back(replaced(replaced(c.failure, "$S", sourceDir + "\\" + name), "$T", targetDir + "\\" + name) +
                               TAIL + "\nThe path would pass 260 characters");
        EXPECT_EQ(boxTextsFrom(boxesBefore), expected);
        if (c.command == CMD_COPY_TO_TARGET) {
            EXPECT_EQ(exists(targetHost + "/" + name), c.succeeds);
        }
        if (c.command == CMD_SOURCE_DELETE) {
            EXPECT_FALSE(exists(file));
        } else {
            EXPECT_EQ(readFile(file), "content");
            EXPECT_EQ(modeOf(file), 0644u);
        }
    }
}

// A Cancel that comes while a failure question is open stays in force
// after a Yes: no file after the failing one is touched.
TEST_F(OperationWorker, ACancelDuringAQuestionStaysAfterYes)
{
    for (const char* name : {"a", "b", "c"}) source.writeFile(name, std::string("new ") + name);
    target.writeFile("a", "old a", 0444);
    setBatch({"a", "b", "c"}, source);
    desktop::answerOnScreen(MBID_YES);
    desktop::whenMessageBoxShown([] {
        DosEnterCritSec();
        appState.operationActive = 0;
        DosExitCritSec();
    });
    run(CMD_COPY_TO_TARGET);
    EXPECT_EQ(readFile(target.host("a")), "old a");
    EXPECT_FALSE(exists(target.host("b")));
    EXPECT_FALSE(exists(target.host("c")));
    EXPECT_EQ(appState.processedCount, 0u);
    EXPECT_EQ(desktop::messageBoxes().size(), 1u);
}

// Sizes travel whole: a size of 4 GiB and more reaches the progress window
// as it is.
TEST_F(OperationWorker, ReportsSizesOfFourGigabytesAndMore)
{
    source.writeFile("big", "");
    setBatch({"big"}, source);
    const ULONGLONG size = 5ull << 30;
    appState.batch.next->fileSize = size;
    appState.batch.fileSize = size;
    reportToStandIn();
    run(CMD_SOURCE_PROTECT);
    EXPECT_EQ(seen, (std::vector<Seen>{{UM_PROGRESS_FILE, appState.batch.next->find.achName, size},
                                       {UM_PROGRESS_FILE, nullptr, size},
                                       {UM_PROGRESS_DONE, nullptr, 0}}));
}

// ---------------------------------------------------------------------------
// Faults met in the middle of a command, end to end: the main window's
// rows, the gathered batch, the worker and the platform's file services,
// in a child process that may run with a file-size limit or as an
// unprivileged user. Afterwards every file the user did not ask to change
// is as it was, byte for byte, and no temporary file is left.

enum class Fault {
    FileSizeLimit,     // the disk fills in the middle of the second file
    SmallFileSystem,   // a 1 MiB tmpfs as the target directory
    SourceVanishes,    // deleted between gathering and copying
    ReadOnlyTarget,    // the target directory takes no new files
    TargetIsDirectory, // the name is a directory in the target
    ReadProtected,     // the source file cannot be read
};

struct FaultCase {
    const char* name;
    Fault fault;
    USHORT command;
    ULONG moveByCopy;
    std::set<std::string> failing;
    // The system's reason on the question's last line, where the command
    // itself met the fault.
    const char* reason = "";
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const FaultCase faultCases[] = {
    {"DiskFullByFileSizeLimit", Fault::FileSizeLimit, CMD_COPY_TO_TARGET, 0, {"b"}, "File too large"},
    {"DiskFullInAMoveByCopy", Fault::FileSizeLimit, CMD_SOURCE_MOVE, 1, {"b"}, "File too large"},
    {"DiskFullOnASmallFileSystem", Fault::SmallFileSystem, CMD_COPY_TO_TARGET, 0, {"b"}, "No space left on device"},
    {"SourceVanishesAfterGathering", Fault::SourceVanishes, CMD_COPY_TO_TARGET, 0, {"b"}, "No such file or directory"},
    {"SourceVanishesInAMove", Fault::SourceVanishes, CMD_SOURCE_MOVE, 0, {"b"}},
    {"ReadOnlyTargetDirectory", Fault::ReadOnlyTarget, CMD_COPY_TO_TARGET, 0, {"a", "b", "c"}, "Permission denied"},
    {"ReadOnlyTargetDirectoryInAMoveByCopy", Fault::ReadOnlyTarget, CMD_SOURCE_MOVE, 1, {"a", "b", "c"}, "Permission denied"},
    {"TargetIsADirectory", Fault::TargetIsDirectory, CMD_COPY_TO_TARGET, 0, {"b"}, "Is a directory"},
    {"TargetIsADirectoryInAMoveByCopy", Fault::TargetIsDirectory, CMD_SOURCE_MOVE, 1, {"b"}, "Is a directory"},
    {"ReadProtectedSource", Fault::ReadProtected, CMD_COPY_TO_TARGET, 0, {"b"}, "Permission denied"},
};

constexpr uid_t NOBODY = 65534;

struct Item {
    bool directory;
    off_t size;
    size_t hash;
    mode_t mode;
    bool operator==(const Item&) const = default;
};

void PrintTo(const Item& item, std::ostream* out)
{
    *out << (item.directory ? "dir" : "file") << " size " << item.size << " hash " << item.hash << " mode " << std::oct
         << item.mode << std::dec;
}

// Everything under a directory, hidden names included.
std::map<std::string, Item> snapshot(const std::string& dir)
{
    std::map<std::string, Item> items;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st;
        lstat(e.path().c_str(), &st);
        bool isDir = S_ISDIR(st.st_mode);
        std::string content = isDir ? "" : readFile(e.path());
        items[e.path().lexically_relative(dir).string()] = {isDir, isDir ? 0 : st.st_size,
                                                            std::hash<std::string>{}(content), st.st_mode & 07777};
    }
    return items;
}

void writeSized(const TempDir& dir, const std::string& name, size_t size, char fill)
{
    dir.writeFile(name, std::string(size, fill));
}

void giveTo(const std::string& dir, uid_t user)
{
    chown(dir.c_str(), user, user);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) lchown(e.path().c_str(), user, user);
}

// Runs `body` in a child process; what it returns comes back as text.
std::string inChild(const std::function<std::string()>& body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "FAIL no pipe";
    pid_t child = fork();
    if (child < 0) return "FAIL no fork";
    if (child == 0) {
        close(pipeEnds[0]);
        std::string text = body();
        for (size_t done = 0; done < text.size();) {
            ssize_t n = write(pipeEnds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "FAIL the child ended with status " + std::to_string(status);
    return text;
}

class FaultInjection : public testing::TestWithParam<FaultCase> {
protected:
    void TearDown() override
    {
        if (mounted) umount2(target.path().c_str(), MNT_DETACH);
    }

    // In the child: the program's state and main window on a desktop of
    // its own, both directories compared, every row selected, the batch
    // gathered; then the late fault, the limit, and the run.
    std::string runThroughTheMainWindow(const FaultCase& c)
    {
        desktop::start();
        desktop::onDialog(DLG_ABOUT, [](HWND about) { desktop::pressEnter(WinWindowFromID(about, DID_OK)); });
        initialiseState();
        createMainWindow();
        desktop::pumpPending();
        std::strcpy(appState.sourceDir, source.platform().c_str());
        std::strcpy(appState.targetDir, target.platform().c_str());
        requestCompareRun();
        if (!desktop::pumpUntil([] { return !compareRunActive(); })) return "FAIL the compare run did not end";
        desktop::pumpPending();
        for (PRECORDCORE r = cnrNextRecord(appState.hwndContainer, nullptr); r; r = cnrNextRecord(appState.hwndContainer, r))
            WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));
        appState.currentCommand = c.command;
        if (gatherBatch(appState.hwndContainer) != 3) return "FAIL the batch does not hold the three files";

        if (c.fault == Fault::SourceVanishes) unlink(source.host("b").c_str());
        if (c.fault == Fault::FileSizeLimit) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 256 * 1024;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "FAIL no file-size limit";
        }
        if (c.fault == Fault::ReadOnlyTarget || c.fault == Fault::ReadProtected) {
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
                return std::string("SKIP cannot run as an unprivileged user: ") + std::strerror(errno);
        }

        appState.moveByCopy = c.moveByCopy;
        appState.hwndProgress = 0;
        for (int i = 0; i < 3; ++i) desktop::answerNextMessageBox(MBID_YES);
        startOperationThread(appState.currentCommand);
        waitForOperation();
        std::string report = "OK " + std::to_string(appState.processedCount.load()) + "\n";
        for (const desktop::MessageBoxSeen& box : desktop::messageBoxes())
            if (box.caption == "Tandrel" && box.style == QUESTION) report += box.text + "\n";
        return report;
    }

    TempDir source, target;
    bool mounted = false;
};

TEST_P(FaultInjection, LeavesEveryOtherFileAsItWas)
{
    const FaultCase& c = GetParam();
    if (c.fault == Fault::SmallFileSystem) {
        if (mount("tmpfs", target.path().c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno)
                         << "); the file-size limit cases fill the disk instead";
        mounted = true;
    }
    const bool move = c.command == CMD_SOURCE_MOVE;
    const size_t bigSize = c.fault == Fault::SmallFileSystem ? 2 << 20 : c.fault == Fault::FileSizeLimit ? 1 << 20 : 3000;
    writeSized(source, "a", 1500, 'a');
    writeSized(source, "b", bigSize, 'b');
    writeSized(source, "c", 2500, 'c');
    if (c.fault != Fault::TargetIsDirectory) target.writeFile("b", "the old b, which must survive");
    target.writeFile("x", "a file the command never names");
    if (c.fault == Fault::TargetIsDirectory) {
        target.makeDir("b");
        target.writeFile("b/inner", "inside the directory named b");
    }
    if (c.fault == Fault::ReadOnlyTarget || c.fault == Fault::ReadProtected) {
        chmod(source.path().c_str(), 0755);
        chmod(target.path().c_str(), 0755);
        giveTo(source.path(), NOBODY);
        giveTo(target.path(), NOBODY);
    }
    if (c.fault == Fault::ReadOnlyTarget) chmod(target.path().c_str(), 0555);
    if (c.fault == Fault::ReadProtected) {
        chown(source.host("b").c_str(), 0, 0);
        chmod(source.host("b").c_str(), 0000);
    }

    const auto sourceBefore = snapshot(source.path());
    const auto targetBefore = snapshot(target.path());

    std::string report = inChild([&] { return runThroughTheMainWindow(c); });
    if (report.rfind("SKIP ", 0) == 0) GTEST_SKIP() << report.substr(5);
    ASSERT_EQ(report.rfind("OK ", 0), 0u) << report;

    // What the user asked for happened to the files that did not fail;
    // nothing else changed.
    auto sourceAfter = sourceBefore;
    auto targetAfter = targetBefore;
    if (c.fault == Fault::SourceVanishes) sourceAfter.erase("b");
    std::vector<std::string> questions;
    for (const std::string name : {"a", "b", "c"}) {
        if (c.failing.count(name)) {
            questions.push_back(std::string(move ? "Couldn't move " : "Couldn't copy ") + source.platform(name) + " to " +
                                target.platform(name) + TAIL);
            // A move checks its source first: gone since the comparison.
            if (move && c.fault == Fault::SourceVanishes)
                questions.push_back(source.platform(name) + " changed since the comparison.");
            else
                questions.push_back(c.reason);
            continue;
        }
        targetAfter[name] = sourceBefore.at(name);
        if (move) sourceAfter.erase(name);
    }
    EXPECT_EQ(snapshot(source.path()), sourceAfter);
    EXPECT_EQ(snapshot(target.path()), targetAfter);

    std::istringstream lines(report.substr(3));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(std::stoul(line), 3 - c.failing.size()) << "files done";
    std::vector<std::string> asked;
    while (std::getline(lines, line)) asked.push_back(line);
    EXPECT_EQ(asked, questions);
}

INSTANTIATE_TEST_SUITE_P(OperationWorker, FaultInjection, testing::ValuesIn(faultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Within one large file: the progress window hears of its bytes as they are
// written, a pause holds them in the middle of the file, and a Cancel then
// abandons it: no temporary file, the old target whole, nothing counted and
// nothing asked.
TEST_F(OperationWorker, PauseAndCancelActWithinTheFileInHand)
{
    const std::string big(40 << 20, 'n');
    source.writeFile("big", big);
    target.writeFile("big", "the old target");
    setBatch({"big"}, source);
    reportToStandIn();
    ULONG posts;
    DosResetEventSem(appState.hevResume, &posts);  // paused from the start
    start(CMD_COPY_TO_TARGET);
    ASSERT_TRUE(desktop::pumpUntil([] { return !bytesSeen.empty(); }));
    // Held after its first piece, part of the way into the file.
    EXPECT_GT(bytesSeen.front(), 0u);
    EXPECT_LT(bytesSeen.front(), big.size());
    EXPECT_TRUE(operationRunning());

    stopOperation();
    finish();
    EXPECT_EQ(readFile(target.host("big")), "the old target");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.path()), {}), 1) << "no temporary file";
    EXPECT_EQ(appState.processedCount, 0u);
    EXPECT_TRUE(desktop::messageBoxes().empty());
    EXPECT_EQ(bytesSeen.size(), 1u);
}

// Run to its end, the bytes of a large file climb to its size.
TEST_F(OperationWorker, TheBytesOfALargeFileAreReportedAsTheyAreWritten)
{
    source.writeFile("big", std::string(40 << 20, 'n'));
    setBatch({"big"}, source);
    reportToStandIn();
    run(CMD_COPY_TO_TARGET);
    ASSERT_GE(bytesSeen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(bytesSeen.begin(), bytesSeen.end()));
    EXPECT_EQ(bytesSeen.back(), 40u << 20);
    EXPECT_EQ(appState.processedCount, 1u);
}

// With whole trees compared, a row's name is its path below the compared
// directory. Copy and Move make the directories it needs on the other side,
// each with the permissions and the exact times its source directory had
// before the run; one already there is taken as it stands. A move leaves
// the source's directories.
TEST_F(OperationWorker, CopyAndMoveMakeTheMissingDirectoriesLikeTheirSources)
{
    struct Case {
        const char* what;
        USHORT command;
        ULONG moveByCopy;
        bool targetHasSub;
    };
    const Case cases[] = {
        {"copy", CMD_COPY_TO_TARGET, 0, false},
        {"copy into a directory that is there", CMD_COPY_TO_TARGET, 0, true},
        {"move", CMD_SOURCE_MOVE, 0, false},
        {"move by copy", CMD_SOURCE_MOVE, 1, false},
        {"move the other way", CMD_TARGET_MOVE, 0, false},
    };
    const std::vector<std::string> names = {"sub\\dir\\deep\\file.c", "sub\\dir\\two.c", "sub\\other.txt", "top.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir left, right;
        const bool fromSource = c.command != CMD_TARGET_MOVE;
        const TempDir& from = fromSource ? left : right;
        const TempDir& to = fromSource ? right : left;
        useDirectories(left, right);
        from.makeDir("sub", 0750);
        from.makeDir("sub/dir", 0705);
        from.makeDir("sub/dir/deep", 0555);
        for (const std::string& name : names) from.writeFile(onHost(name), "content of " + name);
        // Odd seconds and a fraction: a time that went through the two-second words would show.
        const std::map<std::string, timespec> stamps = {
            {"sub", {1300000001, 111111111}}, {"sub/dir", {1300000003, 222222222}}, {"sub/dir/deep", {1300000005, 3}}};
        for (const auto& [dir, stamp] : stamps) {
            const timespec times[2] = {{stamp.tv_sec - 7, 5}, stamp};
            ASSERT_EQ(utimensat(AT_FDCWD, from.host(dir).c_str(), times, 0), 0);
        }
        if (c.targetHasSub) to.makeDir("sub", 0700);
        setBatch(names, from);
        appState.moveByCopy = c.moveByCopy;
        const size_t boxesBefore = desktop::messageBoxes().size();

        run(c.command);

        EXPECT_EQ(boxTextsFrom(boxesBefore), std::vector<std::string>{});
        EXPECT_EQ(appState.processedCount, names.size());
        for (const std::string& name : names) {
            EXPECT_EQ(readFile(to.host(onHost(name))), "content of " + name) << name;
            EXPECT_EQ(exists(from.host(onHost(name))), c.command == CMD_COPY_TO_TARGET) << name;
        }
        for (const auto& [dir, stamp] : stamps) {
            SCOPED_TRACE(dir);
            EXPECT_TRUE(std::filesystem::is_directory(from.host(dir))) << "the source's directories stay";
            if (c.targetHasSub && dir == "sub") {
                EXPECT_EQ(modeOf(to.host(dir)) & 07777, 0700u) << "a directory that was there stays as it was";
                continue;
            }
            EXPECT_EQ(modeOf(to.host(dir)) & 07777, modeOf(from.host(dir)) & 07777);
            const timespec made = mtimeOf(to.host(dir));
            EXPECT_TRUE(made.tv_sec == stamp.tv_sec && made.tv_nsec == stamp.tv_nsec)
                << made.tv_sec << "." << made.tv_nsec;
        }
        chmod(from.host("sub/dir/deep").c_str(), 0755);
        chmod(to.host("sub/dir/deep").c_str(), 0755);
    }
}

// Delete removes the files of a tree's rows and leaves every directory.
TEST_F(OperationWorker, DeleteInATreeRemovesFilesOnly)
{
    source.makeDir("sub");
    source.makeDir("sub/dir");
    const std::vector<std::string> names = {"sub\\dir\\file.c", "sub\\other.txt"};
    for (const std::string& name : names) source.writeFile(onHost(name), name);
    setBatch(names, source);

    run(CMD_SOURCE_DELETE);

    EXPECT_EQ(appState.processedCount, 2u);
    EXPECT_EQ(boxTextsFrom(0), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_directory(source.host("sub/dir")));
    EXPECT_TRUE(std::filesystem::is_empty(source.host("sub/dir")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(source.host("sub")), {}), 1);
}

// A path that passes 260 characters only through its depth fails that file
// with the command's question, naming the whole path; no directory is made
// for it, and the files that fit go on.
TEST_F(OperationWorker, ATreePathPastTheLongestFailsWhole)
{
    const size_t room = 260 - source.platform().size() - 1;
    std::string deep;
    while (deep.size() + 12 <= room) deep += std::string(10, 'd') + "\\";
    ASSERT_GE(target.platform().size(), source.platform().size());
    const std::string fitting = deep + std::string(room - deep.size(), 'f');
    const std::string tooLong = fitting + "x";
    std::filesystem::create_directories(source.host(onHost(deep)));
    source.writeFile(onHost(tooLong), "too deep");
    source.writeFile(onHost(fitting), "just fits");
    setBatch({tooLong, fitting}, source);
    desktop::answerNextMessageBox(MBID_YES);

    run(CMD_COPY_TO_TARGET);

    EXPECT_EQ(boxTextsFrom(0), std::vector<std::string>{"Couldn't copy " + source.platform(tooLong) + " to " +
                                                        target.platform(tooLong) + TAIL +
                                                        "\nThe path would pass 260 characters"});
    EXPECT_EQ(appState.processedCount, 1u);
    EXPECT_EQ(readFile(target.host(onHost(fitting))), "just fits");
    EXPECT_FALSE(exists(target.host(onHost(tooLong))));
}

// A file or a link in the place of one of the path's directories on the
// other side fails that file with the command's question and stays as it
// is: nothing is replaced, and nothing is written where a link points.
TEST_F(OperationWorker, AFileOrALinkInTheWayOfADirectoryFailsTheFile)
{
    enum class InTheWay { File, LinkToADirectory, DeeperFile };
    struct Case {
        const char* what;
        InTheWay inTheWay;
        USHORT command;
        const char* verb;
    };
    const Case cases[] = {
        {"a file, copy", InTheWay::File, CMD_COPY_TO_TARGET, "copy"},
        {"a file, move", InTheWay::File, CMD_SOURCE_MOVE, "move"},
        {"a link, copy", InTheWay::LinkToADirectory, CMD_COPY_TO_TARGET, "copy"},
        {"a link, move", InTheWay::LinkToADirectory, CMD_SOURCE_MOVE, "move"},
        {"a file further down, copy", InTheWay::DeeperFile, CMD_COPY_TO_TARGET, "copy"},
    };
    const std::string name = "sub\\dir\\file.c";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir from, to, elsewhere;
        useDirectories(from, to);
        from.makeDir("sub");
        from.makeDir("sub/dir");
        from.writeFile("sub/dir/file.c", "moving");
        from.writeFile("after.txt", "after");
        elsewhere.makeDir("dir");
        if (c.inTheWay == InTheWay::File) to.writeFile("sub", "a file named sub");
        if (c.inTheWay == InTheWay::LinkToADirectory) {
            ASSERT_EQ(symlink(elsewhere.path().c_str(), to.host("sub").c_str()), 0);
        }
        if (c.inTheWay == InTheWay::DeeperFile) {
            to.makeDir("sub");
            to.writeFile("sub/dir", "a file named dir");
        }
        const std::string inTheWay = c.inTheWay == InTheWay::DeeperFile ? "sub/dir" : "sub";
        const struct stat before = lstatOf(to.host(inTheWay));
        setBatch({name, "after.txt"}, from);
        desktop::answerNextMessageBox(MBID_YES);
        const size_t boxesBefore = desktop::messageBoxes().size();

        run(c.command);

        EXPECT_EQ(boxTextsFrom(boxesBefore),
                  std::vector<std::string>{"Couldn't " + std::string(c.verb) + " " + from.platform(name) + " to " +
                                           to.platform(name) + TAIL + "\nFile exists"});
        EXPECT_EQ(appState.processedCount, 1u) << "the next file goes on";
        EXPECT_EQ(readFile(to.host("after.txt")), "after");
        EXPECT_EQ(readFile(from.host("sub/dir/file.c")), "moving");
        const struct stat after = lstatOf(to.host(inTheWay));
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.host("dir"))) << "nothing went through the link";
    }
}

// A directory made in the run that is gone by its end cannot be given its
// source's permissions and times: that is told once, after the files.
TEST_F(OperationWorker, ADirectoryMadeAndGoneByTheEndIsTold)
{
    source.makeDir("sub");
    source.writeFile("sub/a.txt", "a");
    source.writeFile("top.txt", "top");
    setBatch({"sub\\a.txt", "top.txt"}, source);
    reportToStandIn();
    ULONG posts;
    DosResetEventSem(appState.hevResume, &posts);

    start(CMD_COPY_TO_TARGET);
    ASSERT_TRUE(desktop::pumpUntil([] { return seen.size() >= 2; }));
    ASSERT_EQ(readFile(target.host("sub/a.txt")), "a");
    std::filesystem::remove_all(target.host("sub"));
    DosPostEventSem(appState.hevResume);
    finish();

    EXPECT_EQ(appState.processedCount, 2u);
    EXPECT_EQ(readFile(target.host("top.txt")), "top");
    const std::vector<desktop::MessageBoxSeen> boxes = desktop::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Couldn't give " + target.platform("sub") +
                                 " the permissions and times of the directory it was made from.");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
}

// ---------------------------------------------------------------------------
// The Trash. While the setting is on, what Delete takes and what Copy and
// Move replace goes to the Trash of the file's own file system: the home
// Trash for the home's, the one at the top of any other (here a tmpfs).

// Points the home Trash into a directory of its own for one case.
class PrivateTrash {
public:
    PrivateTrash()
    {
        const char* before = std::getenv("XDG_DATA_HOME");
        saved_ = before ? before : "";
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    }
    ~PrivateTrash() { setenv("XDG_DATA_HOME", saved_.c_str(), 1); }
    std::string trash() const { return data.host("Trash"); }

    TempDir data;

private:
    std::string saved_;
};

// A directory the command sees, by its host and its platform path.
struct Side {
    std::string host, platform;
    std::string hostFile(const std::string& name) const { return host + "/" + name; }
};

// A blank, a '%' and bytes that are no UTF-8: the info file keeps them all.
const std::string TRASHED_NAME = "old report 100% \xE9t\xE9.txt";

std::vector<std::string> infoNames(const std::vector<std::string>& names)
{
    std::vector<std::string> info;
    for (const std::string& name : names) info.push_back(name + ".trashinfo");
    return info;
}

class TrashCommands : public OperationWorker {
protected:
    void SetUp() override
    {
        OperationWorker::SetUp();
        appState.keepInTrash = 1;
    }

    // The source file "new" and, when asked, the target file "old".
    static void lay(const Side& from, const Side& to, bool target)
    {
        writeTo(from.hostFile(TRASHED_NAME), "new");
        if (target) writeTo(to.hostFile(TRASHED_NAME), "old");
    }

    static void writeTo(const std::string& host, const std::string& content)
    {
        FILE* file = std::fopen(host.c_str(), "wb");
        ASSERT_TRUE(file) << host;
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }

    void useSides(const Side& from, const Side& to)
    {
        setText(appState.sourceDir, from.platform);
        setText(appState.targetDir, to.platform);
        setBatchOf(from);
    }

    static void setBatchOf(const Side& side)
    {
        TempDir none;
        setBatch({TRASHED_NAME}, none);
        struct stat st;
        if (stat(side.hostFile(TRASHED_NAME).c_str(), &st) == 0) {
            appState.batch.next->fileSize = static_cast<ULONGLONG>(st.st_size);
            appState.batch.fileSize = appState.batch.next->fileSize;
        }
    }

    // What a file on one side holds; empty when it is not there.
    static std::string contentOf(const Side& side)
    {
        return exists(side.hostFile(TRASHED_NAME)) ? readFile(side.hostFile(TRASHED_NAME)) : "<none>";
    }
};

TEST_F(TrashCommands, WhatACommandTakesGoesToTheTrashOfItsFileSystem)
{
    enum Fs { HOME, OTHER };
    enum Drive { C, D };  // the target directory named through C: or through drive D:
    struct Case {
        const char* what;
        USHORT command;
        ULONG moveByCopy, keep;
        Fs targetFs;
        Drive targetDrive;
        bool targetBefore;
        std::string sourceAfter, targetAfter;
        const char* trashed;  // the content kept in the Trash of the target's file system; none when null
        bool fromSource;      // the kept file was the source file
        ULONG processed;
    };
    const Case cases[] = {
        {"delete", CMD_SOURCE_DELETE, 0, 1, HOME, C, true, "<none>", "old", "new", true, 1},
        {"delete on another file system", CMD_TARGET_DELETE, 0, 1, OTHER, C, true, "new", "<none>", "old", false, 1},
        {"delete for good", CMD_SOURCE_DELETE, 0, 0, HOME, C, true, "<none>", "old", nullptr, false, 1},
        {"copy replaces", CMD_COPY_TO_TARGET, 0, 1, HOME, C, true, "new", "new", "old", false, 1},
        {"copy replaces on another file system", CMD_COPY_TO_TARGET, 0, 1, OTHER, C, true, "new", "new", "old", false, 1},
        {"copy to a new name", CMD_COPY_TO_TARGET, 0, 1, OTHER, C, false, "new", "new", nullptr, false, 1},
        {"copy replaces for good", CMD_COPY_TO_TARGET, 0, 0, HOME, C, true, "new", "new", nullptr, false, 1},
        {"move by copy replaces on one file system", CMD_SOURCE_MOVE, 1, 1, HOME, D, true, "<none>", "new", "old",
         false, 1},
        // The move between drives is refused as another device: copied, then deleted.
        {"move replaces between drives on two file systems", CMD_SOURCE_MOVE, 0, 1, OTHER, D, true, "<none>", "new",
         "old", false, 1},
        {"move by copy replaces for good", CMD_SOURCE_MOVE, 1, 0, OTHER, D, true, "<none>", "new", nullptr, false, 1},
        {"move renames on one file system", CMD_SOURCE_MOVE, 0, 1, HOME, C, false, "<none>", "new", nullptr, false, 1},
        {"move copies across file systems on one drive", CMD_SOURCE_MOVE, 0, 1, OTHER, C, false, "<none>", "new",
         nullptr, false, 1},
        {"move onto a file on one drive fails", CMD_SOURCE_MOVE, 0, 1, HOME, C, true, "new", "old", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateTrash home;
        TempDir homeSide, homeOther;
        ScratchMount other("tmpfs");
        if (!other.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        mkdir(other.host("tgt").c_str(), 0755);
        const Side from{homeSide.path(), homeSide.platform()};
        const std::string targetHost = c.targetFs == HOME ? homeOther.path() : other.host("tgt");
        ASSERT_EQ(platformMapDrive('D', targetHost.c_str()), NO_ERROR);
        const Side to{targetHost, c.targetDrive == D ? std::string("D:\\") : platformPathOf(targetHost)};
        lay(from, to, c.targetBefore);
        useSides(from, to);
        if (c.command == CMD_TARGET_DELETE) setBatchOf(to);
        appState.moveByCopy = c.moveByCopy;
        appState.keepInTrash = c.keep;
        size_t boxesBefore = desktop::messageBoxes().size();

        run(c.command);

        EXPECT_EQ(contentOf(from), c.sourceAfter);
        EXPECT_EQ(contentOf(to), c.targetAfter);
        EXPECT_EQ(appState.processedCount, c.processed);
        EXPECT_EQ(boxTextsFrom(boxesBefore).size(), c.processed == 1 ? 0u : 1u);
        // The kept file in the Trash of its own file system, with where it was;
        // nothing in the other Trash, nothing left beside the files.
        const std::string otherTrash = other.host(".Trash-0");
        const std::string keptIn = c.targetFs == HOME || c.fromSource ? home.trash() : otherTrash;
        for (const std::string& trash : {home.trash(), otherTrash}) {
            SCOPED_TRACE(trash);
            const bool holds = c.trashed && trash == keptIn;
            const std::vector<std::string> names = holds ? std::vector<std::string>{TRASHED_NAME}
                                                         : std::vector<std::string>{};
            EXPECT_EQ(entriesOf(trash + "/files"), names);
            EXPECT_EQ(entriesOf(trash + "/info"), infoNames(names));
            if (!holds) continue;
            EXPECT_EQ(readFile(trash + "/files/" + TRASHED_NAME), c.trashed);
            const std::string path = decode(infoFields(trash + "/info/" + TRASHED_NAME + ".trashinfo")["Path"]);
            if (trash == otherTrash)
                EXPECT_EQ(path, "tgt/" + TRASHED_NAME) << "relative to the top of its file system";
            else
                EXPECT_EQ(path, (c.fromSource ? from : to).hostFile(TRASHED_NAME));
        }
        for (const Side& side : {from, to})
            EXPECT_EQ(entriesOf(side.host).size(), exists(side.hostFile(TRASHED_NAME)) ? 1u : 0u) << side.host;
        if (c.keep == 0) {
            EXPECT_FALSE(exists(home.trash()));
            EXPECT_FALSE(exists(otherTrash));
        }
        platformResetDrives();
    }
}

// Makes every further file on the tmpfs at `top` fail for want of inodes,
// but `spare` of them; true when it could.
bool useUpInodes(const std::string& top, int spare)
{
    const std::string fill = top + "/fill";
    if (mount(nullptr, top.c_str(), nullptr, MS_REMOUNT, "nr_inodes=64") != 0 || mkdir(fill.c_str(), 0755) != 0)
        return false;
    int made = 0;
    for (;; ++made) {
        int fd = open((fill + "/" + std::to_string(made)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if (errno != ENOSPC) return false;
            break;
        }
        close(fd);
    }
    for (int i = 1; i <= spare; ++i)
        if (unlink((fill + "/" + std::to_string(made - i)).c_str()) != 0) return false;
    return true;
}

// A file whose Trash cannot take it is neither deleted nor replaced: it
// stays whole where it was, the question comes, and nothing is left
// beside it or in the Trash.
TEST_F(TrashCommands, AFileTheTrashCannotTakeStaysWholeAndTheQuestionComes)
{
    enum class Unfit { NoTrash, TrashReadOnly, DiskFull };
    struct Fault {
        const char* what;
        Unfit unfit;
        bool targetOnOther;  // the target directory on the tmpfs, else on the home's file system
        const char* reason;  // the question's last line; $TRASH the Trash directory
    };
    const Fault faults[] = {
        {"no Trash may be used on its file system", Unfit::NoTrash, true,
         "The Trash $TRASH cannot be used: it is not a directory. To delete or replace it for good, clear \"Keep "
         "deleted and replaced files in the Trash\" under Configure"},
        {"the home Trash cannot be written", Unfit::TrashReadOnly, false, "Read-only file system"},
        {"its file system is full", Unfit::DiskFull, true, "No space left on device"},
    };
    struct Command {
        USHORT command;
        ULONG moveByCopy;
        const char* question;  // $S the source file, $T the target file
    };
    const Command commands[] = {
        {CMD_TARGET_DELETE, 0, "Couldn't delete $T"},
        {CMD_COPY_TO_TARGET, 0, "Couldn't copy $S to $T"},
        {CMD_SOURCE_MOVE, 1, "Couldn't move $S to $T"},
    };
    for (const Fault& f : faults) {
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(f.what) + ", command " + std::to_string(c.command));
            PrivateTrash home;
            TempDir homeSide, homeOther;
            ScratchMount other("tmpfs");
            if (!other.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
            mkdir(other.host("tgt").c_str(), 0755);
            const Side from{homeSide.path(), homeSide.platform()};
            const std::string targetHost = f.targetOnOther ? other.host("tgt") : homeOther.path();
            const Side to{targetHost, platformPathOf(targetHost)};
            lay(from, to, true);
            useSides(from, to);
            if (c.command == CMD_TARGET_DELETE) setBatchOf(to);
            appState.moveByCopy = c.moveByCopy;

            const std::string trash = f.targetOnOther ? other.host(".Trash-0") : home.trash();
            std::string readOnly;  // a read-only file system on the Trash's info/, private as a Trash's parts are
            if (f.unfit == Unfit::NoTrash) {
                writeTo(trash, "a file where the Trash would be");
            } else {
                for (const std::string& dir : {trash, trash + "/files", trash + "/info"}) mkdir(dir.c_str(), 0700);
            }
            if (f.unfit == Unfit::TrashReadOnly) {
                if (mount("none", (trash + "/info").c_str(), "tmpfs", MS_RDONLY, "mode=0700") != 0)
                    GTEST_SKIP() << "cannot mount a read-only tmpfs here";
                readOnly = trash + "/info";
            }
            // A copy takes one inode for itself before it keeps the old file.
            if (f.unfit == Unfit::DiskFull) {
                ASSERT_TRUE(useUpInodes(other.path(), c.command == CMD_TARGET_DELETE ? 0 : 1));
            }
            size_t boxesBefore = desktop::messageBoxes().size();

            run(c.command);

            if (!readOnly.empty()) umount2(readOnly.c_str(), MNT_DETACH);
            EXPECT_EQ(contentOf(from), "new");
            EXPECT_EQ(contentOf(to), "old");
            EXPECT_EQ(appState.processedCount, 0u);
            const std::string question = replaced(replaced(c.question, "$S", from.platform + "\\" + TRASHED_NAME), "$T",
                                                  to.platform + "\\" + TRASHED_NAME) + TAIL;
            const std::string reason = replaced(f.reason, "$TRASH", platformPathOf(trash));
            EXPECT_EQ(boxTextsFrom(boxesBefore), std::vector<std::string>{question + "\n" + reason});
            EXPECT_EQ(entriesOf(from.host), std::vector<std::string>{TRASHED_NAME});
            EXPECT_EQ(entriesOf(to.host), std::vector<std::string>{TRASHED_NAME}) << "no copy left beside it";
            EXPECT_TRUE(entriesOf(trash + "/files").empty());
            EXPECT_TRUE(entriesOf(trash + "/info").empty());
        }
    }
}

// Two files of one name, and a third, taken one after the other: each is
// kept under a name of its own, with where it was.
TEST_F(TrashCommands, FilesOfOneNameAreKeptSideBySide)
{
    PrivateTrash home;
    const Side from{source.path(), source.platform()}, to{target.path(), target.platform()};
    lay(from, to, true);
    useSides(from, to);
    run(CMD_COPY_TO_TARGET);  // keeps the old target
    setBatchOf(to);
    run(CMD_TARGET_DELETE);   // keeps its copy
    setBatchOf(from);
    run(CMD_SOURCE_DELETE);   // keeps the source
    EXPECT_TRUE(entriesOf(from.host).empty());
    EXPECT_TRUE(entriesOf(to.host).empty());
    struct Kept {
        std::string name, content, path;
    };
    const Kept kept[] = {{TRASHED_NAME, "old", to.hostFile(TRASHED_NAME)},
                         {TRASHED_NAME + ".2", "new", to.hostFile(TRASHED_NAME)},
                         {TRASHED_NAME + ".3", "new", from.hostFile(TRASHED_NAME)}};
    EXPECT_EQ(entriesOf(home.trash() + "/files").size(), 3u);
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(readFile(home.trash() + "/files/" + k.name), k.content);
        EXPECT_EQ(decode(infoFields(home.trash() + "/info/" + k.name + ".trashinfo")["Path"]), k.path);
    }
}

}  // namespace
