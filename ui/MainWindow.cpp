#include "MainWindow.h"

#include "ConfigureDialog.h"
#include "DirectoriesDialog.h"
#include "FunctionPopups.h"
#include "PairView.h"
#include "RefreshCommand.h"
#include "SettingsStore.h"
#include "UnfinishedRows.h"
#include "engine/CompareRun.h"
#include "engine/ContentCompare.h"
#include "engine/PairList.h"
#include "engine/RowFilter.h"
#include "operations/FileCommands.h"
#include "operations/OperationBatch.h"
#include "operations/OperationWorker.h"
#include "operations/ProgressDialog.h"
#include "operations/SelectionRules.h"
#include "state/AppState.h"
#include "state/MessageHelpers.h"
#include "state/TandrelRes.h"
#include "view/ContainerOperations.h"
#include "view/TitleStatus.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

// A Select Directories request that came while a compare run was reading:
// carried out when the run has ended (at most one waits).
bool directoriesHeld = false;
bool quitWhenCompared = false;

// The dialog is open: a request posted meanwhile (a second Ctrl+D) is the
// same dialog, not a second one inside it.
bool directoriesOpen = false;

void dismissPopup()
{
    if (appState.hwndPopup != 0) {
        WinDismissDlg(appState.hwndPopup, FALSE);
        appState.hwndPopup = 0;
    }
}

// A dialog that ran to its end with OK. A dialog that could not be run at
// all (its resource is missing) counts as cancelled.
bool confirmed(ULONG result) { return result != 0 && result != DID_ERROR; }

void showHelp()
{
    if (appState.hwndHelp)
        WinSendMsg(appState.hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(ID_HELP_PANEL), MPFROMSHORT(HM_RESOURCEID));
}

// One thing at a time: nothing reaches the rows while a compare run
// rebuilds them (a worker's batch is guarded by refusedWhileWorking). A
// command refused sounds the warning alarm and does nothing else.
bool refusedDuringComparison()
{
    if (compareRunActive()) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return true;
    }
    return false;
}

// The progress dialog is open: commands posted before it took the input are
// carried out inside its modal loop.
bool progressOpen = false;

// While a worker runs or the progress dialog is open, only help, the product
// information and the pop-ups are taken: everything else would change the
// batch, the directories or the programs a worker reads, or start a second one.
bool refusedWhileWorking(USHORT command)
{
    if (!progressOpen && !operationRunning()) return false;
    switch (command) {
    case CMD_HELP:
    case CMD_ABOUT:
    case CMD_FUNCTIONS:
    case CMD_SOURCE_FUNCTIONS:
    case CMD_TARGET_FUNCTIONS:
        return false;
    default:
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return true;
    }
}

// The pop-up is a child of the client; a command it posts is carried out
// after it has gone. `at` is where a row's pop-up shows (null: under its button).
void runPopup(HWND hwnd, ULONG dialog, PFNWP procedure, POINTL* at = nullptr)
{
    WinDlgBox(hwnd, hwnd, procedure, 0, dialog, at);
    appState.hwndPopup = 0;
}

// The end of the program, however the main window was closed (by the user,
// by a signal, by its window vanishing): no comparison starts any more, and
// a worker stops as after the progress dialog's Cancel, after the file in
// hand; WM_QUIT then ends every modal loop and the main loop, and the end
// of the main routine waits for the worker.
void endProgram(HWND hwnd)
{
    holdCompareRuns(true);
    stopContentCompare();
    stopOperation();
    WinDefWindowProc(hwnd, WM_CLOSE, nullptr, nullptr);
}

