#include "OperationWorker.h"

void OperationThread(ULONG) {}

void startOperationThread() {}

bool operationRunning() { return false; }

void waitForOperation() {}
