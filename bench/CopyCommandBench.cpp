// The copy command as a user gives it: 1,000 files of about 1 GiB compared
// against an empty target, every row selected, Copy ---> given to the main
// window (offscreen), OK pressed in the progress dialog by the scripted
// desktop, timed until the dialog has closed; paired round by round with
// `cp -p` of the same files into a fresh directory. Every round is kept, and
// each copy made by the command is checked against the source.
//   copy_command_bench [--rounds 5] [--dir DIRECTORY]
#include "BenchSupport.h"
#include "engine/CompareRun.h"
#include "operations/OperationWorker.h"
#include "platform/Platform.h"
#include "platform/testing/ScriptedDesktop.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "ui/StartUp.h"
#include "view/ContainerOperations.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr unsigned long long MiB = 1ull << 20, KiB = 1ull << 10;
constexpr int FILE_COUNT = 1000;

int failures = 0;

void fail(const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "copy_command_bench: error: %s\n", what.c_str());
    ++failures;
}

using Options = RoundsOptions;

struct SourceFile {
    std::string name;
    unsigned long long size;
};

// Five files of 64-256 MiB, 45 of 1-9 MiB and 950 of 0-412 KiB (one of
// them empty): about 1 GiB. The names are scrambled so that the large files
// are spread through the batch, which runs in name order.
std::vector<SourceFile> plannedFiles()
{
    std::vector<unsigned long long> sizes = {256 * MiB, 128 * MiB, 96 * MiB, 64 * MiB, 64 * MiB};
    for (unsigned long long i = 0; i < 45; ++i) sizes.push_back((1 + i % 9) * MiB);
    for (unsigned long long i = 0; i < 950; ++i) sizes.push_back(i * 7919 % 413 * KiB + i * 31 % 1024);
    std::vector<SourceFile> files;
    for (size_t i = 0; i < sizes.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04zu.dat", i * 7919 % FILE_COUNT);
        files.push_back({name, sizes[i]});
    }
    return files;
}

// Random bytes throughout, written once: no sparse file and nothing that a
// file system could compress or share.
bool writeSources(const fs::path& dir, const std::vector<SourceFile>& files)
{
    std::mt19937_64 random(42);
    std::vector<unsigned long long> block(MiB / sizeof(unsigned long long));
    for (const SourceFile& file : files) {
        int fd = open((dir / file.name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        for (unsigned long long done = 0; done < file.size;) {
            size_t n = static_cast<size_t>(std::min<unsigned long long>(MiB, file.size - done));
            for (size_t j = 0; j < (n + 7) / 8; ++j) block[j] = random();
            if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
                close(fd);
                return false;
            }
            done += n;
        }
        if (close(fd) != 0) return false;
    }
    return true;
}

// A fresh, empty directory for one copy. Nothing is deleted between the
// rounds: on a file system mounted with discard, deleting a gigabyte makes
// the device busy during the next round. The sync leaves no dirty page of
// an earlier copy to be written back during this one.
void freshDirectory(const fs::path& dir)
{
    fs::create_directories(dir);
    sync();
}

double timeCp(const fs::path& source, const fs::path& target, const std::vector<SourceFile>& files)
{
    freshDirectory(target);
    // The same as `cp -p SRC/* TARGET/`, without a shell in the timing.
    std::vector<std::string> words = {"cp", "-p"};
    std::vector<std::string> sorted;
    for (const SourceFile& file : files) sorted.push_back((source / file.name).string());
    std::sort(sorted.begin(), sorted.end());
    words.insert(words.end(), sorted.begin(), sorted.end());
    words.push_back(target.string() + "/");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid;
    int rc = posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    double elapsed = since(start);
    if (rc != 0)
        fail(std::string("could not start cp: ") + std::strerror(rc));
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("cp -p into " + target.string() + " failed");
    return elapsed;
}

// What the progress dialog did, seen through a subclass of it.
struct DialogSeen {
    bool opened = false;
    bool endedByWorker = false;  // UM_PROGRESS_DONE closed it (result 1)
    bool cancelled = false;
    int fileMessages = 0;
    Clock::time_point closed;
};

DialogSeen seen;
PFNWP progressProc = nullptr;

MRESULT watchingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_PROGRESS_FILE) ++seen.fileMessages;
    if (msg == UM_PROGRESS_DONE) seen.endedByWorker = true;
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_CANCEL) seen.cancelled = true;
    MRESULT result = progressProc(hwnd, msg, mp1, mp2);
    // Sent once the modal loop has ended, as the dialog is taken down.
    if (msg == WM_DESTROY) seen.closed = Clock::now();
    return result;
}

ULONG rowCount()
{
    CNRINFO info{};
    WinSendMsg(appState.hwndContainer, CM_QUERYCNRINFO, &info, MPFROMSHORT(sizeof info));
    return info.cRecords;
}

