// The batch of files a command acts on, gathered from the selected rows.
#pragma once

#include "platform/Platform.h"

// Frees the previous batch and gathers a new one for currentCommand from the
// selected rows of the container: the source or the target half, as the
// command asks. The number of entries.
ULONG gatherBatch(HWND container);
// The same for one row, selected or not (a row entered with Enter or a
// double click); 0 when the command does not take it.
ULONG gatherRowBatch(PRECORDCORE record);
