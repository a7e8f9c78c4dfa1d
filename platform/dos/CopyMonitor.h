// The calling thread's copy monitor (DosSetCopyMonitor), as the copy of
// data asks it after each piece. Each thread sets and reads only its own.
#pragma once

#include "../PlatformTypes.h"

namespace dos {

// Whether the copy in hand may go on, having written `bytesDone` of its
// file; true when the thread has no monitor.
bool copyMayGoOn(ULONGLONG bytesDone);

}  // namespace dos
