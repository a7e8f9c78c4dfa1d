#include "AppState.h"

// Static storage: every field starts as zero.
AppState appState;

bool linksAreRows() { return appState.includeSubdirectories != 0 || appState.showHiddenFiles != 0; }