// Selected rows a filter hides are acted on only when the user says so:
// Yes acts on the shown rows alone, No on the hidden ones too, and Cancel
// on none (false; the selection stays as it was).
bool askAboutHiddenRows(HWND hwnd, bool& withHidden)
{
    withHidden = false;
    const ULONG hidden = hiddenSelectedRows(appState.hwndContainer);
    if (hidden == 0) return true;
    char text[200];
    std::snprintf(text, sizeof text,
                  "%lu selected %s hidden by a filter.\nAct only on the shown rows ?\n"
                  "Yes: only the shown rows.  No: the hidden rows too.  Cancel: none.",
                  static_cast<unsigned long>(hidden), hidden == 1 ? "row is" : "rows are");
    const ULONG answer = askYesNoCancel(hwnd, "Tandrel", text);
    withHidden = answer == MBID_NO;
    return answer != MBID_CANCEL;
}

// Compare, open and edit: the worker runs at once, without a dialog, on the
// selected rows or on the one row given.
void directRun(PRECORDCORE row = nullptr)
{
    if (refusedDuringComparison()) return;
    appState.hwndProgress = 0;
    bool withHidden = false;
    if (!row && !askAboutHiddenRows(appState.hwndClient, withHidden)) return;
    if ((row ? gatherRowBatch(row) : gatherBatch(appState.hwndContainer, withHidden)) == 0) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    startOperationThread(appState.currentCommand);
}

// Copy, move, delete, protect and unprotect: under the progress dialog.
void progressRun(HWND hwnd)
{
    if (refusedDuringComparison()) return;
    bool withHidden = false;
    if (!askAboutHiddenRows(hwnd, withHidden)) return;
    if (gatherBatch(appState.hwndContainer, withHidden) == 0) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    // A directory gone, or a whole side about to go, is said in words first.
    if (const std::string warning = runWarning(appState.currentCommand);
        !warning.empty() && !askYesNo(hwnd, "Tandrel", (warning + "\nGo on all the same ?").c_str()))
        return;
    appState.rescanAfterCommand = 0;
    // A dialog cancelled before its start never rescans on an earlier run's results.
    forgetOperationResults();
    progressOpen = true;
    WinDlgBox(HWND_DESKTOP, hwnd, progressDlgProc, 0, DLG_PROGRESS, nullptr);
    progressOpen = false;
    // A move that failed after its copy changed the target all the same.
    const bool rescan = (appState.processedCount != 0 || operationChangedFiles()) && appState.rescanAfterCommand != 0;
    // After a failure the rows left undone stay selected, to be acted on again.
    if (!selectUnfinishedRows(appState.hwndContainer, rescan) && rescan) requestCompareRun();
}

// Whether a command stops a content compare before it is carried out: every
// command does but those that neither change the files nor take the rows
// away, and the two that stop the reading themselves.
bool stopsReadingFirst(USHORT command)
{
    switch (command) {
    case CMD_COMPARE_CONTENTS:
    case CMD_STOP_CONTENTS:
    case CMD_HELP:
    case CMD_ABOUT:
    case CMD_FUNCTIONS:
    case CMD_SOURCE_FUNCTIONS:
    case CMD_TARGET_FUNCTIONS:
    case CMD_SELECT:
    case CMD_SELECT_ALL:
    case CMD_HIDE_EQUAL:
    case CMD_HIDE_DIFFERING:
    case CMD_HIDE_SOURCE_ONLY:
    case CMD_HIDE_TARGET_ONLY:
    case CMD_CONFIGURE:
        return false;
    default:
        return true;
    }
}

// The user stops the reading (Esc, or the command again): the rows not
// reached stay unread, and the next listing reads nothing unless asked.
void stopReading()
{
    if (!contentCompareActive()) return;
    stopContentCompare();
    forgetContents();
}

// Compare contents: both directories listed again, the selection and the
// scroll kept as F5 keeps them, and then the pairs of one size read; asked
// again while reading, it stops the reading.
void compareContents()
{
    if (contentCompareActive()) {
        stopReading();
        return;
    }
    if (refusedDuringComparison()) return;
    readContentsInNextRun();
    if (!refreshView(appState.hwndContainer)) {
        forgetContents();
        WinAlarm(HWND_DESKTOP, WA_WARNING);
    }
}

