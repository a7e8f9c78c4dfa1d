// The system's words for a failure, as the worker's questions and its
// closing list of skipped files give them: the platform's words, and where
// the Trash failed rather than the file, how the user can delete or replace
// the file for good instead.
#pragma once

#include "platform/Platform.h"

#include <string>

// The words for the failure `rc` that the calling thread met last.
std::string failureWords(APIRET rc);
