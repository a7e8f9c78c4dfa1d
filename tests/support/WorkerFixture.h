// The operation worker's tests: the main window started, a batch laid out
// as the main window gathers it, a stand-in progress window that records
// what the worker posts to it, and the questions and boxes the run showed.
#pragma once

#include "MainWindowFixture.h"
#include "ProgramsOnPath.h"
#include "TempDir.h"

#include "state/AppState.h"

#include <ostream>
#include <string>
#include <vector>

// The end of every failure question.
extern const std::string TAIL;
constexpr ULONG QUESTION = MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE | MB_SAMEFORREMAINING;
constexpr ULONG WARNING = MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE;

// A message the worker posted to the stand-in progress window.
struct Seen {
    ULONG msg;
    const char* name;  // mp1: a name in the batch, or none
    ULONGLONG size;    // mp2
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* out);

// What the stand-in progress window was told, written on the window thread;
// each test clears them (OperationWorker::SetUp does).
extern std::vector<Seen> seen;
// The bytes of the file in hand, as the worker reported them within it.
extern std::vector<ULONGLONG> bytesSeen;

// Frees the batch the way the next gathering would.
void freeBatch();
// A row's name below the compared directory (sub\dir\file.c) as a host path below it.
std::string onHost(std::string name);
// A batch as the main window gathers it: the names in order, each with the
// size its file has now in `side` (0 when there is none). The batch is the
// test's until freeBatch.
void setBatch(const std::vector<std::string>& names, const TempDir& side);
const FileEntry* entryAt(int index);
// What the worker posts for the first `handled` entries of the batch, then its end.
std::vector<Seen> expectedMessages(int handled);
void setText(PSZ buffer, const std::string& text);

// The failure questions among the boxes from `first` on; the box that names
// the skipped files at the end is left to skippedListsFrom.
std::vector<std::string> boxTextsFrom(size_t first);
std::vector<std::string> skippedListsFrom(size_t first);
// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to);

class OperationWorker : public MainWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void useDirectories(const TempDir& from, const TempDir& to);
    // Reports go to a window that records them; the run is not held.
    void reportToStandIn();

    static void start(USHORT command);
    // Waits for the worker's end and takes in what it posted.
    static void finish();
    static void run(USHORT command);

    TempDir source, target;
    HWND standIn = 0;
    // No program of this machine stands in for a default setting.
    ProgramsOnPath noPrograms{{}};
};