void runCommand(HWND hwnd, USHORT command)
{
    switch (command) {
    case CMD_COMPARE_CONTENTS:
        compareContents();
        break;
    case CMD_STOP_CONTENTS:
        stopReading();
        break;
    case CMD_SELECT:
        if (refusedDuringComparison()) break;
        if (confirmed(WinDlgBox(HWND_DESKTOP, hwnd, selectDlgProc, 0, DLG_SELECT, nullptr))) {
            applySelectRule(appState.hwndContainer);
            updateTitleStatus(hwnd, FALSE);
        }
        break;
    case CMD_SELECT_ALL:
        if (refusedDuringComparison()) break;
        selectEveryRow(appState.hwndContainer);
        updateTitleStatus(hwnd, FALSE);
        break;
    case CMD_HIDE_EQUAL:
    case CMD_HIDE_DIFFERING:
    case CMD_HIDE_SOURCE_ONLY:
    case CMD_HIDE_TARGET_ONLY:
        // The rows stay as they are, selected or not; only the view changes.
        if (refusedDuringComparison()) break;
        toggleHiddenKind(appState.hwndContainer, hiddenKindOf(command));
        updateTitleStatus(hwnd, FALSE);
        break;
    case CMD_FUNCTIONS:
        runPopup(hwnd, DLG_MAIN_FUNCTIONS, mainFunctionsDlgProc);
        break;
    case CMD_SOURCE_FUNCTIONS:
    case CMD_TARGET_FUNCTIONS:
        runPopup(hwnd, DLG_FILE_FUNCTIONS, fileFunctionsDlgProc);
        break;
    case CMD_REFRESH:
        // As OK in Select Directories without a change; refused like the other
        // commands while a comparison runs, and without directories.
        if (refusedDuringComparison()) break;
        if (!refreshView(appState.hwndContainer)) WinAlarm(HWND_DESKTOP, WA_WARNING);
        break;
    case CMD_DIRECTORIES:
        // The dialog never changes what a run is reading, and no run starts
        // while it is open: a request that comes during a run waits for its
        // end, and runs asked for meanwhile wait for the dialog.
        if (directoriesOpen) break;
        if (compareRunActive()) {
            directoriesHeld = true;
            break;
        }
        directoriesOpen = true;
        holdCompareRuns(true);
        if (confirmed(WinDlgBox(HWND_DESKTOP, hwnd, directoriesDlgProc, 0, DLG_DIRECTORIES, nullptr)))
            requestCompareRun();
        holdCompareRuns(false);
        directoriesOpen = false;
        break;
    case CMD_CONFIGURE:
        if (confirmed(WinDlgBox(HWND_DESKTOP, hwnd, configureDlgProc, 0, DLG_CONFIGURE, nullptr)))
            applyListFont(appState.hwndContainer, static_cast<FIXED>(appState.listFontSize) << 16, appState.listFont);
        break;
    case CMD_HELP:
        showHelp();
        break;
    case CMD_ABOUT:
        WinDlgBox(HWND_DESKTOP, hwnd, aboutDlgProc, 0, DLG_ABOUT, nullptr);
        break;
    default:
        // A file command: under the progress dialog when it has one.
        if (const FileCommand* file = fileCommand(command); file && file->title)
            progressRun(hwnd);
        else if (file)
            directRun();
        break;
    }
}

// The four buttons that act on a selection are on while a row is selected.
void followSelection()
{
    const bool selected = cnrNextSelected(appState.hwndContainer, nullptr) != nullptr;
    if ((appState.buttonsEnabled != 0) != selected)
        appState.buttonsEnabled = enableSelectionButtons(selected ? TRUE : FALSE);
}

// Rows a content compare settled may have left the view, a selected one
// too: the title, the buttons and the row status follow.
void afterContentAnswers(HWND hwnd)
{
    updateTitleStatus(hwnd, TRUE);
    if (!compareRunActive()) followSelection();
    showCursoredRow(hwnd);
}

