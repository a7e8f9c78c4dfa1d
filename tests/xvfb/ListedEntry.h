// A listed entry made in memory, for the real-window checks that build a
// view from listings of their own, written 28 December 2025 at `hour`:58:58.
// The caller links it into a list, which frees it as every listing is freed.
#pragma once

#include "state/FileEntry.h"

#include <string>

FileEntry* listedEntry(const std::string& name, ULONGLONG size, int hour);
