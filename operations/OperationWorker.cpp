#include "OperationWorker.h"

#include "FailedFiles.h"
#include "FailureWords.h"
#include "FileCommands.h"
#include "ProgramChoice.h"
#include "state/AppState.h"
#include "state/MessageHelpers.h"
#include "state/TandrelRes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t PATH_SIZE = 261;  // 260 characters and the terminator
constexpr size_t LONGEST_PATH = PATH_SIZE - 1;
constexpr size_t MESSAGE_SIZE = 860;
// The setting's own arguments (260 characters at most) and two quoted paths.
constexpr size_t ARGUMENTS_SIZE = 1024;
constexpr PCSZ CAPTION = "Tandrel";

static_assert(sizeof(MPARAM) >= sizeof(ULONGLONG), "a size travels whole in a message parameter");

// From the start of a worker to its last act; read by the window thread.
std::atomic<bool> running{false};

// One working path: the directory of a side, then the name of the file in hand.
struct WorkPath {
    char* text;      // PATH_SIZE bytes
    PCSZ directory;  // as the state holds it
    size_t end;      // where each name is written
    bool fits;       // the current name fitted behind the directory
};

// A root (three characters or fewer, C:\) ends in its separator already;
// any other directory gets one. A directory that leaves no room for a
// separator and a name makes every file of the run a failure.
void startPath(WorkPath& path, PCSZ directory)
{
    path.directory = directory ? directory : "";
    size_t length = strnlen(path.directory, LONGEST_PATH);
    std::memcpy(path.text, path.directory, length);
    path.text[length] = '\0';
    if (length >= 4) {
        if (length < LONGEST_PATH) path.text[length] = '\\';
        length += 1;
    }
    path.end = length;
    path.fits = false;
}

// Writes the name behind the directory when the whole path fits; a path
// that would be longer than 260 characters is never cut.
void placeName(WorkPath& path, PCSZ name)
{
    size_t length = std::strlen(name);
    path.fits = path.end + length <= LONGEST_PATH;
    if (path.fits) std::memcpy(path.text + path.end, name, length + 1);
}

// The path as the user reads it in a failure text, also when it did not fit.
std::string shownPath(const WorkPath& path, PCSZ name)
{
    if (path.fits) return path.text;
    std::string shown = path.directory;
    if (path.end > shown.size()) shown += '\\';
    return shown + name;
}

void postProgress(ULONG msg, PCSZ name, ULONGLONG size)
{
    HWND progress = appState.hwndProgress;
    if (progress != 0)
        WinPostMsg(progress, msg, MPFROMP(name), reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(size)));
}

// Whether both paths name one and the same file (or link, where links are
// rows): a copy onto itself changes nothing and succeeds, so the delete
// after it would leave no file at all. Whatever keeps either from being
// known, the original stays.
bool sameFile(PCSZ first, PCSZ second)
{
    ULONGLONG firstVolume, firstFile, secondVolume, secondFile;
    if (DosQueryPathIdentity(first, &firstVolume, &firstFile) != NO_ERROR ||
        DosQueryPathIdentity(second, &secondVolume, &secondFile) != NO_ERROR)
        return true;
    return firstVolume == secondVolume && firstFile == secondFile;
}

// Within the file in hand: the slider follows its bytes, a pause holds them,
// and a Cancel (or the end of the program) abandons the copy, which leaves
// no temporary file and the target as it was. A file whose bytes are all
// written is finished whole, as every small file is: the pause and the
// Cancel then take effect after it. Called by the platform's copy on the
// worker's thread after each piece; `context` points at the size of the
// file in hand.
BOOL watchCopy(ULONGLONG bytesDone, PVOID context)
{
    const ULONGLONG size = *static_cast<const ULONGLONG*>(context);
    HWND progress = appState.hwndProgress;
    if (progress != 0)
        WinPostMsg(progress, UM_PROGRESS_BYTES, nullptr,
                   reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(bytesDone)));
    if (bytesDone >= size) return TRUE;
    if (progress != 0) DosWaitEventSem(appState.hevResume, SEM_INDEFINITE_WAIT);
    return appState.operationActive != 0;
}

// The reason for the file in hand's failure where the worker itself found
// it (the system's words come from failureWords otherwise). Written
// and read on the worker's thread only; emptied before each file.
std::string ownReason;

