// Copies put in place under a new name without being written through to the
// disk one by one (a write-through costs a disk flush, milliseconds a file):
// the file systems they are on are noted here, and DosResetBuffer with
// RESET_ALL_BUFFERS writes them all through at once (syncfs, one flush a file
// system). A copy that replaces a file, or whose source is deleted after it,
// never waits here: it is written through before its rename. Any thread may
// note or flush; the note is kept under a lock until flushed.
#pragma once

#include "../PlatformTypes.h"

#include <string>

namespace dos {

// Notes the file system of `directory`, where a copy was just placed.
void notePendingWrite(const std::string& directory);
// Writes every noted file system through; NO_ERROR or the first failure.
APIRET flushPendingWrites();

}  // namespace dos
