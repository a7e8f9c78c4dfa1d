// What the window services add to semaphore waits and posts of the UI
// thread, and to started programs for the test desktop.
#pragma once

#include "../PlatformTypes.h"

#include <string>
#include <vector>

namespace dos {

// Returns true when it carried out the wait itself, with its result.
using UiWaitHook = bool (*)(HEV hev, ULONG timeout, APIRET* result);
using PostHook = void (*)();
void setUiWaitHooks(UiWaitHook wait, PostHook post);

// 0 when the semaphore is posted, ERROR_TIMEOUT when not, or an error.
APIRET tryWaitEventSem(HEV hev);

// Starts a program detached and never waits for it; arguments are passed as
// they are. 0, or the platform's error code.
APIRET startDetached(const std::string& program, const std::vector<std::string>& arguments);

// The test desktop records started programs instead of starting them: the
// hook returns true when it took the start, with the result to report.
using SessionHook = bool (*)(const std::string& program, const std::vector<std::string>& arguments,
                             APIRET* result);
void setSessionHook(SessionHook hook);

}  // namespace dos
