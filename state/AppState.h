// The one record of the process's state, shared by the window thread, the
// compare thread and the operation thread. Every field is zero at load;
// start-up sets the defaults.
#pragma once

#include "FileEntry.h"
#include "platform/Platform.h"

#include <atomic>

// Fields that one thread writes while another reads them are atomic words,
// so that each store is seen whole.
struct AppState {
    // Comparison settings.
    PSZ sourceDir;
    PSZ targetDir;
    PSZ fileMask;
    USHORT screenMode;
    ULONG compareBySize;
    PSZ pickedSourcePath;
    PSZ pickedTargetPath;
    USHORT selectRule;

    // Program settings.
    PSZ editorProgram;
    PSZ compareProgram;
    FATTRS listFont;
    USHORT listFontSize;
    FATTRS pendingFont;
    USHORT pendingFontSize;
    FIXED pendingPointSize;

    // Windows.
    HWND hwndFrame;
    HWND hwndClient;
    HWND hwndContainer;
    HWND hwndHelp;
    std::atomic<HWND> hwndProgress;
    HWND hwndPopup;

    // Lists and counts.
    FileList sourceList;
    FileList targetList;
    OperationBatch batch;
    std::atomic<ULONG> differences;
    std::atomic<ULONG> processedCount;

    // Command and operation control.
    USHORT currentCommand;
    std::atomic<ULONG> operationActive;
    std::atomic<ULONG> moveByCopy;
    std::atomic<ULONG> rescanAfterCommand;
    HEV hevResume;
    HEV hevFinished;

    // Pointers and window layout.
    HPOINTER ptrArrow;
    HPOINTER ptrWait;
    std::atomic<HPOINTER> ptrCurrent;
    std::atomic<ULONG> buttonsEnabled;
    LONG lineHeight;
    LONG buttonHeight;
    LONG headerHeight;
    LONG columnWidth;
};

static_assert(std::atomic<ULONG>::is_always_lock_free);

// The one instance.
extern AppState appState;
