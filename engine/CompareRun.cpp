#include "CompareRun.h"

#include "ContentCompare.h"
#include "DirectoryListing.h"
#include "ExcludePatterns.h"
#include "PairList.h"
#include "state/AppState.h"
#include "state/MessageHelpers.h"
#include "state/TandrelRes.h"
#include "view/TitleStatus.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Written on the window thread only; the run itself reports its end by message.
std::atomic<bool> runActive{false};
bool runPending = false;
bool runsHeld = false;
// Whether the next run, and the run under way, are followed by a content
// compare: window thread only, the second written before the run's thread
// starts (which reads it).
bool contentsAsked = false;
bool runReadsContents = false;
// The directories whose view reads its contents; empty when none does.
std::string contentsSource, contentsTarget;

bool keepsReadingContents()
{
    return !contentsSource.empty() && contentsSource == appState.sourceDir && contentsTarget == appState.targetDir;
}
// Posted by each run's thread as its last act with the shared state.
HEV runFinished = 0;
// The patterns of the command line: window thread only, set at start-up.
std::vector<std::string> optionPatterns;
// What the run under way leaves out: written on the window thread before
// the run's thread starts; both listings read it, neither writes it.
ExcludePatterns runExclude;

// The patterns of the command line, the Configuration's, and in a tree the
// version-control directories while their check box is on. A pattern the
// profile holds that names a path is never matched; the dialog refuses it.
ExcludePatterns patternsOfTheRun()
{
    ExcludePatterns exclude;
    for (const std::string& pattern : optionPatterns) addExcludePattern(exclude, pattern);
    addExcludeText(exclude, appState.excludePatterns);
    if (appState.includeSubdirectories && appState.skipVersionControl)
        addExcludeText(exclude, VERSION_CONTROL_PATTERNS);
    return exclude;
}

void setSummary(ULONG id, PCSZ directory, ULONG count, ULONGLONG bytes, char* text)
{
    if (!text) return;
    std::snprintf(text, 340, "%s\n%lu files\n%llu bytes", directory, static_cast<unsigned long>(count),
                  static_cast<unsigned long long>(bytes));
    WinSetDlgItemText(appState.hwndClient, id, text);
}

// The target is listed on a thread of its own while the compare thread
// lists the source: the two listings wait on the disk side by side, and the
// summaries are still written source first. One at a time, as runs are: the
// compare thread sets it up and waits for it.
struct TargetListing {
    ULONG count;
    ULONGLONG bytes;
    HEV done;
    ListingGaps gaps;
} targetListing;

void TargetListingThread(ULONG)
{
    HMQ queue = WinCreateMsgQueue(WinQueryAnchorBlock(appState.hwndFrame), 0);
    ScanDirectory(&appState.targetList, appState.targetDir, &targetListing.count, &targetListing.bytes,
                  &targetListing.gaps, &runExclude);
    WinDestroyMsgQueue(queue);
    DosPostEventSem(targetListing.done);
    DosExit(EXIT_THREAD, 0);
}

void startRun()
{
    // The rows are about to go: nothing may be reading for them.
    stopContentCompare();
    runReadsContents = contentsAsked || appState.contentsAfterListing != 0 || keepsReadingContents();
    contentsAsked = false;
    if (runReadsContents) {
        contentsSource = appState.sourceDir;
        contentsTarget = appState.targetDir;
    }
    runExclude = patternsOfTheRun();
    WinSetDlgItemText(appState.hwndClient, ID_ROW_STATUS, " ");
    WinSetDlgItemText(appState.hwndClient, ID_CONTENT_PROGRESS, " ");
    if (!runFinished) DosCreateEventSem(nullptr, &runFinished, 0, TRUE);
    ULONG posts;
    DosResetEventSem(runFinished, &posts);
    runActive = true;
    if (DosCreateThread(nullptr, CompareThread, 0, 0, 2048000) != NO_ERROR) {
        runActive = false;
        DosPostEventSem(runFinished);
    }
}

}  // namespace