// Whether the run changed a directory, even by a step of a file that then
// failed (a move whose copy was made but whose original stayed).
std::atomic<bool> filesChanged{false};

// A copy replaces an existing file; with the setting on, only once the old
// file is kept in the Trash.
ULONG copyOptions() { return DCPY_EXISTING | (appState.keepInTrash != 0 ? DCPY_KEEPREPLACED : 0); }

// The original of a move goes for good once its copy is made: the file
// lives on under its new name, so nothing of it needs the Trash.
APIRET copyThenDelete(PCSZ first, PCSZ second)
{
    APIRET rc = DosCopy(first, second, copyOptions());
    if (rc != NO_ERROR) return rc;
    filesChanged = true;
    if (sameFile(first, second)) {
        ownReason = "The two paths name one and the same file";
        return ERROR_ACCESS_DENIED;
    }
    // The copy is on the disk before its original goes: a power failure in
    // between leaves both, never neither.
    rc = DosResetBuffer(RESET_ALL_BUFFERS);
    if (rc != NO_ERROR) return rc;
    return DosDelete(first);
}

APIRET moveFile(PCSZ first, PCSZ second)
{
    if (appState.moveByCopy != 0) return copyThenDelete(first, second);
    APIRET rc = DosMove(first, second);
    if (rc == ERROR_NOT_SAME_DEVICE) rc = copyThenDelete(first, second);
    return rc;
}

APIRET protectFile(PCSZ first)
{
    HFILE file;
    ULONG action;
    APIRET rc = DosOpen(first, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, nullptr);
    if (rc != NO_ERROR) return rc;
    FILESTATUS3 status;
    rc = DosQueryFileInfo(file, FIL_STANDARD, &status, sizeof status);
    if (rc == NO_ERROR) {
        status.attrFile |= FILE_READONLY;
        rc = DosSetFileInfo(file, FIL_STANDARD, &status, sizeof status);
    }
    DosClose(file);
    return rc;
}

APIRET unprotectFile(PCSZ first)
{
    FILESTATUS3 status;
    APIRET rc = DosQueryPathInfo(first, FIL_STANDARD, &status, sizeof status);
    if (rc != NO_ERROR) return rc;
    status.attrFile &= ~FILE_READONLY;
    return DosSetPathInfo(first, FIL_STANDARD, &status, sizeof status, 0);
}

APIRET startProgram(STARTDATA& start, const ProgramChoice& choice, PCSZ first, PCSZ second, char* arguments)
{
    // Each path in quotes reaches the program as one argument, blanks and
    // all; a path that holds a quote itself cannot, and is not started.
    if (std::strchr(first, '"') || std::strchr(second, '"')) {
        ownReason = "A path holds a double quote, which can't be passed to the program";
        return ERROR_INVALID_PARAMETER;
    }
    const ProgramSetting program = splitSetting(choice.setting.c_str());
    const int length =
        choice.firstOnly
            ? std::snprintf(arguments, ARGUMENTS_SIZE, "%s%s\"%s\"", program.arguments,
                            *program.arguments ? " " : "", first)
            : std::snprintf(arguments, ARGUMENTS_SIZE, "%s%s\"%s\" \"%s\"", program.arguments,
                            *program.arguments ? " " : "", first, second);
    if (length < 0 || static_cast<size_t>(length) >= ARGUMENTS_SIZE) {  // never cut
        ownReason = "The program's arguments would pass " + std::to_string(ARGUMENTS_SIZE - 1) + " characters";
        return ERROR_FILENAME_EXCED_RANGE;
    }
    start.PgmName = const_cast<PSZ>(program.program.c_str());
    start.PgmInputs = reinterpret_cast<PBYTE>(arguments);
    ULONG session;
    PID process;
    APIRET rc = DosStartSession(&start, &session, &process);
    if (rc == ERROR_FILE_NOT_FOUND) ownReason = "Program not found: " + program.program;
    return rc;
}

