// For one test: PATH is one temporary directory holding only the named
// executables (scripts that do nothing), VISUAL and EDITOR are as given
// (unset when empty). Everything is put back when it goes. Set and read
// on the test's thread before any thread that looks at them runs.
#pragma once

#include "tests/support/TempDir.h"

#include <optional>
#include <string>
#include <vector>

class ProgramsOnPath {
public:
    explicit ProgramsOnPath(const std::vector<std::string>& programs, const std::string& visual = "",
                            const std::string& editor = "");
    ~ProgramsOnPath();
    ProgramsOnPath(const ProgramsOnPath&) = delete;
    ProgramsOnPath& operator=(const ProgramsOnPath&) = delete;

    // The host path of a program in the directory.
    std::string path(const std::string& program) const { return dir_.host(program); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    std::optional<std::string> path_, visual_, editor_;
};
