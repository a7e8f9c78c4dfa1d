// The one record of the process's state, shared by the window thread, the
// compare thread and the operation thread. Every field is zero at load;
// start-up sets the defaults.
#pragma once

#include "FileEntry.h"
#include "platform/Platform.h"

#include <atomic>

// Who writes each field, who reads it, and when. "Window" is the window
// thread, "compare" the compare thread (engine/CompareRun), "worker" the
// operation thread (operations/OperationWorker). Start-up runs on the
// window thread before either of the others exists. A field that one
// thread writes while another reads it is an atomic word, so that each
// store is seen whole; the others are written only while no thread that
// reads them runs.
struct AppState {
    // Comparison settings. Start-up allocates the text buffers (freed at the
    // end of the program); start-up and the Select Directories dialog write
    // them on the window thread. No compare run starts while the dialog is
    // open, and no command is taken while a worker runs, so a run reads
    // them unchanged: the compare thread the directories, mask, mode and
    // comparison kind, the worker the directories.
    PSZ sourceDir;
    PSZ targetDir;
    PSZ fileMask;
    USHORT screenMode;
    ULONG compareBySize;
    // The dialog's own last picks: window thread only.
    PSZ pickedSourcePath;
    PSZ pickedTargetPath;
    // The Select dialog's last rule: window thread only.
    USHORT selectRule;
    // The kinds of rows the view hides (HIDE_* below), 0 from start-up on:
    // nothing hidden. Kept for the life of the process, across listings.
    // Written by the window thread's commands that hide and show, which are
    // refused while a compare run is under way; read by the pair view's
    // filter (window thread) and the status text (either thread: a compare
    // run writes it as it ends, while this cannot change).
    ULONG hiddenKinds;
    // Whether a comparison walks the directories' subdirectories, and lists
    // names beginning with "."; read from the profile at start-up (0 when it
    // holds none), where -r and -a set them for the run. Written on the
    // window thread only, before a run starts.
    ULONG includeSubdirectories;
    ULONG showHiddenFiles;
    // Whether a tree leaves out the version-control directories (.git, .hg,
    // .svn, .bzr, CVS): the Select Directories dialog's check box, 1 from
    // start-up on, kept for the life of the process. Written on the window
    // thread only; the start of a compare run reads it.
    ULONG skipVersionControl;
    // The names every comparison leaves out: the Configuration's "Exclude",
    // patterns separated by spaces, empty by default (profile key Exclude).
    // Start-up allocates it (261 bytes, freed at the end of the program) and
    // fills it from the profile; the Configuration dialog writes it. Window
    // thread only: the start of a compare run reads it, with the patterns of
    // --exclude (which the compare run keeps).
    PSZ excludePatterns;

    // Program settings. The programs are written on the window thread (the
    // stored settings at start-up, the Configuration dialog), which takes
    // no command while a worker runs; the worker reads them.
    PSZ editorProgram;
    PSZ compareProgram;
    // Whether Delete, and Copy and Move where they replace a file, keep the
    // file they take away in the desktop's Trash (1, the default) or remove
    // it for good (0). Written on the window thread only (start-up and the
    // Configuration dialog), never while a command runs; read by the worker.
    ULONG keepInTrash;
    // Whether every listing is followed by a content compare (0, the
    // default, or 1). Window thread only: start-up and the Configuration
    // dialog write it, the start of a compare run reads it.
    ULONG contentsAfterListing;
    // Whether the pair view colours its rows by kind (1, the default, or 0).
    // Window thread only: start-up and the Configuration dialog write it,
    // the pair view takes it as it is made and as the dialog ends.
    ULONG rowColours;
    // The list's font, and the Configuration dialog's choice before its OK:
    // window thread only.
    FATTRS listFont;
    USHORT listFontSize;
    FATTRS pendingFont;
    USHORT pendingFontSize;
    FIXED pendingPointSize;