void trackSelection(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (SHORT2FROMMP(mp1) == CN_EMPHASIS && mp2 &&
        (static_cast<const NOTIFYRECORDEMPHASIS*>(mp2)->fEmphasisMask & CRA_CURSORED))
        showCursoredRow(hwnd);
    dismissPopup();
    if (!cnrCountEmphasis(appState.hwndContainer, mp1, mp2)) return;
    followSelection();
    if (cnrCounterActive(appState.hwndContainer)) updateTitleStatus(hwnd, TRUE);
}

// The counter's state while a run of the user's emphasis changes (a Shift
// range) goes on: the title is written once, at its end.
ULONG counterBeforeRun = 0;

void emphasisRun(HWND hwnd, USHORT notification)
{
    if (notification == CN_BEGINEMPHASIS) {
        counterBeforeRun = cnrSuspendCounter(appState.hwndContainer);
    } else if (counterBeforeRun & COUNTER_ACTIVE) {
        counterBeforeRun = 0;
        cnrResumeCounter(appState.hwndContainer);
        updateTitleStatus(hwnd, TRUE);
    }
}

// A row's pop-up asked for: the file pop-up of the half of the row under the
// pointer, shown there. It opens from the main loop, after the input that
// asked for it (UM_ROW_MENU).
void askForRowMenu(HWND hwnd, const CNRROWMENUINFO& info)
{
    SWP view{};
    WinQueryWindowPos(appState.hwndContainer, &view);
    bool target;
    if (info.pFieldInfo && info.pFieldInfo->offStruct != offsetof(PairRecord, mark))
        target = info.pFieldInfo->offStruct > offsetof(PairRecord, mark);
    else
        target = info.ptlPointer.x >= view.cx / 2;
    const LONG x = view.x + info.ptlPointer.x, y = view.y + info.ptlPointer.y;
    WinPostMsg(hwnd, UM_ROW_MENU, MPFROMSHORT(target ? CMD_TARGET_FUNCTIONS : CMD_SOURCE_FUNCTIONS),
               MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(y)));
}

// Enter or a double click on a row with both files: Compare on that row
// alone, from the main loop after the input (UM_COMPARE_ROW); a row with one
// file is left as it is.
void askToCompareRow(HWND hwnd, const NOTIFYRECORDENTER& info)
{
    const auto* row = reinterpret_cast<const PairRecord*>(info.pRecord);
    if (row && row->sourceName && row->targetName) WinPostMsg(hwnd, UM_COMPARE_ROW, info.pRecord, nullptr);
}

// As the middle pop-up's Compare, for the row entered, while it is still
// the cursored row (the listing may have been made again meanwhile).
void compareRow(PRECORDCORE record)
{
    dismissPopup();
    const auto cursored = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
        appState.hwndContainer, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_CURSORED))));
    if (!record || record != cursored || refusedWhileWorking(CMD_COMPARE)) return;
    if (stopsReadingFirst(CMD_COMPARE)) stopContentCompare();
    appState.currentCommand = CMD_COMPARE;
    directRun(record);
}

void pairViewNotified(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    switch (SHORT2FROMMP(mp1)) {
    case CN_ENTER:
        askToCompareRow(hwnd, *static_cast<const NOTIFYRECORDENTER*>(mp2));
        break;
    case CN_QUERYTIP:
        describeCell(*static_cast<CNRTIPINFO*>(mp2));
        break;
    case CN_BEGINEMPHASIS:
    case CN_ENDEMPHASIS:
        emphasisRun(hwnd, SHORT2FROMMP(mp1));
        break;
    case CN_ROWMENU:
        askForRowMenu(hwnd, *static_cast<const CNRROWMENUINFO*>(mp2));
        break;
    default:
        trackSelection(hwnd, mp1, mp2);
        break;
    }
}

