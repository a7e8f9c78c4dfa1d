#include "ProgressDialog.h"

#include "FileCommands.h"
#include "OperationWorker.h"
#include "engine/PairList.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "view/ContainerOperations.h"

#include <algorithm>
#include <cstdint>

namespace {

// The one dialog that can be open at a time.
ULONG runState;        // presses of button 1: 0 not started, odd running, even paused
ULONGLONG bytesDone;   // sizes of the files the worker has finished
ULONGLONG bytesTotal;  // the batch's byte total
ULONG shownPosition;   // where the slider's arm stands
// The command the dialog was opened for: help and the pop-ups still reach
// currentCommand while the dialog waits for OK.
USHORT dialogCommand;

PCSZ directory(Side side) { return side == Side::Source ? appState.sourceDir : appState.targetDir; }
PCSZ sideName(Side side) { return side == Side::Source ? "source" : "target"; }
Side otherSide(Side side) { return side == Side::Source ? Side::Target : Side::Source; }

// Whether `path` is a directory that can be reached now.
bool directoryExists(PCSZ path)
{
    FILESTATUS3 status;
    return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
           (status.attrFile & FILE_DIRECTORY) != 0;
}

// The files each side showed in the view.
struct SideCounts {
    ULONG source = 0;
    ULONG target = 0;
};

SideCounts countSides()
{
    SideCounts counts;
    for (PRECORDCORE r = cnrNextRecord(appState.hwndContainer, nullptr); r;
         r = cnrNextRecord(appState.hwndContainer, r)) {
        const auto* row = reinterpret_cast<const PairRecord*>(r);
        counts.source += row->sourceName ? 1 : 0;
        counts.target += row->targetName ? 1 : 0;
    }
    return counts;
}

ULONG batchCount()
{
    ULONG count = 0;
    for (const FileEntry* entry = appState.batch.next; entry; entry = entry->next) ++count;
    return count;
}

// What the dialog says for its command. A label and its directory take a
// line each; a one-directory command is framed by blank lines.
void setCommandTexts(HWND hwnd)
{
    const FileCommand* c = fileCommand(appState.currentCommand);
    if (!c || !c->title) return;
    WinSetWindowText(hwnd, c->title);
    if (c->twoDirectories) {
        WinSetDlgItemText(hwnd, ID_PROGRESS_LINE1, c->label);
        WinSetDlgItemText(hwnd, ID_PROGRESS_LINE2, directory(c->side));
        WinSetDlgItemText(hwnd, ID_PROGRESS_LINE3, "To:");
        WinSetDlgItemText(hwnd, ID_PROGRESS_LINE4, directory(otherSide(c->side)));
    } else {
        WinSetDlgItemText(hwnd, ID_PROGRESS_LINE1, " ");
        WinSetDlgItemText(hwnd, ID_PROGRESS_LINE2, c->label);
        WinSetDlgItemText(hwnd, ID_PROGRESS_LINE3, directory(c->side));
        WinSetDlgItemText(hwnd, ID_PROGRESS_LINE4, " ");
    }
    // Under the texts above, beside the buttons: the Trash's setting as
    // the run will find it.
    if (c->deletes)
        WinSetDlgItemText(hwnd, ID_PROGRESS_NOTE,
                          appState.keepInTrash != 0 ? "Files go to the Trash." : "Files are deleted for good.");
    appState.rescanAfterCommand = c->rescans ? 1 : 0;
    // Different drives: the worker copies and deletes instead of moving.
    if (c->action == Action::Move) appState.moveByCopy = appState.sourceDir[0] != appState.targetDir[0] ? 1 : 0;
}

void initDialog(HWND hwnd)
{
    WinSetDlgItemText(hwnd, ID_PROGRESS_FILE, " ");
    dialogCommand = appState.currentCommand;
    appState.moveByCopy = 0;
    setCommandTexts(hwnd);
    appState.hwndProgress = hwnd;
    bytesTotal = appState.batch.fileSize;
    runState = 0;
    bytesDone = 0;
    shownPosition = 0;
    for (const FileEntry* entry = appState.batch.next; entry; entry = entry->next)
        WinSendDlgItemMsg(hwnd, ID_PROGRESS_LIST, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                          MPFROMP(entry->find.achName));
    WinSendDlgItemMsg(hwnd, ID_PROGRESS_SLIDER, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SHAFTPOSITION, SMA_RANGEVALUE),
                      MPFROMLONG(0));
    // No worker runs yet, so a Cancel has nothing to wait for.
    DosPostEventSem(appState.hevFinished);
    ULONG postCount;
    DosResetEventSem(appState.hevResume, &postCount);
}

