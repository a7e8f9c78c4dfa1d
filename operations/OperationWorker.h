// The operation worker: one command carried out over the batch, file by
// file, on a thread of its own.
#pragma once

#include "platform/Platform.h"

// Posted by the worker to the progress dialog.
constexpr ULONG UM_PROGRESS_DONE = WM_USER + 1;  // the run has ended
constexpr ULONG UM_PROGRESS_FILE = WM_USER + 2;  // mp1 the name about to be handled, or 0 once handled; mp2 its size
// While a large file is copied: mp2 the bytes of the file in hand written so
// far, so the slider moves within it.
constexpr ULONG UM_PROGRESS_BYTES = WM_USER + 3;

// The thread of one run.
void OperationThread(ULONG);

// Starts a worker for `command` over the batch: the command the batch was
// gathered for, whatever currentCommand holds by now. hevFinished is reset
// first; the worker posts it as its last act.
void startOperationThread(USHORT command);
// Stops the run under way after the file in hand (a copy in progress is
// abandoned): clears operationActive and wakes a paused worker, inside the
// critical section so that it is exclusive of the worker's ending steps,
// then answers the worker's open failure question No. Called on the window
// thread (Cancel, the end of the program).
void stopOperation();
// Whether a worker is under way, from its start to its last act.
bool operationRunning();
// Whether the last run changed a file, also where the file then failed (a
// move whose copy was made but whose original could not be deleted).
bool operationChangedFiles();
// Forgets the last run's results (its count and whether it changed a file),
// before a dialog that may start no run at all.
void forgetOperationResults();
// Waits until no worker is under way (at the end of the program).
void waitForOperation();
