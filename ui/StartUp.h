// The main routine: the state and its defaults, the main window, help, the
// command line, the message loop, and the clean-up.
#pragma once

#include "platform/Platform.h"

int tandrelMain(int argc, char** argv);

// The steps of the main routine, in their order.
void initialiseState();
void createMainWindow();
// From here on SIGTERM, SIGINT and SIGHUP close the main window.
void watchEndSignals();
// The help library is found beside the program or in its data directory.
void attachHelp(PCSZ helpLibrary = "Tandrel.hlp");
void handleCommandLine(int argc, char** argv);
void runMessageLoop();
// Waits for a worker and a compare run still under way, then releases the
// state and the windows.
void releaseState();
