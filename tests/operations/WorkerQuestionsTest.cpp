// A file that fails: the question, its answers, the list of skipped files
// at the end, and a Cancel that comes while the question is open.
#include "operations/OperationWorker.h"
#include "platform/PlatformDrives.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkerFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Five files, the second failing: Yes goes on with the rest, No stops after it.
TEST_F(OperationWorker, FiveFilesWithTheSecondFailing)
{
    enum class Fault { ReadOnlyTarget, MissingSource };
    struct Case {
        Fault fault;
        ULONG answer;
        std::set<std::string> copied;
        ULONG processed;
        int handled;
    };
    const Case cases[] = {
        {Fault::ReadOnlyTarget, MBID_YES, {"a", "c", "d", "e"}, 4, 5},
        {Fault::ReadOnlyTarget, MBID_NO, {"a"}, 1, 2},
        {Fault::MissingSource, MBID_YES, {"a", "c", "d", "e"}, 4, 5},
        {Fault::MissingSource, MBID_NO, {"a"}, 1, 2},
    };
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round++);
        TempDir from, to;
        useDirectories(from, to);
        for (size_t i = 0; i < names.size(); ++i) {
            from.writeFile(names[i], "new " + names[i] + std::string(i + 1, '+'));
            to.writeFile(names[i], "old " + names[i]);
        }
        if (c.fault == Fault::ReadOnlyTarget) chmod(to.host("b").c_str(), 0444);
        setBatch(names, from);
        if (c.fault == Fault::MissingSource) unlink(from.host("b").c_str());
        reportToStandIn();
        seen.clear();
        size_t boxesBefore = desktop::messageBoxes().size();
        desktop::answerNextMessageBox(c.answer);

        run(CMD_COPY_TO_TARGET);

        for (const std::string& name : names) {
            std::string expected = c.copied.count(name) ? "new " + name : "old " + name;
            if (c.copied.count(name)) expected += std::string(name[0] - 'a' + 1, '+');
            EXPECT_EQ(readFile(to.host(name)), expected) << name;
        }
        EXPECT_EQ(appState.processedCount, c.processed);
        EXPECT_EQ(seen, expectedMessages(c.handled));
        // The system's reason, on a line of its own.
        const std::string reason = c.fault == Fault::ReadOnlyTarget ? "Permission denied" : "No such file or directory";
        EXPECT_EQ(boxTextsFrom(boxesBefore), std::vector<std::string>{"Couldn't copy " + from.platform("b") + " to " +
                                                                      to.platform("b") + TAIL + "\n" + reason});
        // After a Yes the run ends naming the file it skipped.
        std::vector<std::string> skipped;
        if (c.answer == MBID_YES) skipped.push_back("1 file couldn't be copied and was skipped:\nb: " + reason);
        EXPECT_EQ(skippedListsFrom(boxesBefore), skipped);
    }
}

// One answer for the rest of a run: a Yes with "Do the same for the
// remaining files" checked skips every further failing file without
// asking; No stops as ever, checked or not. A run that skipped files ends
// with one box naming them, the first ten with their reasons, and how many
// more there were.
TEST_F(OperationWorker, OneAnswerForTheRemainingFilesAndTheSkippedList)
{
    struct Answer {
        ULONG answer;
        bool checked;
    };
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        size_t questions;
        bool goesOn;
    };
    const Case cases[] = {
        {"each failure asked, Yes", std::vector<Answer>(12, {MBID_YES, false}), 12, true},
        {"Yes with the box checked", {{MBID_YES, true}}, 1, true},
        {"Yes twice, then Yes with the box checked", {{MBID_YES, false}, {MBID_YES, false}, {MBID_YES, true}}, 3, true},
        {"No with the box checked", {{MBID_NO, true}}, 1, false},
    };
    std::vector<std::string> names, failing;
    for (int i = 1; i <= 14; ++i) {
        names.push_back("f" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        if (i != 3 && i != 8) failing.push_back(names.back());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir from, to;
        useDirectories(from, to);
        for (const std::string& name : names) {
            from.writeFile(name, "new " + name);
            const bool fails = std::find(failing.begin(), failing.end(), name) != failing.end();
            to.writeFile(name, "old " + name, fails ? 0444 : 0644);
        }
        setBatch(names, from);
        const size_t boxesBefore = desktop::messageBoxes().size();
        for (const Answer& a : c.answers) desktop::answerNextMessageBox(a.answer, a.checked);

        run(CMD_COPY_TO_TARGET);

        EXPECT_EQ(boxTextsFrom(boxesBefore).size(), c.questions);
        EXPECT_EQ(appState.processedCount, c.goesOn ? 2u : 0u);
        EXPECT_EQ(readFile(to.host("f03")), c.goesOn ? "new f03" : "old f03");
        EXPECT_EQ(readFile(to.host("f08")), c.goesOn ? "new f08" : "old f08");
        std::vector<std::string> lists;
        if (c.goesOn) {
            std::string list = "12 files couldn't be copied and were skipped:";
            for (size_t i = 0; i < 10; ++i) list += "\n" + failing[i] + ": Permission denied";
            lists.push_back(list + "\nand 2 more");
        }
        EXPECT_EQ(skippedListsFrom(boxesBefore), lists);
    }
}

