#include "ProgramChoice.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

ProgramSetting splitSetting(PCSZ setting)
{
    ProgramSetting split{{}, setting};
    PCSZ p = setting;
    while (*p == ' ' || *p == '\t') ++p;
    for (bool quoted = false; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
        if (*p == '"')
            quoted = !quoted;
        else
            split.program += *p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    split.arguments = p;
    return split;
}

namespace {

// The host path of a setting's program, empty when there is none.
std::string foundProgram(PCSZ setting)
{
    char path[CCHMAXPATH * 4];
    const std::string program = splitSetting(setting).program;
    return DosQueryProgramPath(program.c_str(), path, sizeof path) == NO_ERROR ? path : std::string();
}

// Names are blind to case on the platform the defaults come from.
bool isDefault(PCSZ stored, PCSZ defaultSetting)
{
    const ProgramSetting split = splitSetting(stored);
    return *split.arguments == '\0' &&
           std::ranges::equal(split.program, std::string_view(defaultSetting),
                              [](unsigned char a, unsigned char b) { return std::toupper(a) == std::toupper(b); });
}

// The first of the settings whose program is found.
bool firstFound(std::initializer_list<std::string> settings, ProgramChoice& choice)
{
    for (const std::string& setting : settings) {
        std::string found = foundProgram(setting.c_str());
        if (found.empty()) continue;
        choice = {setting, std::move(found)};
        return true;
    }
    return false;
}

// A terminal the usual way: Debian's alternative first, then the common
// ones, each with the option after which it runs a command.
bool inTerminal(const std::string& command, ProgramChoice& choice)
{
    return firstFound({"x-terminal-emulator -e " + command, "gnome-terminal -- " + command, "konsole -e " + command,
                       "xterm -e " + command},
                      choice);
}

// An editor named by the environment, when its own program is found.
bool fromEnvironment(PCSZ name, ProgramChoice& choice)
{
    PCSZ value = nullptr;
    if (DosScanEnv(name, &value) != NO_ERROR || foundProgram(value).empty()) return false;
    return inTerminal(value, choice);
}

ProgramChoice stored(PCSZ setting) { return {setting, foundProgram(setting)}; }

}  // namespace

ProgramChoice compareProgramToUse(PCSZ setting)
{
    ProgramChoice choice = stored(setting);
    if (!choice.found.empty() || !isDefault(setting, DEFAULT_COMPARE)) return choice;
    firstFound({"meld", "kdiff3", "kompare", "diffuse"}, choice);
    return choice;
}

ProgramChoice editorProgramToUse(PCSZ setting)
{
    ProgramChoice choice = stored(setting);
    if (!choice.found.empty() || !isDefault(setting, DEFAULT_EDITOR)) return choice;
    if (fromEnvironment("VISUAL", choice) || fromEnvironment("EDITOR", choice)) return choice;
    if (firstFound({"xdg-open"}, choice)) choice.firstOnly = true;
    return choice;
}