    // Windows. Frame, client and container are made at start-up and stay
    // for the life of the process: every thread reads them, and the compare
    // thread and the worker send and post to them. Help and the open pop-up
    // are the window thread's own.
    HWND hwndFrame;
    HWND hwndClient;
    HWND hwndContainer;
    HWND hwndHelp;
    // The progress dialog of the run, or 0 for a run without one: written on
    // the window thread before the worker starts; the worker posts its
    // progress there and puts its questions over it.
    std::atomic<HWND> hwndProgress;
    HWND hwndPopup;

    // Lists and counts.
    // The compare thread's own: ScanDirectory fills them, BuildPairList
    // takes their entries and frees each once its row is in the view.
    FileList sourceList;
    FileList targetList;
    // Gathered on the window thread from the selected rows, never while a
    // worker runs; the worker reads it during its run. Freed (entries and
    // their partners) by the next gathering.
    OperationBatch batch;
    // Written by the compare thread as it builds the rows, and by the window
    // thread as a content compare settles rows (never while a build runs);
    // the status text reads it.
    std::atomic<ULONG> differences;
    // The names the last run's exclude patterns left out, both sides
    // together (a directory once, nothing below it): written by the compare
    // thread once both listings have ended, before the status text that
    // reads it.
    std::atomic<ULONG> excludedCount;
    // What the last run without subdirectories did not compare: the
    // subdirectories, and the hidden files when hidden names are not
    // listed, a name on both sides once; 0 after a run with them. Written by
    // the compare thread once both listings have ended, before the status
    // text that reads them.
    std::atomic<ULONG> skippedSubdirectories;
    std::atomic<ULONG> skippedHiddenFiles;
    // The files the run did: the worker counts them; the window thread reads
    // them after the run, and clears them while no worker runs.
    std::atomic<ULONG> processedCount;

    // Command and operation control.
    // The command in hand: window thread only (a worker keeps its own).
    USHORT currentCommand;
    // 1 while the run may go on: set by the window thread before the worker
    // starts; cleared by the window thread (Cancel, the end of the program)
    // or by the worker (a No, its end). The worker and its copy read it.
    std::atomic<ULONG> operationActive;
    // A Move between drives copies and deletes: the progress dialog sets it
    // on the window thread before the run; the worker reads it.
    std::atomic<ULONG> moveByCopy;
    // Whether the dialog's command rescans after a run: window thread only.
    std::atomic<ULONG> rescanAfterCommand;
    // Made at start-up and closed at the end. hevResume: posted while the run
    // may go on, reset while it is paused (the progress dialog); the worker
    // waits on it between files. hevFinished: reset as a worker starts,
    // posted by it as its last act; the window thread waits on it.
    HEV hevResume;
    HEV hevFinished;

    // Pointers and window layout.
    // Set at start-up, read by every thread.
    HPOINTER ptrArrow;
    HPOINTER ptrWait;
    // The pointer the client shows: the compare thread and the worker set
    // the wait pointer while they run and the arrow after; the window
    // thread reads it as the mouse moves.
    std::atomic<HPOINTER> ptrCurrent;
    // Whether the selection's buttons are enabled: the compare thread clears
    // it as a run starts; the window thread sets it as rows are selected.
    std::atomic<ULONG> buttonsEnabled;
    // Measured at start-up, the column width again on each resize: window
    // thread only.
    LONG lineHeight;
    LONG buttonHeight;
    LONG headerHeight;
    LONG columnWidth;
};

static_assert(std::atomic<ULONG>::is_always_lock_free);

// The kinds of rows the view can hide, one bit each: equal (blank or "=="),
// differing (">>", "<<", "<>"), and one-sided on either side.
constexpr ULONG HIDE_EQUAL = 0x0001;
constexpr ULONG HIDE_DIFFERING = 0x0002;
constexpr ULONG HIDE_SOURCE_ONLY = 0x0004;
constexpr ULONG HIDE_TARGET_ONLY = 0x0008;

// Whether a symbolic link is a row of its own, listed, compared and copied
// as the link (in trees and with hidden files shown), rather than the file
// it names.
bool linksAreRows();

// The one instance.
extern AppState appState;
