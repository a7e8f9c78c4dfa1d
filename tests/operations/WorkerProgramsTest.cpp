// Compare, Edit and Open: the programs and the desktop the worker hands
// files to, and the questions when they cannot take them.
#include "operations/OperationWorker.h"
#include "platform/PlatformDrives.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The compare program gets the source and the target file, the editor the
// file of the command's side and its namesake; each path is one argument,
// blanks and all, and a drive root gets no second separator.
TEST_F(OperationWorker, StartsTheProgramsWithEachPathAsOneArgument)
{
    TempDir mapped;
    ASSERT_EQ(platformMapDrive('D', mapped.path().c_str()), NO_ERROR);
    using Arguments = std::vector<std::string>;
    struct Case {
        USHORT command;
        std::string sourceDir, targetDir;
        std::vector<std::string> names;
        std::string program;
        std::vector<Arguments> arguments;
        std::vector<std::string> failures;
        // The setting as the user wrote it, when it carries arguments.
        std::string setting = "";
    };
    // The program's own name, as the setting gives it.
    const std::string NOT_FOUND = "\nProgram not found: ";
    const Case cases[] = {
        {CMD_COMPARE, "C:\\", "C:\\WORK", {"FOO.TXT", "a b.c", "z"}, "Kerlwise.EXE",
         {{"/FOO.TXT", "/WORK/FOO.TXT"}, {"/a b.c", "/WORK/a b.c"}, {"/z", "/WORK/z"}},
         {"Couldn't compare C:\\FOO.TXT and C:\\WORK\\FOO.TXT with Kerlwise.EXE" + TAIL + NOT_FOUND + "Kerlwise.EXE",
          "Couldn't compare C:\\a b.c and C:\\WORK\\a b.c with Kerlwise.EXE" + TAIL + NOT_FOUND + "Kerlwise.EXE",
          "Couldn't compare C:\\z and C:\\WORK\\z with Kerlwise.EXE" + TAIL + NOT_FOUND + "Kerlwise.EXE"}},
        {CMD_SOURCE_EDIT, "C:\\A", "D:\\B", {"FOO.TXT"}, "E.EXE", {{"/A/FOO.TXT", mapped.path() + "/B/FOO.TXT"}},
         {"Couldn't edit C:\\A\\FOO.TXT with E.EXE" + TAIL + NOT_FOUND + "E.EXE"}},
        {CMD_TARGET_EDIT, "C:\\My Work", "C:\\WORK", {"My File.txt"}, "E.EXE",
         {{"/WORK/My File.txt", "/My Work/My File.txt"}},
         {"Couldn't edit C:\\WORK\\My File.txt with E.EXE" + TAIL + NOT_FOUND + "E.EXE"}},
        {CMD_COMPARE, "C:\\A", "C:\\B", {"x"}, "kdiff3", {{"--auto", "/A/x", "/B/x"}},
         {"Couldn't compare C:\\A\\x and C:\\B\\x with kdiff3 --auto" + TAIL + NOT_FOUND + "kdiff3"}, "kdiff3 --auto"},
        {CMD_SOURCE_EDIT, "C:\\A", "C:\\B", {"x"}, "/opt/My Editor/ed", {{"-f", "two words", "/A/x", "/B/x"}},
         {"Couldn't edit C:\\A\\x with \"/opt/My Editor/ed\" -f \"two words\"" + TAIL + NOT_FOUND +
          "/opt/My Editor/ed"},
         "\"/opt/My Editor/ed\" -f \"two words\""},
        // A row of a whole tree: its name is its path below the compared directory.
        {CMD_COMPARE, "C:\\A", "C:\\B", {"sub\\dir\\x.c"}, "Kerlwise.EXE", {{"/A/sub/dir/x.c", "/B/sub/dir/x.c"}},
         {"Couldn't compare C:\\A\\sub\\dir\\x.c and C:\\B\\sub\\dir\\x.c with Kerlwise.EXE" + TAIL + NOT_FOUND +
          "Kerlwise.EXE"}},
        {CMD_TARGET_EDIT, "C:\\A", "C:\\B", {"sub\\x.c"}, "E.EXE", {{"/B/sub/x.c", "/A/sub/x.c"}},
         {"Couldn't edit C:\\B\\sub\\x.c with E.EXE" + TAIL + NOT_FOUND + "E.EXE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        setText(appState.sourceDir, c.sourceDir);
        setText(appState.targetDir, c.targetDir);
        setText(appState.compareProgram, c.setting.empty() ? "Kerlwise.EXE" : c.setting);
        setText(appState.editorProgram, c.setting.empty() ? "E.EXE" : c.setting);
        setBatch(c.names, source);

        // Started: each program once per file, nothing asked, nothing counted.
        desktop::recordSessions(NO_ERROR);
        size_t sessionsBefore = desktop::sessions().size();
        size_t boxesBefore = desktop::messageBoxes().size();
        run(c.command);
        std::vector<desktop::SessionSeen> started = desktop::sessions();
        ASSERT_EQ(started.size() - sessionsBefore, c.arguments.size());
        for (size_t i = 0; i < c.arguments.size(); ++i) {
            EXPECT_EQ(started[sessionsBefore + i].program, c.program);
            EXPECT_EQ(started[sessionsBefore + i].arguments, c.arguments[i]);
        }
        EXPECT_EQ(boxTextsFrom(boxesBefore), std::vector<std::string>{});
        EXPECT_EQ(appState.processedCount, 0u);

        // Not started: the question names the paths as the program would have had them.
        desktop::recordSessions(ERROR_FILE_NOT_FOUND);
        for (size_t i = 0; i < c.names.size(); ++i) desktop::answerNextMessageBox(MBID_YES);
        boxesBefore = desktop::messageBoxes().size();
        run(c.command);
        EXPECT_EQ(boxTextsFrom(boxesBefore), c.failures);
        EXPECT_EQ(appState.processedCount, 0u);
    }
}

// A default setting with no program of its name runs what stands in for it
// (the desktop's opener with the one file); the question names what it tried.
TEST_F(OperationWorker, RunsTheStandInForAMissingDefault)
{
    const ProgramsOnPath programs({"kdiff3", "xdg-open"});
    setText(appState.sourceDir, "C:\\A");
    setText(appState.targetDir, "C:\\B");
    setBatch({"x"}, source);
    struct Case {
        USHORT command;
        std::string program;
        std::vector<std::string> arguments;
        std::string failure;
    };
    const Case cases[] = {
        {CMD_COMPARE, "kdiff3", {"/A/x", "/B/x"},
         "Couldn't compare C:\\A\\x and C:\\B\\x with kdiff3" + TAIL + "\nProgram not found: kdiff3"},
        {CMD_SOURCE_EDIT, "xdg-open", {"/A/x"},
         "Couldn't edit C:\\A\\x with xdg-open" + TAIL + "\nProgram not found: xdg-open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        desktop::recordSessions(NO_ERROR);
        size_t sessionsBefore = desktop::sessions().size();
        run(c.command);
        std::vector<desktop::SessionSeen> started = desktop::sessions();
        ASSERT_EQ(started.size(), sessionsBefore + 1);
        EXPECT_EQ(started.back().program, c.program);
        EXPECT_EQ(started.back().arguments, c.arguments);
        EXPECT_EQ(appState.editorProgram, std::string("E.EXE"));  // the setting stays

        desktop::recordSessions(ERROR_FILE_NOT_FOUND);
        desktop::answerNextMessageBox(MBID_YES);
        size_t boxesBefore = desktop::messageBoxes().size();
        run(c.command);
        EXPECT_EQ(boxTextsFrom(boxesBefore), std::vector<std::string>{c.failure});
    }
}

// A path with a double quote in it cannot travel as one quoted argument:
// the program is not started with it, the file fails.
TEST_F(OperationWorker, APathWithAQuoteIsNotHandedToAProgram)
{
    desktop::recordSessions(NO_ERROR);
    setText(appState.sourceDir, "C:\\x");
    setText(appState.targetDir, "C:\\y");
    setBatch({"say \"hi\" b.txt"}, source);
    run(CMD_COMPARE);
    EXPECT_TRUE(desktop::sessions().empty());
    EXPECT_EQ(boxTextsFrom(0), std::vector<std::string>{"Couldn't compare C:\\x\\say \"hi\" b.txt and "
                                                         "C:\\y\\say \"hi\" b.txt with Kerlwise.EXE" +
                                                         TAIL +
                                                         "\nA path holds a double quote, which can't be passed to "
                                                         "the program"});
}

// Open hands an existing file to the desktop's default application; a file
// the desktop has no object for is a failure of that file.
TEST_F(OperationWorker, OpensWithTheDesktopOrAsks)
{
    struct Case {
        USHORT command;
        const TempDir& side;
    };
    const Case cases[] = {{CMD_SOURCE_OPEN, source}, {CMD_TARGET_OPEN, target}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        c.side.writeFile("here.txt", "x");
        setBatch({"here.txt", "gone.txt", "here.txt"}, c.side);
        desktop::answerNextMessageBox(MBID_YES);
        size_t opened = desktop::openedObjects().size();
        size_t boxesBefore = desktop::messageBoxes().size();
        run(c.command);
        std::vector<std::string> objects = desktop::openedObjects();
        EXPECT_EQ(std::vector<std::string>(objects.begin() + static_cast<long>(opened), objects.end()),
                  (std::vector<std::string>{c.side.host("here.txt"), c.side.host("here.txt")}));
        EXPECT_EQ(boxTextsFrom(boxesBefore),
                  std::vector<std::string>{"Couldn't open " + c.side.platform("gone.txt") + TAIL +
                                           "\nNo such file or directory"});
        EXPECT_EQ(appState.processedCount, 0u);
    }
}

// An opener that cannot be started is a failure of the file, never taken
// for an opening.
TEST_F(OperationWorker, AnOpenerThatCannotStartFailsTheFile)
{
    source.writeFile("here.txt", "x");
    setBatch({"here.txt"}, source);
    desktop::failOpening(true);
    run(CMD_SOURCE_OPEN);
    EXPECT_EQ(boxTextsFrom(0), std::vector<std::string>{"Couldn't open " + source.platform("here.txt") + TAIL +
                                                        "\nThe desktop's opener could not be started"});
}

}  // namespace