// The cells of a missing file stay empty: TRUE tells the view they are drawn.
BOOL blankCell(const OWNERITEM* item)
{
    if (!item || !item->hItem) return FALSE;
    const auto* info = reinterpret_cast<const CNRDRAWITEMINFO*>(item->hItem);
    const auto* row = reinterpret_cast<const PairRecord*>(info->pRecord);
    if (!row || !info->pFieldInfo) return FALSE;
    switch (info->pFieldInfo->offStruct) {
    case offsetof(PairRecord, sourceName):
    case offsetof(PairRecord, sourceSize):
    case offsetof(PairRecord, sourceDate):
    case offsetof(PairRecord, sourceTime):
        return row->sourceName == nullptr;
    case offsetof(PairRecord, targetName):
    case offsetof(PairRecord, targetSize):
    case offsetof(PairRecord, targetDate):
    case offsetof(PairRecord, targetTime):
        return row->targetName == nullptr;
    default:
        return FALSE;
    }
}

}  // namespace

MRESULT mainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CREATE:
        if (loadSettings(hwnd) == 0) WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(CMD_ABOUT), nullptr);
        createPairView(hwnd);
        return nullptr;
    case WM_DESTROY:
        return nullptr;
    case WM_CLOSE:
        endProgram(hwnd);
        return nullptr;
    case WM_SIZE:
        dismissPopup();
        layoutMainWindow(hwnd, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
        return nullptr;
    case WM_CALCVALIDRECTS:
        return MRFROMLONG(3);
    case WM_COMMAND:
        dismissPopup();
        // Refused before it is taken: a command that came while files are
        // being worked on leaves the command in hand as it is.
        if (refusedWhileWorking(SHORT1FROMMP(mp1))) return nullptr;
        if (stopsReadingFirst(SHORT1FROMMP(mp1))) stopContentCompare();
        appState.currentCommand = SHORT1FROMMP(mp1);
        runCommand(hwnd, appState.currentCommand);
        return nullptr;
    case WM_HELP:
        showHelp();
        return nullptr;
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == ID_PAIR_VIEW) pairViewNotified(hwnd, mp1, mp2);
        return nullptr;
    case UM_ROW_MENU: {
        // As the side's "Functions" command, with the pop-up at the pointer.
        dismissPopup();
        POINTL at{static_cast<SHORT>(SHORT1FROMMP(mp2)), static_cast<SHORT>(SHORT2FROMMP(mp2))};
        appState.currentCommand = SHORT1FROMMP(mp1);
        runPopup(hwnd, DLG_FILE_FUNCTIONS, fileFunctionsDlgProc, &at);
        return nullptr;
    }
    case UM_COMPARE_ROW:
        compareRow(static_cast<PRECORDCORE>(mp1));
        return nullptr;
    case UM_CONTENTS_READ:
        takeContentAnswers(LONGFROMMP(mp1));
        afterContentAnswers(hwnd);
        return nullptr;
    case UM_CONTENTS_ENDED:
        contentCompareEnded(LONGFROMMP(mp1));
        afterContentAnswers(hwnd);
        if (quitWhenCompared && !compareRunActive() && !contentCompareActive())
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    case WM_DRAWITEM:
        return MRFROMLONG(blankCell(static_cast<const OWNERITEM*>(mp2)));
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        WinSetPointer(HWND_DESKTOP, appState.ptrCurrent);
        return nullptr;
    case UM_COMPARE_ENDED:
        compareRunEnded();
        refreshEnded(appState.hwndContainer);
        showCursoredRow(hwnd);
        if (quitWhenCompared && !compareRunActive() && !contentCompareActive())
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        if (directoriesHeld && !compareRunActive()) {
            directoriesHeld = false;
            WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(CMD_DIRECTORIES), nullptr);
        }
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void quitAfterComparison(bool quit) { quitWhenCompared = quit; }

MRESULT aboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        // OK closes it, and so do Esc and closing its window, as any dialog.
        if (SHORT1FROMMP(mp1) == DID_OK || SHORT1FROMMP(mp1) == DID_CANCEL) WinDismissDlg(hwnd, TRUE);
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