// Whether the file at `path` is still as its row showed it: the same size
// and last-write time, or still absent where the row showed no file.
bool stillAsShown(PCSZ path, bool shown, ULONGLONG size, LONGLONG lastWriteSeconds)
{
    FILESTATUS3L status;
    APIRET rc = DosQueryPathInfo(path, FIL_STANDARDL, &status, sizeof status);
    // Not to be reached at all: the command itself fails with that reason.
    if (rc == ERROR_LINK_ON_PATH) return true;
    // The view never shows directories and special files: one in the way is
    // not a change, and the command itself refuses to replace it.
    if (!shown)
        return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND ||
               (rc == NO_ERROR && (status.attrFile & (FILE_DIRECTORY | FILE_SYSTEM)) != 0);
    return rc == NO_ERROR && (status.attrFile & FILE_DIRECTORY) == 0 &&
           static_cast<ULONGLONG>(status.cbFile) == size && status.lastWriteSeconds == lastWriteSeconds;
}

// The file of the two that changed since the view showed it, among those
// the command would replace, delete, move or protect; none when both are
// as shown (or the batch did not come from the view).
PCSZ changedSinceShown(Action action, const FileEntry& entry, PCSZ first, PCSZ second)
{
    const ShownPartner* partner = entry.partner;
    if (!partner) return nullptr;
    const bool touchesFirst = action == Action::Move || action == Action::Delete || action == Action::Protect;
    const bool replacesSecond = action == Action::Copy || action == Action::Move;
    if (touchesFirst && !stillAsShown(first, true, entry.fileSize, entry.lastWriteSeconds)) return first;
    if (replacesSecond && !stillAsShown(second, partner->present, partner->size, partner->lastWriteSeconds))
        return second;
    return nullptr;
}

// A copy between two files that hold the same bytes, both still as the view
// showed them: the target takes the source's time, and keeps its bytes.
bool onlyTheTimeDiffers(Action action, const FileEntry& entry, PCSZ first)
{
    return action == Action::Copy && entry.partner && entry.partner->present && entry.partner->sameBytes &&
           stillAsShown(first, true, entry.fileSize, entry.lastWriteSeconds);
}

APIRET giveTime(PCSZ first, PCSZ second)
{
    FILESTATUS3L from{}, to{};
    APIRET rc = DosQueryPathInfo(first, FIL_STANDARDL, &from, sizeof from);
    if (rc == NO_ERROR) rc = DosQueryPathInfo(second, FIL_STANDARDL, &to, sizeof to);
    if (rc != NO_ERROR) return rc;
    to.lastWriteSeconds = from.lastWriteSeconds;
    return DosSetPathInfo(second, FIL_STANDARDL, &to, sizeof to, 0);
}

// A directory that a Copy or Move made on the other side in this run, and
// what it is given once the run's files are in.
struct MadeDirectory {
    std::string path;
    DIRSTAMP stamp;
};

// For a name below the compared directory (sub\dir\file.c): the directories
// of the file's path on the other side, top down. One that is missing is made
// like its namesake on the command's side; one that is there must be a
// directory, never a file or a link, which stays as it is and fails the file.
APIRET makeTargetDirectories(const WorkPath& first, const WorkPath& second, std::vector<MadeDirectory>& made)
{
    if (!std::strchr(second.text + second.end, '\\')) return NO_ERROR;
    const std::string from = first.text, to = second.text;
    for (size_t inFrom = first.end, inTo = second.end;;) {
        const size_t fromEnd = from.find('\\', inFrom), toEnd = to.find('\\', inTo);
        if (fromEnd == std::string::npos || toEnd == std::string::npos) return NO_ERROR;
        MadeDirectory directory{to.substr(0, toEnd), {}};
        BOOL created = FALSE;
        APIRET rc = DosCreateDir(directory.path.c_str(), from.substr(0, fromEnd).c_str(), &directory.stamp, &created);
        if (rc != NO_ERROR) return rc;
        if (created) made.push_back(std::move(directory));
        inFrom = fromEnd + 1;
        inTo = toEnd + 1;
    }
}

