// F5: both directories listed again as they now are, the selection kept by
// name and the view scrolled as it stood. Window thread only.
#pragma once

#include "platform/Platform.h"

#include <set>
#include <string>

// Notes the selected rows by the names of their halves, and how far the view
// is scrolled, and asks for a compare
// run of the same directories. False, and nothing done, without directories.
bool refreshView(HWND container);
// As refreshView, but the rows selected once the view is refilled are those
// with one of `names` in either half.
bool refreshSelecting(HWND container, const std::set<std::string>& names);
// After a compare run has ended: scrolls the view back and selects again the
// rows whose names were selected before a refresh, once that refresh's run
// has filled the view.
void refreshEnded(HWND container);
