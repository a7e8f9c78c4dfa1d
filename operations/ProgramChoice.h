// Which program Compare and Edit run. The stored setting stays as the user
// wrote it; only a default that came with the program, when no program of
// that name can be found, gives way to one this desktop has.
//
// Called on the worker thread for each file it hands to a program, and on
// the UI thread by the Configuration dialog to show the choice. It reads
// PATH and the environment each time and keeps nothing, so both may call it
// at once.
#pragma once

#include "platform/Platform.h"

#include <string>

// The settings a new profile starts with.
inline constexpr PCSZ DEFAULT_EDITOR = "E.EXE";
inline constexpr PCSZ DEFAULT_COMPARE = "KERLWISE.EXE";

// A program setting may carry arguments of its own (`kdiff3 --auto`,
// `"/opt/My Editor/ed" -f`): its first word, split as the platform splits
// arguments (a double-quoted part belongs to its word), is the program; the
// rest goes before the file paths, for the platform to split.
struct ProgramSetting {
    std::string program;
    PCSZ arguments;  // within the setting
};
ProgramSetting splitSetting(PCSZ setting);

struct ProgramChoice {
    std::string setting;     // to run, split as a stored setting is
    std::string found;       // the host path of its program; empty when none was found
    bool firstOnly = false;  // takes one file (the desktop's opener): the first path only
};

// For a stored default that cannot be found, the first found of meld,
// kdiff3, kompare and diffuse; else the stored setting.
ProgramChoice compareProgramToUse(PCSZ stored);

// For a stored default that cannot be found, $VISUAL, else $EDITOR, run in
// a terminal, else the desktop's opener xdg-open; else the stored setting.
ProgramChoice editorProgramToUse(PCSZ stored);