// Each directory made in the run gets its model's rights and times now that
// its files are in (writing a file into a directory changes its times), the
// deepest first: a parent its owner may not enter would hide the rest. A
// failure is told once; the files are in place either way.
void finishTargetDirectories(std::vector<MadeDirectory> made, char* message)
{
    PCSZ failed = nullptr;
    for (auto directory = made.rbegin(); directory != made.rend(); ++directory)
        if (DosFinishDir(directory->path.c_str(), &directory->stamp) != NO_ERROR && !failed)
            failed = directory->path.c_str();
    if (!failed || !message) return;
    std::snprintf(message, MESSAGE_SIZE,
                  "Couldn't give %s the permissions and times of the directory it was made from.", failed);
    showWarning(HWND_DESKTOP, CAPTION, message);
}

APIRET act(Action action, PCSZ first, PCSZ second, STARTDATA& start, char* arguments)
{
    switch (action) {
    case Action::Compare:
        return startProgram(start, compareProgramToUse(appState.compareProgram), first, second, arguments);
    case Action::Copy:
        return DosCopy(first, second, copyOptions());
    case Action::Move:
        return moveFile(first, second);
    case Action::Edit:
        return startProgram(start, editorProgramToUse(appState.editorProgram), first, second, arguments);
    case Action::Open: {
        HOBJECT object = WinQueryObject(first);
        if (object == 0) return ERROR_FILE_NOT_FOUND;
        if (WinSetObjectData(object, "OPEN=DEFAULT")) return NO_ERROR;
        ownReason = "The desktop's opener could not be started";
        return ERROR_GEN_FAILURE;
    }
    case Action::Delete:
        return appState.keepInTrash != 0 ? DosTrash(first) : DosDelete(first);
    case Action::Protect:
        return protectFile(first);
    case Action::Unprotect:
        return unprotectFile(first);
    }
    return NO_ERROR;
}

// The command's failure question for the file in hand, its {first},
// {second} and {program} filled in.
std::string failureQuestion(const FileCommand& command, PCSZ first, PCSZ second)
{
    // The program it tried: the stored one, or what stood in for it.
    std::string program;
    if (command.action == Action::Compare) program = compareProgramToUse(appState.compareProgram).setting;
    if (command.action == Action::Edit) program = editorProgramToUse(appState.editorProgram).setting;
    const std::pair<PCSZ, PCSZ> fields[] = {
        {"{first}", first},
        {"{second}", second},
        {"{program}", program.c_str()},
    };
    // Read from the text once: a path that holds "{second}" stays as it is.
    std::string question;
    for (PCSZ p = command.failure; *p;) {
        const auto filled = std::find_if(std::begin(fields), std::end(fields), [p](const auto& field) {
            return std::strncmp(p, field.first, std::strlen(field.first)) == 0;
        });
        if (filled == std::end(fields)) {
            question += *p++;
            continue;
        }
        question += filled->second ? filled->second : "";
        p += std::strlen(filled->first);
    }
    return question;
}

// Why the file in hand failed with `rc`: what the worker found itself, else
// the system's words.
std::string failureReason(APIRET rc, PCSZ changed)
{
    if (changed) return std::string(changed) + " changed since the comparison.";
    if (!ownReason.empty()) return ownReason;
    return failureWords(rc);
}

// The run's copies under new names and the Trash's records of what it took,
// written through to the disk at once; a failure is told, since they are
// there but not yet safe.
void writeCopiesThrough(char* message)
{
    DosResetErrorText();
    APIRET rc = DosResetBuffer(RESET_ALL_BUFFERS);
    if (rc == NO_ERROR || !message) return;
    std::snprintf(message, MESSAGE_SIZE, "Couldn't write the copies through to the disk.\n%s",
                  failureWords(rc).c_str());
    showWarning(HWND_DESKTOP, CAPTION, message);
}

}  // namespace

