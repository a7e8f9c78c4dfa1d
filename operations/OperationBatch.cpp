#include "OperationBatch.h"

ULONG gatherBatch(HWND) { return 0; }
