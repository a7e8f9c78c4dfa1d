// What the real-window checks share: where screenshots go, commands run for
// what they print (xprop, xdotool), and openbox managing the test's X
// server, started once per test suite.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

std::string screenshotPath(const std::string& name);

// What the command prints on its standard output (its errors are dropped).
std::string output(const std::string& command);
std::string firstLine(const std::string& text);

// The numbers after "=" or "#" in one property that xprop prints of a
// window ("-id 123", "-root"), e.g.
// "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x26, 0x1e, 0x0, 0x0".
std::vector<unsigned long> numbers(const std::string& window, const std::string& property);

// The shown window of that whole title, once openbox manages it (it has
// set the actions it allows); empty when none comes within the bound. The
// UI thread's loop runs meanwhile.
std::string managedWindow(const std::string& title);
// Whether openbox manages the X window `window` (a decimal id).
bool managed(const std::string& window);

// Starts openbox on the test's display; 0 when it could not be started.
pid_t startOpenbox();
// Whether the openbox started last has taken the screen.
bool openboxRuns();
// Waits (within a bound, without running the UI thread's loop) until it has:
// for a suite whose windows are made before its tests run the loop. An
// openbox that ended at once (the server not yet taking clients) is
// started again; `openbox` is the one that runs.
bool awaitOpenbox(pid_t& openbox);
// Ends it and waits until the server has let go of it: a window mapped
// before then would be handed to a window manager that is gone, and stay
// unmapped.
void endOpenbox(pid_t openbox);
