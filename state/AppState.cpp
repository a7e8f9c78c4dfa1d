#include "AppState.h"

// Static storage: every field starts as zero.
AppState appState;
