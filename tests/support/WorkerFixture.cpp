#include "WorkerFixture.h"

#include "operations/OperationWorker.h"
#include "platform/PlatformDrives.h"
#include "state/TandrelRes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

const std::string TAIL = ". Continue with remaining files ?";

void PrintTo(const Seen& s, std::ostream* out)
{
    *out << "{" << s.msg << ", " << (s.name ? s.name : "0") << ", " << s.size << "}";
}

std::vector<Seen> seen;
std::vector<ULONGLONG> bytesSeen;

namespace {

MRESULT progressStandInProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_PROGRESS_BYTES) bytesSeen.push_back(static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(mp2)));
    if (msg == UM_PROGRESS_FILE || msg == UM_PROGRESS_DONE)
        seen.push_back(
            {msg, static_cast<const char*>(mp1), static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(mp2))});
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Whether the box is the one that names the skipped files at a run's end.
bool isSkippedList(const desktop::MessageBoxSeen& box)
{
    const std::string head = box.text.substr(0, box.text.find('\n'));
    return box.style == WARNING && (head.ends_with(" and were skipped:") || head.ends_with(" and was skipped:"));
}

}  // namespace

// Frees the batch the way the next gathering would.
void freeBatch()
{
    for (FileEntry* entry = appState.batch.next; entry;) {
        FileEntry* next = entry->next;
        delete entry->partner;  // a gathered batch's; a laid-out one has none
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

void OperationWorker::SetUp()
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

void OperationWorker::TearDown()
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

void OperationWorker::useDirectories(const TempDir& from, const TempDir& to)
{
    setText(appState.sourceDir, from.platform());
    setText(appState.targetDir, to.platform());
}

void OperationWorker::reportToStandIn()
{
    if (!standIn)
        standIn = WinCreateWindow(HWND_OBJECT, "ProgressStandIn", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(standIn, 0u);
    appState.hwndProgress = standIn;
    DosPostEventSem(appState.hevResume);
}

void OperationWorker::start(USHORT command)
{
    appState.currentCommand = command;
    startOperationThread(appState.currentCommand);
}

void OperationWorker::finish()
{
    waitForOperation();
    EXPECT_FALSE(operationRunning());
    EXPECT_EQ(appState.operationActive, 0u);
    EXPECT_EQ(appState.ptrCurrent.load(), appState.ptrArrow);
    desktop::pumpPending();  // the posted reports
}

void OperationWorker::run(USHORT command)
{
    start(command);
    finish();
}
