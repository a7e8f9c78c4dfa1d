// The layer's own requests to end the program from outside it: the signals
// SIGTERM, SIGINT and SIGHUP (a session that ends, Ctrl+C in the terminal,
// the terminal closed).
//
// Protocol: from platformWatchEndSignals(hwnd) on, each of these signals is
// caught by a handler that does nothing but write the signal's number into a
// pipe. The UI thread's event loop reads the pipe and posts WM_CLOSE to hwnd,
// as if the user had closed that window. A signal so never breaks into the
// program between two of its own steps: it arrives as a message, taken by
// whichever loop runs (the main loop or a modal one), and what ending means
// is the window procedure's decision. Signals that come while the UI thread
// waits outside every loop (at the end of the program) stay unread. A signal
// that the program was started to ignore stays ignored.
//
// platformEndSignalsAtOnce(TRUE) gives the three signals back their default
// action: from then on one of them ends the process at once, whatever it is
// doing. The program allows this only while the end is under way and no file
// is in hand; FALSE catches them again.
#pragma once

#include "PlatformTypes.h"

// Starts watching (again, for another window). FALSE when the pipe or the
// handlers could not be set up: the signals then keep their default action.
BOOL platformWatchEndSignals(HWND hwnd);
void platformEndSignalsAtOnce(BOOL atOnce);
