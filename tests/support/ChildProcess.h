// Child processes for tests that need what a parent could not undo (a
// file-size limit, another user than root). The tests run as root; a test
// whose child cannot change user skips.
#pragma once

#include "platform/PlatformTypes.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The unprivileged user, and group, the tests act as.
constexpr uid_t NOBODY = 65534;

// Result of asUser when the child could not become the user.
constexpr APIRET NOT_THAT_USER = 254;

// Leaves every supplementary group and becomes user and group NOBODY for
// good; false when the system refuses.
bool becomeNobody();

// Runs `action` in a child process: its exit status (the low 8 bits of what
// it returned), 255 when it did not end normally.
APIRET exitStatusOf(const std::function<APIRET()>& action);

// Runs `action` in a child process as user `uid`, group `gid` and the
// supplementary `groups`: its exit status as exitStatusOf gives it, or
// NOT_THAT_USER.
APIRET asUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<APIRET()>& action);

// Runs `body` in a child process; the text it returns comes back through a
// pipe. "FAIL ..." when no child could be started or it did not end with
// status 0.
std::string textFromChild(const std::function<std::string()>& body);

// The same in a child that has become NOBODY first;
// "SKIP cannot become user 65534" when it could not.
std::string textAsNobody(const std::function<std::string()>& body);
