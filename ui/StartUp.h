// The main routine: the state and its defaults, the main window, help, the
// command line, the message loop, and the clean-up.
#pragma once

#include "platform/Platform.h"

int tandrelMain(int argc, char** argv);

// The steps of the main routine, in their order.
void initialiseState();
void createMainWindow();
void attachHelp();
void handleCommandLine(int argc, char** argv);
void runMessageLoop();
void releaseState();