namespace {

// The command of the run under way, taken on the window thread as it starts.
std::atomic<USHORT> runCommand{0};

// What one run holds from its start to its end; the worker's thread only.
// The working storage is freed by endRun.
struct Run {
    const FileCommand* command;  // as it was when the run was started
    char* firstPath;             // PATH_SIZE bytes each
    char* secondPath;
    char* message;               // MESSAGE_SIZE bytes
    char* arguments;             // ARGUMENTS_SIZE bytes
    bool ready;                  // a command and all its working storage
    WorkPath first;
    WorkPath second;
    STARTDATA start;
    ULONGLONG sizeInHand;        // read by watchCopy
    std::vector<MadeDirectory> madeDirectories;
};

// The run's working storage, paths and settings. The window thread may take
// other commands meanwhile: the run keeps the one it was started with.
void startRun(Run& run)
{
    run.command = fileCommand(runCommand);
    run.firstPath = static_cast<char*>(std::malloc(PATH_SIZE));
    run.secondPath = static_cast<char*>(std::malloc(PATH_SIZE));
    run.message = static_cast<char*>(std::malloc(MESSAGE_SIZE));
    run.arguments = static_cast<char*>(std::malloc(ARGUMENTS_SIZE));

    // operationActive was set to 1 before this thread started: setting it
    // here again could undo a Cancel that came in between.
    appState.processedCount = 0;
    filesChanged = false;

    run.start.Length = sizeof run.start;
    run.start.Related = SSF_RELATED_INDEPENDENT;
    run.start.FgBg = SSF_FGBG_FORE;
    run.start.TraceOpt = SSF_TRACEOPT_NONE;
    run.start.PgmTitle = nullptr;
    run.start.TermQ = nullptr;

    // Without its working storage the run touches no file and ends at once.
    run.ready = run.command && run.firstPath && run.secondPath && run.message && run.arguments;
    run.first = {run.firstPath, nullptr, 0, false};
    run.second = {run.secondPath, nullptr, 0, false};
    if (run.ready) {
        const bool fromSource = run.command->side == Side::Source;
        startPath(run.first, fromSource ? appState.sourceDir : appState.targetDir);
        startPath(run.second, fromSource ? appState.targetDir : appState.sourceDir);
        // Every file of the run is reached from the compared directories as
        // they are now, never through a link that took a subdirectory's place.
        DosSetBaseDirs(appState.sourceDir, appState.targetDir);
    }
    // A link is acted on as the row showed it: as itself, or as the file it names.
    DosSetLinkMode(linksAreRows() ? LINKS_AS_ENTRIES : LINKS_FOLLOWED);
    DosSetCopyMonitor(watchCopy, &run.sizeInHand);
}

// Why the file in hand cannot be acted on, before the command is tried:
// a path too long, a file changed since the comparison, a directory of its
// path that cannot be made on the other side. NO_ERROR when it can.
APIRET prepareFile(Run& run, const FileEntry& entry, PCSZ& changed)
{
    const FileCommand& command = *run.command;
    const bool fits = run.first.fits && (run.second.fits || !command.usesSecondPath);
    if (!fits) return ERROR_FILENAME_EXCED_RANGE;
    // A file changed since the comparison is not touched: the user chose
    // what to do from what the view showed.
    changed = changedSinceShown(command.action, entry, run.firstPath, run.secondPath);
    if (changed) return ERROR_ACCESS_DENIED;
    // Copy and Move make the directories a file's path needs on the other side.
    if (command.action == Action::Copy || command.action == Action::Move)
        return makeTargetDirectories(run.first, run.second, run.madeDirectories);
    return NO_ERROR;
}

// The file's outcome: counted when done; after a failure, the question
// whether the run goes on, with the reason on a line of its own. The box
// stands over the progress dialog, whose Cancel ends it.
void settleFile(const Run& run, APIRET rc, PCSZ name, PCSZ otherName, PCSZ changed)
{
    if (rc == NO_ERROR) {
        if (run.command->counts) {
            appState.processedCount += 1;
            filesChanged = true;
        }
        return;
    }
    // Abandoned by a Cancel: nothing to ask, the file stays as it was.
    if (rc == ERROR_INTERRUPT && appState.operationActive == 0) return;
    const std::string question =
        failureQuestion(*run.command, shownPath(run.first, name).c_str(), shownPath(run.second, otherName).c_str());
    const std::string reason = failureReason(rc, changed);
    if (!goOnAfterFailure(appState.hwndProgress, CAPTION, question + "\n" + reason, name, reason))
        appState.operationActive = 0;
}

// One file of the batch, from the progress dialog's first word of it to its last.
void handleFile(Run& run, const FileEntry& entry)
{
    PCSZ name = entry.find.achName;
    run.sizeInHand = entry.fileSize;
    postProgress(UM_PROGRESS_FILE, name, entry.fileSize);

    // The other side's namesake keeps its own letter case.
    PCSZ otherName = entry.partner && entry.partner->present ? entry.partner->name : name;
    placeName(run.first, name);
    placeName(run.second, otherName);
    // Only what the command itself meets explains its failure.
    ownReason.clear();
    DosResetErrorText();
    PCSZ changed = nullptr;
    APIRET rc = prepareFile(run, entry, changed);
    if (rc == NO_ERROR && onlyTheTimeDiffers(run.command->action, entry, run.firstPath))
        rc = giveTime(run.firstPath, run.secondPath);
    else if (rc == NO_ERROR)
        rc = act(run.command->action, run.firstPath, run.secondPath, run.start, run.arguments);
    settleFile(run, rc, name, otherName, changed);

    postProgress(UM_PROGRESS_FILE, nullptr, entry.fileSize);
}

// After the last file: the directories made get their stamps, the thread's
// settings are undone, and the copies are written through together before
// the run is reported done.
void finishRun(Run& run)
{
    DosSetCopyMonitor(nullptr, nullptr);
    finishTargetDirectories(std::move(run.madeDirectories), run.message);
    DosSetBaseDirs(nullptr, nullptr);
    DosSetLinkMode(LINKS_FOLLOWED);
    const Action action = run.command ? run.command->action : Action::Open;
    if (action == Action::Copy || action == Action::Move || action == Action::Delete)
        writeCopiesThrough(run.message);
    tellSkippedFiles(appState.hwndProgress, CAPTION, runCommand);
    appState.ptrCurrent = appState.ptrArrow;
}

// The worker's last acts, exclusive of a Cancel and of the next run's start.
void endRun(Run& run, HAB anchor, HMQ queue)
{
    DosEnterCritSec();
    std::free(run.firstPath);
    std::free(run.secondPath);
    std::free(run.message);
    std::free(run.arguments);
    postProgress(UM_PROGRESS_DONE, nullptr, 0);
    WinDestroyMsgQueue(queue);
    WinTerminate(anchor);
    appState.operationActive = 0;
    running = false;
    DosPostEventSem(appState.hevFinished);
    DosExitCritSec();
}

}  // namespace

