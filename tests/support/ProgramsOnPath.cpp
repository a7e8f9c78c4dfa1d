/*
 * Saves PATH, VISUAL and EDITOR on construction, points PATH at a directory of do-nothing scripts,
 * and on destruction restores each saved variable, or unsets it when it had been unset.
 */
#include "tests/support/ProgramsOnPath.h"

#include <cstdlib>

namespace {

// nullopt keeps an unset variable apart from one set to an empty string, so the destructor can
// restore either.
std::optional<std::string> saved(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void put(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

std::optional<std::string> unlessEmpty(const std::string& value)
{
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

}  // namespace

ProgramsOnPath::ProgramsOnPath(const std::vector<std::string>& programs, const std::string& visual,
                               const std::string& editor)
    : path_(saved("PATH")), visual_(saved("VISUAL")), editor_(saved("EDITOR"))
{
    // Each script only exits with status 0, and mode 0755 makes it executable.
    for (const std::string& program : programs) dir_.writeFile(program, "#!/bin/sh\nexit 0\n", 0755);
    setenv("PATH", dir_.path().c_str(), 1);
    put("VISUAL", unlessEmpty(visual));
    put("EDITOR", unlessEmpty(editor));
}

ProgramsOnPath::~ProgramsOnPath()
{
    put("PATH", path_);
    put("VISUAL", visual_);
    put("EDITOR", editor_);
}
