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
    // Whether a comparison walks the directories' subdirectories, and lists
    // names beginning with "."; 0 at start-up, kept for the life of the
    // process. Written on the window thread only, before a run starts.
    ULONG includeSubdirectories;
    ULONG showHiddenFiles;

    // Program settings.
    PSZ editorProgram;
    PSZ compareProgram;
    // Whether Delete, and Copy and Move where they replace a file, keep the
    // file they take away in the desktop's Trash (1, the default) or remove
    // it for good (0). Written on the window thread only (start-up and the
    // Configuration dialog), never while a command runs.
    ULONG keepInTrash;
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

// Whether a symbolic link is a row of its own, listed, compared and copied
// as the link (in trees and with hidden files shown), rather than the file
// it names.
bool linksAreRows();

// The one instance.
extern AppState appState;