bool compare(const fs::path& source, const fs::path& target)
{
    std::strcpy(appState.sourceDir, platformPath(source).c_str());
    std::strcpy(appState.targetDir, platformPath(target).c_str());
    requestCompareRun();
    bool ended = desktop::pumpUntil([] { return !compareRunActive(); }, 120000);
    desktop::pumpPending();
    return ended;
}

// One copy command into a fresh target: the compare and the selection
// untimed, then the time from the command until the dialog has closed. The
// rescan that follows is waited for, untimed, before anything else runs.
double timeCommand(const fs::path& source, const fs::path& target)
{
    fs::create_directories(target);
    if (!compare(source, target)) fail("the compare of " + target.string() + " did not end");
    if (rowCount() != FILE_COUNT)
        fail("the view shows " + std::to_string(rowCount()) + " rows before the copy, expected " +
             std::to_string(FILE_COUNT));
    HWND view = appState.hwndContainer;
    for (PRECORDCORE r = cnrNextRecord(view, nullptr); r; r = cnrNextRecord(view, r))
        WinSendMsg(view, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));
    desktop::pumpPending();

    seen = DialogSeen{};
    desktop::onDialog(DLG_PROGRESS, [](HWND dialog) {
        seen.opened = true;
        progressProc = WinSubclassWindow(dialog, watchingProc);
        desktop::click(WinWindowFromID(dialog, DID_OK));
    });
    size_t boxesBefore = desktop::messageBoxes().size();
    sync();

    auto start = Clock::now();
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_COPY_TO_TARGET), nullptr);
    double elapsed = std::chrono::duration<double>(seen.closed - start).count();

    if (!desktop::pumpUntil([] { return !compareRunActive() && !operationRunning(); }, 120000))
        fail("the rescan after the copy into " + target.string() + " did not end");
    desktop::pumpPending();

    if (!seen.opened || !progressProc) fail("the progress dialog did not open");
    if (!seen.endedByWorker || seen.cancelled)
        fail("the progress dialog was not closed by the worker's end");
    if (appState.processedCount != FILE_COUNT)
        fail("the worker copied " + std::to_string(appState.processedCount.load()) + " files, expected " +
             std::to_string(FILE_COUNT));
    if (seen.fileMessages != 2 * FILE_COUNT)
        fail("the dialog took " + std::to_string(seen.fileMessages) + " file messages, expected " +
             std::to_string(2 * FILE_COUNT));
    if (desktop::messageBoxes().size() != boxesBefore) fail("a failure question was asked during the copy");
    if (rowCount() != FILE_COUNT || appState.differences != 0)
        fail("the rescan shows " + std::to_string(rowCount()) + " rows and " +
             std::to_string(appState.differences.load()) + " differences, expected " + std::to_string(FILE_COUNT) +
             " and 0");
    progressProc = nullptr;
    return elapsed;
}

// Every file there with the source's size and last-write time, and nothing
// else (no temporary file left behind).
void checkSizes(const fs::path& source, const fs::path& target, const std::vector<SourceFile>& files)
{
    long entries = std::distance(fs::directory_iterator(target), fs::directory_iterator());
    if (entries != FILE_COUNT)
        fail(target.string() + " holds " + std::to_string(entries) + " entries, expected " +
             std::to_string(FILE_COUNT));
    for (const SourceFile& file : files) {
        struct stat from, to;
        if (stat((target / file.name).c_str(), &to) != 0) {
            fail((target / file.name).string() + " is missing");
            continue;
        }
        if (static_cast<unsigned long long>(to.st_size) != file.size)
            fail((target / file.name).string() + " has " + std::to_string(to.st_size) + " bytes, expected " +
                 std::to_string(file.size));
        if (stat((source / file.name).c_str(), &from) == 0 && from.st_mtim.tv_sec != to.st_mtim.tv_sec)
            fail((target / file.name).string() + " has another last-write time than its source");
    }
}

bool sameBytes(const fs::path& a, const fs::path& b)
{
    int fa = open(a.c_str(), O_RDONLY | O_CLOEXEC), fb = open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> x(MiB), y(MiB);
    while (same) {
        ssize_t n = read(fa, x.data(), x.size()), m = read(fb, y.data(), y.size());
        if (n < 0 || n != m || std::memcmp(x.data(), y.data(), static_cast<size_t>(n)) != 0) same = false;
        if (n <= 0) break;
    }
    if (fa >= 0) close(fa);
    if (fb >= 0) close(fb);
    return same;
}

}  // namespace

