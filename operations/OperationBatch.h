// The batch of files a command acts on, gathered from the selected rows.
#pragma once

#include "platform/Platform.h"

// Frees the previous batch and gathers a new one for currentCommand from the
// selected rows of the container: the source or the target half, as the
// command asks. Selected rows that a filter hides (CRA_FILTERED) are taken
// only `withHidden`. The number of entries.
ULONG gatherBatch(HWND container, bool withHidden = false);
// The selected rows that a filter hides and that currentCommand would take.
ULONG hiddenSelectedRows(HWND container);
// The same for one row, selected or not (a row entered with Enter or a
// double click); 0 when the command does not take it.
ULONG gatherRowBatch(PRECORDCORE record);
