// The whole compare run, on the real main window and pair view (offscreen),
// for 1,000 / 10,000 / 100,000 files a side, beside `rsync -n -d -i` and
// `find -maxdepth 1 -printf` on the same directories in the same run.
//   compare_bench [work directory] [largest count]
#include "engine/CompareRun.h"
#include "engine/DirectoryListing.h"
#include "platform/Platform.h"
#include "state/AppState.h"
#include "ui/StartUp.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void writeFile(const fs::path& path, size_t size, time_t mtime)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    static const std::string filler(4096, 'x');
    (void)!write(fd, filler.data(), size);
    timespec times[2] = {{mtime, 0}, {mtime, 0}};
    futimens(fd, times);
    close(fd);
}

// Half the names on both sides and equal, a fifth newer on the source side,
// a tenth newer on the target side, a tenth on one side only, each way.
void makeDirectories(const fs::path& source, const fs::path& target, int count)
{
    fs::create_directories(source);
    fs::create_directories(target);
    const time_t base = 1767225600;  // 2026-01-01
    for (int i = 0; i < count; ++i) {
        std::string name = "file" + std::to_string(i * 7919 % 1000003) + ".dat";
        size_t size = static_cast<size_t>(i % 97);
        int kind = i % 10;
        if (kind < 5) {
            writeFile(source / name, size, base + i);
            writeFile(target / name, size, base + i);
        } else if (kind < 7) {
            writeFile(source / name, size, base + i + 3600);
            writeFile(target / name, size, base + i);
        } else if (kind < 8) {
            writeFile(source / name, size, base + i);
            writeFile(target / name, size + 1, base + i + 60);
        } else if (kind < 9) {
            writeFile(source / name, size, base + i);
            writeFile(target / ("t" + name), size, base + i);  // the target's one-sided file
        } else {
            writeFile(source / ("s" + name), size, base + i);
            writeFile(target / name, size, base + i);
        }
    }
}

double runCommand(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double elapsed = since(start);
    posix_spawn_file_actions_destroy(&actions);
    return elapsed;
}

std::string platformPath(const fs::path& host)
{
    std::string path = "C:" + host.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// One compare run, from the request to its end, on the window thread's loop.
double timeCompareRun(const fs::path& source, const fs::path& target)
{
    std::strcpy(appState.sourceDir, platformPath(source).c_str());
    std::strcpy(appState.targetDir, platformPath(target).c_str());
    auto start = Clock::now();
    requestCompareRun();
    QMSG message;
    while (compareRunActive() && WinGetMsg(1, &message, 0, 0, 0)) WinDispatchMsg(1, &message);
    return since(start);
}

double timeListings(const fs::path& source, const fs::path& target)
{
    auto start = Clock::now();
    for (const fs::path& dir : {source, target}) {
        FileList list{};
        ULONG count;
        ULONGLONG bytes;
        ScanDirectory(&list, platformPath(dir).c_str(), &count, &bytes);
        for (FileEntry* e = list.next; e;) {
            FileEntry* next = e->next;
            std::free(e);
            e = next;
        }
    }
    return since(start);
}

double best(std::vector<double> values) { return *std::min_element(values.begin(), values.end()); }

void seedProfile()
{
    // A complete profile, so that no first-run dialog waits for a user.
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE");
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "KERLWISE.EXE");
    FATTRS font{};
    font.usRecordLength = sizeof font;
    std::strcpy(font.szFacename, "DejaVu Sans");
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "FAttrs", &font, sizeof font);
    USHORT size = 9;
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, sizeof size);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path(tmp && *tmp ? tmp : "/tmp");
    int largest = argc > 2 ? std::atoi(argv[2]) : 100000;
    fs::path work = base / ("tandrel-compare-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("USER_INI", (work / "user.ini").c_str(), 1);
    seedProfile();

    initialiseState();
    createMainWindow();

    std::printf("%9s %10s %10s %10s %12s %10s %10s %9s %9s\n", "files", "run s", "listing s", "rest s", "rows/s",
                "rsync s", "find s", "/rsync", "/find");
    for (int count = 1000; count <= largest; count *= 10) {
        fs::path source = work / ("s" + std::to_string(count)), target = work / ("t" + std::to_string(count));
        makeDirectories(source, target, count);
        sync();
        std::vector<double> runs, listings, rsyncs, finds;
        for (int round = 0; round < 3; ++round) {
            runs.push_back(timeCompareRun(source, target));
            listings.push_back(timeListings(source, target));
            rsyncs.push_back(runCommand({"rsync", "-n", "-d", "-i", source.string() + "/", target.string() + "/"}));
            finds.push_back(runCommand({"find", source.string(), target.string(), "-maxdepth", "1", "-printf",
                                        "%f %s %T@\\n"}));
        }
        double run = best(runs), listing = best(listings), rsync = best(rsyncs), find = best(finds);
        int rows = 0;
        CNRINFO info{};
        WinSendMsg(appState.hwndContainer, CM_QUERYCNRINFO, &info, MPFROMSHORT(sizeof info));
        rows = static_cast<int>(info.cRecords);
        std::printf("%9d %10.3f %10.3f %10.3f %12.0f %10.3f %10.3f %9.2f %9.2f\n", count, run, listing, run - listing,
                    rows / run, rsync, find, run / rsync, run / find);
        std::fflush(stdout);
    }
    std::printf("(best of 3; files a side; rows/s counts the rows the view shows)\n");
    std::printf("goal: 100,000 files a side under 2 s and within 2 times rsync -n\n");
    releaseState();
    fs::remove_all(work);
    return 0;
}