int main(int argc, char** argv)
{
    std::optional<Options> parsed = parseRoundsOptions(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "usage: copy_command_bench [--rounds N (5 or more)] [--dir DIRECTORY]\n");
        return 2;
    }
    const Options& options = *parsed;

    std::vector<SourceFile> files = plannedFiles();
    unsigned long long totalBytes = 0;
    for (const SourceFile& file : files) totalBytes += file.size;

    fs::path work = options.base / ("tandrel-copy-command-bench-" + std::to_string(getpid()));
    fs::path source = work / "source";
    // The longest path the worker builds: the target of a round, a separator and a name.
    if (platformPath(work / "command" / "999" / files.front().name).size() > CCHMAXPATH) {
        std::fprintf(stderr, "copy_command_bench: %s is too long a directory to work in\n", work.c_str());
        return 2;
    }
    // The source and two copies a round stay until the end.
    struct statvfs disk;
    unsigned long long needed = (2ull * options.rounds + 1) * totalBytes + 1024 * MiB;
    if (statvfs(options.base.c_str(), &disk) != 0 ||
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < needed) {
        std::fprintf(stderr, "copy_command_bench: %s needs %.1f GiB free\n", options.base.c_str(),
                     needed / 1073741824.0);
        return 2;
    }

    fs::create_directories(source);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("copy_command_bench: %d rounds; %ld cores online, load average %.2f %.2f %.2f at start; "
                "work directory %s\n",
                options.rounds, sysconf(_SC_NPROCESSORS_ONLN), load[0], load[1], load[2], work.c_str());
    auto made = Clock::now();
    if (!writeSources(source, files)) {
        std::fprintf(stderr, "copy_command_bench: could not write the files in %s: %s\n", source.c_str(),
                     std::strerror(errno));
        fs::remove_all(work);
        return 2;
    }
    sync();
    std::printf("%d files, %.1f MiB (largest %.0f MiB, %zu of 1 MiB or less), written in %.1f s\n", FILE_COUNT,
                totalBytes / double(MiB), files.front().size / double(MiB),
                static_cast<size_t>(std::count_if(files.begin(), files.end(),
                                                  [](const SourceFile& f) { return f.size <= MiB; })),
                since(made));

    fs::path profile = work / "user.ini";
    useOwnProfile(profile);
    desktop::start();
    initialiseState();
    createMainWindow();
    desktop::pumpPending();

    std::printf("command: compare with a fresh empty target, select all rows, WM_COMMAND CMD_COPY_TO_TARGET, OK\n"
                "         pressed in the progress dialog; timed from the command until the dialog has closed\n");
    std::printf("cp -p:   cp -p SOURCE/f0000.dat ... SOURCE/f0999.dat FRESH_TARGET/ (spawned, wall time)\n");
    std::printf("%7s %8s %11s %9s %14s\n", "round", "first", "command s", "cp -p s", "command/cp -p");

    std::vector<double> commands, cps, ratios;
    for (int round = 1; round <= options.rounds && failures == 0; ++round) {
        fs::path viaCommand = work / "command" / std::to_string(round), viaCp = work / "cp" / std::to_string(round);
        // The pair in alternation, so that neither always meets the other's writes.
        bool commandFirst = round % 2 == 1;
        double c, p;
        if (commandFirst) {
            c = timeCommand(source, viaCommand);
            p = timeCp(source, viaCp, files);
        } else {
            p = timeCp(source, viaCp, files);
            c = timeCommand(source, viaCommand);
        }
        checkSizes(source, viaCommand, files);
        commands.push_back(c);
        cps.push_back(p);
        ratios.push_back(c / p);
        std::printf("%7d %8s %11.3f %9.3f %14.2f\n", round, commandFirst ? "command" : "cp -p", c, p, ratios.back());
        std::fflush(stdout);
    }

    if (!commands.empty()) {
        Spread cs = spread(commands), ps = spread(cps), rs = spread(ratios);
        std::printf("%7s %8s %11.3f %9.3f %14.2f\n", "min", "", cs.min, ps.min, rs.min);
        std::printf("%7s %8s %11.3f %9.3f %14.2f\n", "median", "", cs.median, ps.median, rs.median);
        std::printf("%7s %8s %11.3f %9.3f %14.2f\n", "max", "", cs.max, ps.max, rs.max);
        std::printf("median throughput: command %.0f MiB/s, cp -p %.0f MiB/s\n", totalBytes / double(MiB) / cs.median,
                    totalBytes / double(MiB) / ps.median);
        std::printf("ratio median %.2f (min %.2f, max %.2f) over %zu pairs\n", rs.median, rs.min, rs.max,
                    ratios.size());
    }

    // Once, after the timing: the first round's copies byte for byte.
    int differing = 0;
    for (const SourceFile& file : files)
        if (!sameBytes(source / file.name, work / "command" / "1" / file.name)) {
            fail((work / "command" / "1" / file.name).string() + " differs from its source");
            if (++differing == 10) break;
        }
    if (differing == 0)
        std::printf("round 1's %d copies by the command equal their sources byte for byte\n", FILE_COUNT);

    releaseState();
    fs::remove_all(work);
    if (failures) std::fprintf(stderr, "copy_command_bench: %d error(s); the figures above do not stand\n", failures);
    return failures ? 1 : 0;
}