void CompareThread(ULONG)
{
    HMQ queue = WinCreateMsgQueue(WinQueryAnchorBlock(appState.hwndFrame), 0);
    appState.ptrCurrent = appState.ptrWait;
    auto* text = static_cast<char*>(std::malloc(340));

    WinSetDlgItemText(appState.hwndClient, ID_SOURCE_SUMMARY, " ");
    WinSetDlgItemText(appState.hwndClient, ID_STATUS_TEXT, " ");
    WinSetDlgItemText(appState.hwndClient, ID_TARGET_SUMMARY, " ");
    for (ULONG id : {CMD_FUNCTIONS, CMD_DIRECTORIES, ID_STATUS_TEXT, CMD_COPY_TO_TARGET, CMD_SOURCE_FUNCTIONS,
                     ID_SOURCE_SUMMARY, CMD_COPY_TO_SOURCE, CMD_TARGET_FUNCTIONS, ID_TARGET_SUMMARY})
        WinEnableWindow(WinWindowFromID(appState.hwndClient, id), FALSE);
    appState.buttonsEnabled = 0;

    TargetListing& target = targetListing;
    target = TargetListing{0, 0, 0, ListingGaps{}};
    bool beside = DosCreateEventSem(nullptr, &target.done, 0, FALSE) == NO_ERROR &&
                  DosCreateThread(nullptr, TargetListingThread, 0, 0, 2048000) == NO_ERROR;
    ULONG count;
    ULONGLONG bytes;
    ListingGaps sourceGaps;
    ScanDirectory(&appState.sourceList, appState.sourceDir, &count, &bytes, &sourceGaps, &runExclude);
    setSummary(ID_SOURCE_SUMMARY, appState.sourceDir, count, bytes, text);
    if (beside)
        DosWaitEventSem(target.done, SEM_INDEFINITE_WAIT);
    else
        ScanDirectory(&appState.targetList, appState.targetDir, &target.count, &target.bytes, &target.gaps,
                      &runExclude);
    if (target.done) DosCloseEventSem(target.done);
    setSummary(ID_TARGET_SUMMARY, appState.targetDir, target.count, target.bytes, text);

    appState.differences = BuildPairList(runReadsContents);
    appState.excludedCount = sourceGaps.excluded + target.gaps.excluded;
    const NotCompared skipped = notCompared(sourceGaps, target.gaps);
    appState.skippedSubdirectories = skipped.subdirectories;
    appState.skippedHiddenFiles = skipped.hiddenFiles;

    updateTitleStatus(appState.hwndClient, TRUE);
    updateTitleStatus(appState.hwndClient, FALSE);
    for (ULONG id : {CMD_FUNCTIONS, CMD_DIRECTORIES, ID_STATUS_TEXT, ID_SOURCE_SUMMARY, ID_TARGET_SUMMARY})
        WinEnableWindow(WinWindowFromID(appState.hwndClient, id), TRUE);
    // What a walk of either tree could not read, in one box for the run,
    // over the finished view; the thread waits for it as for every warning.
    std::string gaps = gapsMessage(sourceGaps, target.gaps);
    if (!gaps.empty()) showWarning(HWND_DESKTOP, "Tandrel", gaps.c_str());
    target.gaps = ListingGaps{};
    appState.ptrCurrent = appState.ptrArrow;

    DosEnterCritSec();
    std::free(text);
    WinDestroyMsgQueue(queue);
    DosExitCritSec();
    // The run is done with the shared state: the end of the program need
    // wait no longer, and the window thread may start the next run.
    DosPostEventSem(runFinished);
    WinPostMsg(appState.hwndClient, UM_COMPARE_ENDED, nullptr, nullptr);
    DosExit(EXIT_THREAD, 0);
}

void requestCompareRun()
{
    if (runActive || runsHeld) {
        runPending = true;
        return;
    }
    startRun();
}

void readContentsInNextRun() { contentsAsked = true; }

void forgetContents()
{
    contentsAsked = false;
    contentsSource.clear();
    contentsTarget.clear();
}

void excludeInEveryRun(const std::vector<std::string>& patterns) { optionPatterns = patterns; }

void holdCompareRuns(bool hold)
{
    runsHeld = hold;
    if (!hold && runPending && !runActive) {
        runPending = false;
        startRun();
    }
}

void compareRunEnded()
{
    runActive = false;
    if (runPending && !runsHeld) {
        runPending = false;
        startRun();
    } else if (runReadsContents) {
        runReadsContents = false;
        startContentCompare();
    }
}

bool compareRunActive() { return runActive; }

void waitForCompareRuns()
{
    runPending = false;
    if (runFinished) DosWaitEventSem(runFinished, SEM_INDEFINITE_WAIT);
}
