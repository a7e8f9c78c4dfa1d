// The compare run: both directories listed, the pair view rebuilt, the
// summaries, title and status refreshed, on a thread of its own.
#pragma once

#include "platform/Platform.h"

#include <string>
#include <vector>

// Posted to the main client by a run as its last act, so that the window
// thread can start a run that was asked for meanwhile.
constexpr ULONG UM_COMPARE_ENDED = WM_USER + 20;

// The thread of one run.
void CompareThread(ULONG);

// Asks for a run, on the window thread: starts one at once, or, while one
// is under way, as soon as it has ended (one waits; a later request takes
// its place). Never touches the lists, the view or the current directory
// of a run under way. A content compare under way is stopped first; with
// appState.contentsAfterListing, or as readContentsInNextRun asks, the run
// is followed by a content compare of its rows.
void requestCompareRun();
// The next run (asked for now or later) is followed by a content compare.
// So is every later run of the same two directories (F5, another mask or
// screening mode, a rescan after a command): a view that read its contents
// keeps reading them, until forgetContents (the user stopped the reading)
// or other directories.
void readContentsInNextRun();
void forgetContents();
// The patterns of --exclude, left out by every run of the process besides
// the Configuration's: window thread, at start-up, before the first run.
void excludeInEveryRun(const std::vector<std::string>& patterns);
// While held (a dialog that sets up the next run is open), requests wait:
// none starts until the hold is let go, and then at most one.
void holdCompareRuns(bool hold);
// The main window's answer to UM_COMPARE_ENDED.
void compareRunEnded();
// Whether a run is under way.
bool compareRunActive();
// Waits until no run is under way (at the end of the program).
void waitForCompareRuns();
