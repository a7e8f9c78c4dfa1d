// The batch of files a command acts on, gathered from the selected rows.
#pragma once

#include "platform/Platform.h"

// Frees the previous batch and gathers a new one for currentCommand from the
// selected rows of the container: the source or the target half, as the
// command asks. The number of entries.
ULONG gatherBatch(HWND container);
