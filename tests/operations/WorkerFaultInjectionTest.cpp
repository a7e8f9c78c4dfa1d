// Faults met in the middle of a command, end to end: the main window's
// rows, the gathered batch, the worker and the platform's file services,
// in a child process that may run with a file-size limit or as an
// unprivileged user. Afterwards every file the user did not ask to change
// is as it was, byte for byte, and no temporary file is left.
#include "engine/CompareRun.h"
#include "operations/OperationBatch.h"
#include "operations/OperationWorker.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkerFixture.h"
#include "ui/StartUp.h"
#include "view/ContainerOperations.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Fault {
    FileSizeLimit,     // the disk fills in the middle of the second file
    SmallFileSystem,   // a 1 MiB tmpfs as the target directory
    SourceVanishes,    // deleted between gathering and copying
    ReadOnlyTarget,    // the target directory takes no new files
    TargetIsDirectory, // the name is a directory in the target
    ReadProtected,     // the source file cannot be read
};

struct FaultCase {
    const char* name;
    Fault fault;
    USHORT command;
    ULONG moveByCopy;
    std::set<std::string> failing;
    // The system's reason on the question's last line, where the command
    // itself met the fault.
    const char* reason = "";
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const FaultCase faultCases[] = {
    {"DiskFullByFileSizeLimit", Fault::FileSizeLimit, CMD_COPY_TO_TARGET, 0, {"b"}, "File too large"},
    {"DiskFullInAMoveByCopy", Fault::FileSizeLimit, CMD_SOURCE_MOVE, 1, {"b"}, "File too large"},
    {"DiskFullOnASmallFileSystem", Fault::SmallFileSystem, CMD_COPY_TO_TARGET, 0, {"b"}, "No space left on device"},
    {"SourceVanishesAfterGathering", Fault::SourceVanishes, CMD_COPY_TO_TARGET, 0, {"b"}, "No such file or directory"},
    {"SourceVanishesInAMove", Fault::SourceVanishes, CMD_SOURCE_MOVE, 0, {"b"}},
    {"ReadOnlyTargetDirectory", Fault::ReadOnlyTarget, CMD_COPY_TO_TARGET, 0, {"a", "b", "c"}, "Permission denied"},
    {"ReadOnlyTargetDirectoryInAMoveByCopy", Fault::ReadOnlyTarget, CMD_SOURCE_MOVE, 1, {"a", "b", "c"},
     "Permission denied"},
    {"TargetIsADirectory", Fault::TargetIsDirectory, CMD_COPY_TO_TARGET, 0, {"b"}, "Is a directory"},
    {"TargetIsADirectoryInAMoveByCopy", Fault::TargetIsDirectory, CMD_SOURCE_MOVE, 1, {"b"}, "Is a directory"},
    {"ReadProtectedSource", Fault::ReadProtected, CMD_COPY_TO_TARGET, 0, {"b"}, "Permission denied"},
};

struct Item {
    bool directory;
    off_t size;
    size_t hash;
    mode_t mode;
    bool operator==(const Item&) const = default;
};

void PrintTo(const Item& item, std::ostream* out)
{
    *out << (item.directory ? "dir" : "file") << " size " << item.size << " hash " << item.hash << " mode " << std::oct
         << item.mode << std::dec;
}

// Everything under a directory, hidden names included.
std::map<std::string, Item> snapshot(const std::string& dir)
{
    std::map<std::string, Item> items;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st;
        lstat(e.path().c_str(), &st);
        bool isDir = S_ISDIR(st.st_mode);
        std::string content = isDir ? "" : readFile(e.path());
        items[e.path().lexically_relative(dir).string()] = {isDir, isDir ? 0 : st.st_size,
                                                            std::hash<std::string>{}(content), st.st_mode & 07777};
    }
    return items;
}

void writeSized(const TempDir& dir, const std::string& name, size_t size, char fill)
{
    dir.writeFile(name, std::string(size, fill));
}

void giveTo(const std::string& dir, uid_t user)
{
    chown(dir.c_str(), user, user);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) lchown(e.path().c_str(), user, user);
}

class FaultInjection : public testing::TestWithParam<FaultCase> {
protected:
    void TearDown() override
    {
        if (mounted) umount2(target.path().c_str(), MNT_DETACH);
    }

