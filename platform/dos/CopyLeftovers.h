// Leftovers of killed copies. A temporary copy (TemporaryCopy.h) is named
// ".tandrel-copy-" and six letters or digits, and its maker holds an
// exclusive flock on it from just after it is made until it is renamed or
// removed. A file of that name whose lock can be taken therefore has no
// maker any more, and is removed; one that another copy holds is never
// touched. A link copied as a link is made under such a name too; it cannot
// be locked, so a link of that name is never removed: one left by a killed
// process stays, as a user's own would.
//
// A directory is cleaned before the first copy into it that this process
// makes, and not again: one read of the directory per directory and
// process, however many files go into it. A copy that this process gives up
// removes its own file, so what is left behind comes from processes that
// were killed, and those that died before this one copied into a directory
// are all found then; one killed later is found by the next process.
#pragma once

#include <string>

namespace dos {

// The name a temporary copy is made from: its six X become letters and
// digits (temporaryName).
inline constexpr char TEMPORARY_COPY_TEMPLATE[] = ".tandrel-copy-XXXXXX";

// A name from the template, its six letters and digits drawn at random.
std::string temporaryName();

// Removes the leftovers in the open directory `directory` (any descriptor,
// O_PATH too; the caller keeps it) unless this process has cleaned it
// already. Only names in that directory are ever removed. Safe from any
// thread.
void cleanLeftoversOnce(int directory);

}  // namespace dos