void OperationThread(ULONG)
{
    HAB anchor = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(anchor, 0);
    appState.ptrCurrent = appState.ptrWait;
    Run run{};
    startRun(run);
    for (FileEntry* entry = run.ready ? appState.batch.next : nullptr; entry && appState.operationActive != 0;
         entry = entry->next) {
        handleFile(run, *entry);
        if (appState.hwndProgress != 0) DosWaitEventSem(appState.hevResume, SEM_INDEFINITE_WAIT);
    }
    finishRun(run);
    endRun(run, anchor, queue);
    DosExit(EXIT_THREAD, 0);
}

void startOperationThread(USHORT command)
{
    runCommand = command;
    // Before the worker exists: the last run's failures make room for this one's.
    forgetFailures();
    // Inside the critical section, so that a worker still at its end has
    // posted hevFinished before it is reset for the next one.
    DosEnterCritSec();
    ULONG posts;
    DosResetEventSem(appState.hevFinished, &posts);
    // The run goes on until a No answer or a Cancel; set before the thread
    // starts, so that a Cancel right after the start is never undone.
    appState.operationActive = 1;
    running = true;
    if (DosCreateThread(nullptr, OperationThread, 0, 0, 2048000) != NO_ERROR) {
        // No worker: the run ends as one that found nothing to do.
        running = false;
        appState.operationActive = 0;
        postProgress(UM_PROGRESS_DONE, nullptr, 0);
        DosPostEventSem(appState.hevFinished);
    }
    DosExitCritSec();
}

void stopOperation()
{
    DosEnterCritSec();
    appState.operationActive = 0;
    DosPostEventSem(appState.hevResume);
    DosExitCritSec();
    // An open failure question is answered No: no answer could undo the stop.
    if (appState.hwndProgress != 0) WinEndMessageBoxes(appState.hwndProgress);
}

bool operationRunning() { return running; }

bool operationChangedFiles() { return filesChanged; }

void forgetOperationResults()
{
    appState.processedCount = 0;
    filesChanged = false;
    forgetFailures();
}

void waitForOperation()
{
    if (running) DosWaitEventSem(appState.hevFinished, SEM_INDEFINITE_WAIT);
}
