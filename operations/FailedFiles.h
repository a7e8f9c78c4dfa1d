// The files of a run that failed: the question put for each, the one answer
// the user may give for the remaining files, the box that names the skipped
// ones at the end, and the files the run left undone. The worker's thread
// writes these during its run; the window thread reads them only while no
// worker runs.
#pragma once

#include "platform/Platform.h"

#include <string>
#include <vector>

// Forgets the last run's failures: as a run starts, and before a dialog
// that may start none.
void forgetFailures();

// The batch entry `name` failed for `reason`: noted, and the failure
// question `question` put over `owner`, with the check box "Do the same for
// the remaining files", unless a Yes with that box checked came earlier in
// the run. True when the run goes on past the file (it is then skipped);
// false on No, and without a question once the run has been stopped.
bool goOnAfterFailure(HWND owner, PCSZ caption, const std::string& question, PCSZ name, const std::string& reason);

// At the end of a run that skipped files: one box over `owner` names them,
// the first ten with their reasons, and how many more there were.
void tellSkippedFiles(HWND owner, PCSZ caption, USHORT command);

// After a run of a command that counts its files (copy, move, delete,
// protect, unprotect) in which a file failed: the names of the batch
// entries it left undone, in batch order (those that failed, and those a No
// or a Cancel kept it from). Empty when no file failed.
std::vector<std::string> unfinishedNames();