// A Cancel that comes while a failure question is open stays in force
// after a Yes: no file after the failing one is touched.
TEST_F(OperationWorker, ACancelDuringAQuestionStaysAfterYes)
{
    for (const char* name : {"a", "b", "c"}) source.writeFile(name, std::string("new ") + name);
    target.writeFile("a", "old a", 0444);
    setBatch({"a", "b", "c"}, source);
    desktop::answerOnScreen(MBID_YES);
    desktop::whenMessageBoxShown([] {
        DosEnterCritSec();
        appState.operationActive = 0;
        DosExitCritSec();
    });
    run(CMD_COPY_TO_TARGET);
    EXPECT_EQ(readFile(target.host("a")), "old a");
    EXPECT_FALSE(exists(target.host("b")));
    EXPECT_FALSE(exists(target.host("c")));
    EXPECT_EQ(appState.processedCount, 0u);
    EXPECT_EQ(desktop::messageBoxes().size(), 1u);
}

// A directory and a name that make more than 260 characters fail that file
// with the command's text, naming the whole path; nothing is cut, and a
// command that does not use the other side's path is not held back by it.
TEST_F(OperationWorker, APathLongerThan260CharactersFailsWhole)
{
    // A directory inside `dir` whose platform path has `length` characters (0: `dir` itself).
    auto directoryOf = [](const TempDir& dir, size_t length) {
        if (length == 0) return dir.platform();
        size_t base = dir.platform().size() + 1;
        EXPECT_LT(base, length);
        std::string name(length - base, 'd');
        dir.makeDir(name);
        return dir.platform(name);
    };
    struct Case {
        size_t sourceLength, targetLength, nameLength;
        USHORT command;
        bool succeeds;
        const char* failure;
    };
    const Case cases[] = {
        {250, 0, 9, CMD_COPY_TO_TARGET, true, ""},  // exactly 260
        {250, 0, 10, CMD_COPY_TO_TARGET, false, "Couldn't copy $S to $T"},
        {0, 250, 10, CMD_COPY_TO_TARGET, false, "Couldn't copy $S to $T"},
        {0, 250, 10, CMD_SOURCE_DELETE, true, ""},
        {260, 0, 1, CMD_COPY_TO_TARGET, false, "Couldn't copy $S to $T"},  // no room for a separator
        {260, 0, 1, CMD_SOURCE_PROTECT, false, "Couldn't protect $S"},
        {0, 260, 1, CMD_TARGET_UNPROTECT, false, "Couldn't remove protection on $T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceLength) + "/" + std::to_string(c.targetLength) + "/" +
                     std::to_string(c.nameLength) + "/" + std::to_string(c.command));
        TempDir from, to;
        std::string sourceDir = directoryOf(from, c.sourceLength);
        std::string targetDir = directoryOf(to, c.targetLength);
        ASSERT_EQ(sourceDir.size(), c.sourceLength ? c.sourceLength : from.platform().size());
        setText(appState.sourceDir, sourceDir);
        setText(appState.targetDir, targetDir);
        std::string name(c.nameLength, 'n');
        char host[1024];
        std::string sourceHost =
            from.path() + (c.sourceLength ? "/" + sourceDir.substr(from.platform().size() + 1) : "");
        std::string targetHost = to.path() + (c.targetLength ? "/" + targetDir.substr(to.platform().size() + 1) : "");
        ASSERT_EQ(platformHostPath(sourceDir.c_str(), host, sizeof host), NO_ERROR);
        ASSERT_EQ(std::string(host), sourceHost);
        bool sourceSide =
            c.command == CMD_COPY_TO_TARGET || c.command == CMD_SOURCE_DELETE || c.command == CMD_SOURCE_PROTECT;
        std::string sideHost = sourceSide ? sourceHost : targetHost;
        std::string file = sideHost + "/" + name;
        FILE* out = std::fopen(file.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs("content", out);
        std::fclose(out);
        chmod(file.c_str(), 0644);
        freeBatch();
        auto* entry = static_cast<FileEntry*>(std::calloc(1, sizeof(FileEntry)));
        std::strcpy(entry->find.achName, name.c_str());
        entry->fileSize = 7;
        appState.batch.next = entry;
        appState.batch.fileSize = 7;
        size_t boxesBefore = desktop::messageBoxes().size();

        run(c.command);

        EXPECT_EQ(appState.processedCount, c.succeeds ? 1u : 0u);
        std::vector<std::string> expected;
        if (!c.succeeds)
            expected.push_back(
                replaced(replaced(c.failure, "$S", sourceDir + "\\" + name), "$T", targetDir + "\\" + name) + TAIL +
                "\nThe path would pass 260 characters");
        EXPECT_EQ(boxTextsFrom(boxesBefore), expected);
        if (c.command == CMD_COPY_TO_TARGET) {
            EXPECT_EQ(exists(targetHost + "/" + name), c.succeeds);
        }
        if (c.command == CMD_SOURCE_DELETE) {
            EXPECT_FALSE(exists(file));
        } else {
            EXPECT_EQ(readFile(file), "content");
            EXPECT_EQ(modeOf(file), 0644u);
        }
    }
}

}  // namespace