    // In the child: the program's state and main window on a desktop of
    // its own, both directories compared, every row selected, the batch
    // gathered; then the late fault, the limit, and the run.
    std::string runThroughTheMainWindow(const FaultCase& c)
    {
        desktop::start();
        desktop::onDialog(DLG_ABOUT, [](HWND about) { desktop::pressEnter(WinWindowFromID(about, DID_OK)); });
        initialiseState();
        createMainWindow();
        desktop::pumpPending();
        std::strcpy(appState.sourceDir, source.platform().c_str());
        std::strcpy(appState.targetDir, target.platform().c_str());
        requestCompareRun();
        if (!desktop::pumpUntil([] { return !compareRunActive(); })) return "FAIL the compare run did not end";
        desktop::pumpPending();
        for (PRECORDCORE r = cnrNextRecord(appState.hwndContainer, nullptr); r;
             r = cnrNextRecord(appState.hwndContainer, r))
            WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));
        appState.currentCommand = c.command;
        if (gatherBatch(appState.hwndContainer) != 3) return "FAIL the batch does not hold the three files";

        if (c.fault == Fault::SourceVanishes) unlink(source.host("b").c_str());
        if (c.fault == Fault::FileSizeLimit) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 256 * 1024;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "FAIL no file-size limit";
        }
        if (c.fault == Fault::ReadOnlyTarget || c.fault == Fault::ReadProtected) {
            if (geteuid() == 0 && !becomeNobody())
                return std::string("SKIP cannot run as an unprivileged user: ") + std::strerror(errno);
        }

        appState.moveByCopy = c.moveByCopy;
        appState.hwndProgress = 0;
        for (int i = 0; i < 3; ++i) desktop::answerNextMessageBox(MBID_YES);
        startOperationThread(appState.currentCommand);
        waitForOperation();
        std::string report = "OK " + std::to_string(appState.processedCount.load()) + "\n";
        for (const desktop::MessageBoxSeen& box : desktop::messageBoxes())
            if (box.caption == "Tandrel" && box.style == QUESTION) report += box.text + "\n";
        return report;
    }

    TempDir source, target;
    bool mounted = false;
};

TEST_P(FaultInjection, LeavesEveryOtherFileAsItWas)
{
    const FaultCase& c = GetParam();
    if (c.fault == Fault::SmallFileSystem) {
        if (mount("tmpfs", target.path().c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno)
                         << "); the file-size limit cases fill the disk instead";
        mounted = true;
    }
    const bool move = c.command == CMD_SOURCE_MOVE;
    const size_t bigSize =
        c.fault == Fault::SmallFileSystem ? 2 << 20 : c.fault == Fault::FileSizeLimit ? 1 << 20 : 3000;
    writeSized(source, "a", 1500, 'a');
    writeSized(source, "b", bigSize, 'b');
    writeSized(source, "c", 2500, 'c');
    if (c.fault != Fault::TargetIsDirectory) target.writeFile("b", "the old b, which must survive");
    target.writeFile("x", "a file the command never names");
    if (c.fault == Fault::TargetIsDirectory) {
        target.makeDir("b");
        target.writeFile("b/inner", "inside the directory named b");
    }
    if (c.fault == Fault::ReadOnlyTarget || c.fault == Fault::ReadProtected) {
        chmod(source.path().c_str(), 0755);
        chmod(target.path().c_str(), 0755);
        giveTo(source.path(), NOBODY);
        giveTo(target.path(), NOBODY);
    }
    if (c.fault == Fault::ReadOnlyTarget) chmod(target.path().c_str(), 0555);
    if (c.fault == Fault::ReadProtected) {
        chown(source.host("b").c_str(), 0, 0);
        chmod(source.host("b").c_str(), 0000);
    }

    const auto sourceBefore = snapshot(source.path());
    const auto targetBefore = snapshot(target.path());

    std::string report = textFromChild([&] { return runThroughTheMainWindow(c); });
    if (report.rfind("SKIP ", 0) == 0) GTEST_SKIP() << report.substr(5);
    ASSERT_EQ(report.rfind("OK ", 0), 0u) << report;

    // What the user asked for happened to the files that did not fail;
    // nothing else changed.
    auto sourceAfter = sourceBefore;
    auto targetAfter = targetBefore;
    if (c.fault == Fault::SourceVanishes) sourceAfter.erase("b");
    std::vector<std::string> questions;
    for (const std::string name : {"a", "b", "c"}) {
        if (c.failing.count(name)) {
            questions.push_back(std::string(move ? "Couldn't move " : "Couldn't copy ") + source.platform(name) +
                                " to " + target.platform(name) + TAIL);
            // A move checks its source first: gone since the comparison.
            if (move && c.fault == Fault::SourceVanishes)
                questions.push_back(source.platform(name) + " changed since the comparison.");
            else
                questions.push_back(c.reason);
            continue;
        }
        targetAfter[name] = sourceBefore.at(name);
        if (move) sourceAfter.erase(name);
    }
    EXPECT_EQ(snapshot(source.path()), sourceAfter);
    EXPECT_EQ(snapshot(target.path()), targetAfter);

    std::istringstream lines(report.substr(3));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(std::stoul(line), 3 - c.failing.size()) << "files done";
    std::vector<std::string> asked;
    while (std::getline(lines, line)) asked.push_back(line);
    EXPECT_EQ(asked, questions);
}

INSTANTIATE_TEST_SUITE_P(OperationWorker, FaultInjection, testing::ValuesIn(faultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
