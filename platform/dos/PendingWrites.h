// Copies put in place under a new name without being written through to the
// disk one by one (a write-through costs a disk flush, milliseconds a file):
// the file systems they are on are noted here, and DosResetBuffer with
// RESET_ALL_BUFFERS writes them all through at once (syncfs, one flush a file
// system). A copy that replaces a file, or DosMove's own copy (whose source
// it deletes next), never waits here: it is written through before its
// rename. A copy the caller deletes the source of itself (a move between
// drives) is noted like any other: the caller writes all through first. Any thread may
// note or flush; the note, the path of one directory on each noted file
// system, is kept under a lock until flushed (no descriptor is held, so a
// disk can be unmounted meanwhile).
#pragma once

#include "../PlatformTypes.h"

namespace dos {

// Notes the file system of the open directory `directory` (any descriptor,
// O_PATH too; the caller keeps it), where a copy was just placed.
void notePendingWrite(int directory);
// Writes every noted file system through; NO_ERROR or the first failure.
APIRET flushPendingWrites();

}  // namespace dos