void pressButton1(HWND hwnd)
{
    if (runState == 0) {
        appState.operationActive = 1;
        // Resets hevFinished before the worker exists.
        startOperationThread(dialogCommand);
        WinSetDlgItemText(hwnd, DID_OK, "Pause");
        DosPostEventSem(appState.hevResume);
    } else if (runState % 2 == 1) {
        WinSetDlgItemText(hwnd, DID_OK, "Resume");
        ULONG postCount;
        DosResetEventSem(appState.hevResume, &postCount);
    } else {
        WinSetDlgItemText(hwnd, DID_OK, "Pause");
        DosPostEventSem(appState.hevResume);
    }
    runState += 1;
}

void cancel(HWND hwnd)
{
    if (runState != 0) {
        stopOperation();
        DosWaitEventSem(appState.hevFinished, SEM_INDEFINITE_WAIT);
    }
    WinDismissDlg(hwnd, 0);
}

void showBytes(HWND hwnd, ULONGLONG done)
{
    if (bytesTotal == 0) return;
    // Wide enough for any 64-bit count; all bytes done is position 100,
    // which the slider shows as the whole scale.
    auto position = static_cast<ULONG>(static_cast<unsigned __int128>(std::min(done, bytesTotal)) * 100 / bytesTotal);
    if (position == shownPosition) return;
    shownPosition = position;
    WinSendDlgItemMsg(hwnd, ID_PROGRESS_SLIDER, SLM_SETSLIDERINFO,
                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(position));
}

void fileReported(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (mp1) {
        WinSetDlgItemText(hwnd, ID_PROGRESS_FILE, static_cast<PCSZ>(PVOIDFROMMP(mp1)));
        return;
    }
    // The size comes whole in the pointer-sized parameter.
    bytesDone += static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(mp2));
    showBytes(hwnd, bytesDone);
}

}  // namespace

std::string runWarning(USHORT command)
{
    const FileCommand* c = fileCommand(command);
    if (!c || !c->title) return {};
    for (Side side : {c->side, otherSide(c->side)}) {
        if (side != c->side && !c->twoDirectories) continue;
        if (!directoryExists(directory(side))) return std::string(directory(side)) + " no longer exists.";
    }
    if (!c->deletes) return {};
    const SideCounts counts = countSides();
    const ULONG here = c->side == Side::Source ? counts.source : counts.target;
    const ULONG there = c->side == Side::Source ? counts.target : counts.source;
    if (there != 0 || here == 0 || batchCount() < here) return {};
    return std::string("The ") + sideName(otherSide(c->side)) + " directory holds no files: every " +
           sideName(c->side) + " file would be deleted.";
}

MRESULT progressDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        initDialog(hwnd);
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            pressButton1(hwnd);
            break;
        case DID_CANCEL:
            cancel(hwnd);
            break;
        default:
            break;
        }
        return nullptr;
    case UM_PROGRESS_FILE:
        fileReported(hwnd, mp1, mp2);
        return nullptr;
    case UM_PROGRESS_BYTES:
        showBytes(hwnd, bytesDone + static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(mp2)));
        return nullptr;
    case UM_PROGRESS_DONE:
        WinDismissDlg(hwnd, 1);
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
