// After a run under the progress dialog in which a file failed, exactly the
// rows of the files it left undone are selected (those that failed, and
// those a No or a Cancel kept it from), so that the user can act on them
// again. Window thread only, once the run has ended.
#pragma once

#include "platform/Platform.h"

// Selects those rows, at once or, with `rescan`, once the compare run that
// it asks for has refilled the view. False when no file of the run failed:
// nothing is done then.
bool selectUnfinishedRows(HWND container, bool rescan);
