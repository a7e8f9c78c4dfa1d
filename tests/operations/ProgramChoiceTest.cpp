// Which program Compare and Edit run: a default setting that cannot be
// found gives way to a program on PATH; any other setting stays.
#include "operations/ProgramChoice.h"
#include "tests/support/ProgramsOnPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::string stored;
    std::vector<std::string> onPath;
    std::string visual, editor;
    std::string setting;  // chosen
    std::string found;    // its program, within the PATH directory; empty for none
    bool firstOnly = false;
};

void expectChoice(const Case& c, ProgramChoice (*toUse)(PCSZ))
{
    SCOPED_TRACE(c.stored + " -> " + c.setting);
    const ProgramsOnPath programs(c.onPath, c.visual, c.editor);
    const ProgramChoice choice = toUse(c.stored.c_str());
    EXPECT_EQ(choice.setting, c.setting);
    EXPECT_EQ(choice.found, c.found.empty() ? "" : programs.path(c.found));
    EXPECT_EQ(choice.firstOnly, c.firstOnly);
}

TEST(ProgramChoice, CompareTakesTheFirstFoundForAMissingDefault)
{
    const Case cases[] = {
        {"KERLWISE.EXE", {"diffuse", "kompare", "kdiff3", "meld"}, "", "", "meld", "meld"},
        {"KERLWISE.EXE", {"diffuse", "kdiff3"}, "", "", "kdiff3", "kdiff3"},
        {"Kerlwise.EXE", {"diffuse", "kompare"}, "", "", "kompare", "kompare"},
        {" KERLWISE.EXE ", {"diffuse"}, "", "", "diffuse", "diffuse"},
        // None found: the stored name, for the failure question to name.
        {"KERLWISE.EXE", {}, "", "", "KERLWISE.EXE", ""},
        // The default itself, when there is one of that name.
        {"KERLWISE.EXE", {"KERLWISE.EXE", "meld"}, "", "", "KERLWISE.EXE", "KERLWISE.EXE"},
        // A setting of the user's own is never replaced, found or not.
        {"kdiff3 --auto", {"meld"}, "", "", "kdiff3 --auto", ""},
        {"KERLWISE.EXE -x", {"meld"}, "", "", "KERLWISE.EXE -x", ""},
        {"E.EXE", {"meld"}, "", "", "E.EXE", ""},
        {"kdiff3", {"kdiff3", "meld"}, "", "", "kdiff3", "kdiff3"},
        {"", {"meld"}, "", "", "", ""},
    };
    for (const Case& c : cases) expectChoice(c, compareProgramToUse);
}

TEST(ProgramChoice, EditorRunsTheEnvironmentsEditorInATerminalForAMissingDefault)
{
    const Case cases[] = {
        {"E.EXE",
         {"vim", "nano", "xterm", "x-terminal-emulator"},
         "vim",
         "nano",
         "x-terminal-emulator -e vim",
         "x-terminal-emulator"},
        {"E.EXE", {"vim", "nano", "xterm"}, "", "nano", "xterm -e nano", "xterm"},
        {"e.exe", {"nano", "konsole", "xterm"}, "vim", "nano", "konsole -e nano", "konsole"},  // no vim
        {"E.EXE", {"nano", "gnome-terminal", "konsole"}, "", "nano -w", "gnome-terminal -- nano -w", "gnome-terminal"},
        // No terminal, or no editor named: the desktop's opener, with one file.
        {"E.EXE", {"nano", "xdg-open"}, "", "nano", "xdg-open", "xdg-open", true},
        {"E.EXE", {"xterm", "xdg-open"}, "", "", "xdg-open", "xdg-open", true},
        {"E.EXE", {}, "vim", "nano", "E.EXE", ""},
        {"E.EXE", {"E.EXE", "xdg-open"}, "", "", "E.EXE", "E.EXE"},
        {"vi", {"xterm", "xdg-open"}, "", "nano", "vi", ""},
        {"\"/opt/My Editor/ed\" -f", {"xdg-open"}, "", "", "\"/opt/My Editor/ed\" -f", ""},
    };
    for (const Case& c : cases) expectChoice(c, editorProgramToUse);
}

// A file of that name that is not executable is not a program.
TEST(ProgramChoice, SkipsAFileThatIsNotExecutable)
{
    const ProgramsOnPath programs({"kdiff3"});
    programs.dir().writeFile("meld", "#!/bin/sh\n", 0644);
    const ProgramChoice choice = compareProgramToUse("KERLWISE.EXE");
    EXPECT_EQ(choice.setting, "kdiff3");
    EXPECT_EQ(choice.found, programs.path("kdiff3"));
}

}  // namespace
