// What the benchmarks share: their clock, the spread of a column of timings,
// a host path in the platform's form, a complete profile so that no first-run dialog waits for a user,
// and another program found on PATH and timed as a whole process.
#pragma once

#include "platform/Platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using Clock = std::chrono::steady_clock;

// Seconds from `start` until now.
inline double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Spread {
    double min, median, max;
};

inline Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

// The options of a bench that times rounds in a scratch directory: --rounds N
// (5 or more: fewer leave a median that one disturbed round can move) and
// --dir DIRECTORY ($TMPDIR, else /tmp); none when anything else is given.
struct RoundsOptions {
    int rounds = 5;
    std::filesystem::path base;
};

inline std::optional<RoundsOptions> parseRoundsOptions(int argc, char** argv)
{
    RoundsOptions options;
    const char* tmp = std::getenv("TMPDIR");
    options.base = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool hasValue = i + 1 < argc;
        if (word == "--rounds" && hasValue) {
            options.rounds = std::atoi(argv[++i]);
            if (options.rounds < 5) return std::nullopt;
        } else if (word == "--dir" && hasValue) {
            options.base = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// A host path as the platform names it, on drive C: with backslashes.
inline std::string platformPath(const std::filesystem::path& host)
{
    std::string path = "C:" + host.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

inline void seedProfile()
{
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE");
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "KERLWISE.EXE");
    FATTRS font{};
    font.usRecordLength = sizeof font;
    std::strcpy(font.szFacename, "DejaVu Sans");
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "FAttrs", &font, sizeof font);
    USHORT size = 9;
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, sizeof size);
}

// The program in this process offscreen, with a complete profile of its own
// at `profile`: the bench's own main window, never the user's settings.
inline void useOwnProfile(const std::filesystem::path& profile)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("USER_INI", profile.c_str(), 1);
    seedProfile();
}

// The full path of `name` on PATH; empty when it is not there.
inline std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// A program to spawn: the variables it gets beyond the bench's own
// environment, its words (the first a full path), and the files its
// stdout and stderr go to.
struct Command {
    std::vector<std::string> setVariables;
    std::vector<std::string> words;
    std::string output = "/dev/null";
    std::string errors = "/dev/null";

    std::string text() const
    {
        std::string line;
        for (const auto& part : {setVariables, words})
            for (const std::string& word : part) line += (line.empty() ? "" : " ") + word;
        return line;
    }
};

struct Outcome {
    double seconds = 0;
    bool ok = false;      // it ended by itself with status 0
    int exitStatus = -1;  // -1 when it did not start or ended by a signal
    std::string error;    // what went wrong, when not ok
};

// Wall time from posix_spawn to waitpid.
inline Outcome spawnTimed(const Command& command)
{
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v) {
        std::string entry = *v;
        bool replaced =
            std::any_of(command.setVariables.begin(), command.setVariables.end(), [&](const std::string& s) {
                return entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
            });
        if (!replaced) variables.push_back(entry);
    }
    variables.insert(variables.end(), command.setVariables.begin(), command.setVariables.end());
    std::vector<std::string> words = command.words;
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, command.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    Outcome outcome;
    auto start = Clock::now();
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    outcome.seconds = since(start);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0 && WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    outcome.ok = outcome.exitStatus == 0;
    if (rc != 0)
        outcome.error = "could not start " + command.text() + ": " + std::strerror(rc);
    else if (!outcome.ok)
        outcome.error =
            command.text() + (WIFEXITED(status) ? " exited with status " + std::to_string(outcome.exitStatus)
                                                : " ended by signal " + std::to_string(WTERMSIG(status)));
    return outcome;
}
