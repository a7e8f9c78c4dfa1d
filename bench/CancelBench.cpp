// Cancel and Pause in the middle of one large file, as a user gives them:
// a 1 GiB file compared against an empty target, Copy ---> given to the
// main window (offscreen), OK pressed in the progress dialog by the scripted
// desktop. Once the temporary copy holds half the file, Pause is pressed and
// the time until the copy stops growing is taken; Resume, and at three
// quarters Cancel, timed until the dialog has closed. Each round checks that
// no temporary file stays, the target holds no file, and the slider moved
// while the one file was copied.
//   cancel_bench [--rounds 5] [--dir DIRECTORY] [--size-mib 1024]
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
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr unsigned long long MiB = 1ull << 20;

int failures = 0;

void fail(const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "cancel_bench: error: %s\n", what.c_str());
    ++failures;
}

struct Options {
    int rounds = 5;
    unsigned long long size = 1024 * MiB;
    fs::path base;
};

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    const char* tmp = std::getenv("TMPDIR");
    options.base = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        bool hasValue = i + 1 < argc;
        if (word == "--rounds" && hasValue) {
            options.rounds = std::atoi(argv[++i]);
            if (options.rounds < 5) return std::nullopt;
        } else if (word == "--dir" && hasValue) {
            options.base = argv[++i];
        } else if (word == "--size-mib" && hasValue) {
            options.size = std::strtoull(argv[++i], nullptr, 10) * MiB;
            if (options.size < 64 * MiB) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// Random bytes, so that nothing can be shared or skipped.
bool writeSource(const fs::path& file, unsigned long long size)
{
    std::mt19937_64 random(7);
    std::vector<unsigned long long> block(MiB / sizeof(unsigned long long));
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    for (unsigned long long done = 0; done < size; done += MiB) {
        for (auto& word : block) word = random();
        if (write(fd, block.data(), MiB) != static_cast<ssize_t>(MiB)) {
            close(fd);
            return false;
        }
    }
    return close(fd) == 0;
}

// The size of the copy in progress: the hidden temporary file in the target
// directory, or -1 while there is none.
long long temporarySize(const fs::path& target)
{
    for (const auto& entry : fs::directory_iterator(target)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(".tandrel-copy-", 0) != 0) continue;
        struct stat st;
        if (lstat(entry.path().c_str(), &st) == 0) return st.st_size;
    }
    return -1;
}

struct Seen {
    std::vector<ULONG> arms;  // slider positions, in order
};
Seen seen;
PFNWP sliderProc = nullptr;

MRESULT watchingSlider(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == SLM_SETSLIDERINFO && SHORT1FROMMP(mp1) == SMA_SLIDERARMPOSITION) seen.arms.push_back(LONGFROMMP(mp2));
    return sliderProc(hwnd, msg, mp1, mp2);
}

struct Round {
    double pause;   // Pause pressed until the copy stopped growing
    double cancel;  // Cancel pressed until the dialog closed
    bool sliderMoved;
};

// Presses button 1 (Pause or Resume) and waits until the dialog took it.
void pressButton1(HWND dialog, const char* textAfter)
{
    desktop::click(WinWindowFromID(dialog, DID_OK));
    desktop::pumpUntil([&] {
        char text[32] = "";
        WinQueryDlgItemText(dialog, DID_OK, sizeof text, text);
        return std::strcmp(text, textAfter) == 0;
    });
}

Round runRound(const fs::path& source, const fs::path& target, unsigned long long size)
{
    fs::create_directories(target);
    std::strcpy(appState.sourceDir, platformPath(source).c_str());
    std::strcpy(appState.targetDir, platformPath(target).c_str());
    requestCompareRun();
    if (!desktop::pumpUntil([] { return !compareRunActive(); }, 120000)) fail("the compare did not end");
    desktop::pumpPending();
    HWND view = appState.hwndContainer;
    for (PRECORDCORE r = cnrNextRecord(view, nullptr); r; r = cnrNextRecord(view, r))
        WinSendMsg(view, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(TRUE, CRA_SELECTED));

    Round round{-1, -1, false};
    seen = Seen{};
    desktop::onDialog(DLG_PROGRESS, [&](HWND dialog) {
        sliderProc = WinSubclassWindow(WinWindowFromID(dialog, ID_PROGRESS_SLIDER), watchingSlider);
        pressButton1(dialog, "Pause");
        // Half the file copied (or the copy over before it could be seen).
        desktop::pumpUntil([&] {
            return temporarySize(target) >= static_cast<long long>(size / 2) || !operationRunning();
        }, 120000);
        if (!operationRunning()) {
            fail("the copy ended before half of it could be seen");
            return;
        }
        pressButton1(dialog, "Resume");
        auto paused = Clock::now();
        // Held: no growth for a whole second; the pause took until the last growth.
        long long last = temporarySize(target);
        auto lastGrowth = paused;
        for (auto quiet = Clock::now(); since(quiet) < 1.0;) {
            long long now = temporarySize(target);
            if (now != last) {
                last = now;
                lastGrowth = Clock::now();
                quiet = lastGrowth;
            }
            desktop::pumpPending();
        }
        round.pause = std::chrono::duration<double>(lastGrowth - paused).count();
        pressButton1(dialog, "Pause");
        desktop::pumpUntil([&] {
            return temporarySize(target) >= static_cast<long long>(size / 4 * 3) || !operationRunning();
        }, 120000);
        if (!operationRunning()) {
            fail("the copy ended before three quarters could be seen");
            return;
        }
        round.sliderMoved = std::any_of(seen.arms.begin(), seen.arms.end(), [](ULONG a) { return a > 0 && a < 100; });
        auto cancelled = Clock::now();
        desktop::click(WinWindowFromID(dialog, DID_CANCEL));
        // Cancel dismisses the dialog once the worker has ended.
        desktop::pumpUntil([dialog] { return !WinIsWindowVisible(dialog); }, 120000);
        round.cancel = since(cancelled);
    });
    WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_COPY_TO_TARGET), nullptr);
    desktop::pumpUntil([] { return !operationRunning() && !compareRunActive(); }, 120000);
    desktop::pumpPending();

    long entries = std::distance(fs::directory_iterator(target), fs::directory_iterator());
    if (entries != 0) fail(target.string() + " holds " + std::to_string(entries) + " entries after the cancel");
    if (appState.processedCount != 0) fail("the cancelled file was counted as done");
    return round;
}

}  // namespace

int main(int argc, char** argv)
{
    std::optional<Options> parsed = parseOptions(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "usage: cancel_bench [--rounds N (5 or more)] [--dir DIRECTORY] "
                             "[--size-mib N (64 or more)]\n");
        return 2;
    }
    const Options& options = *parsed;
    fs::path work = options.base / ("tandrel-cancel-bench-" + std::to_string(getpid()));
    fs::path source = work / "source";
    fs::create_directories(source);
    if (!writeSource(source / "big.dat", options.size)) {
        std::fprintf(stderr, "cancel_bench: could not write %s\n", (source / "big.dat").c_str());
        fs::remove_all(work);
        return 2;
    }
    sync();

    useOwnProfile(work / "user.ini");
    desktop::start();
    initialiseState();
    createMainWindow();
    desktop::pumpPending();

    std::printf("cancel_bench: %d rounds, one file of %.0f MiB copied by Copy --->; "
                "Pause at 1/2, Resume, Cancel at 3/4\n",
                options.rounds, options.size / double(MiB));
    std::printf("%7s %10s %10s %14s\n", "round", "pause s", "cancel s", "slider moved");
    std::vector<double> pauses, cancels;
    for (int i = 1; i <= options.rounds && failures == 0; ++i) {
        Round r = runRound(source, work / ("target" + std::to_string(i)), options.size);
        if (failures) break;
        pauses.push_back(r.pause);
        cancels.push_back(r.cancel);
        std::printf("%7d %10.3f %10.3f %14s\n", i, r.pause, r.cancel, r.sliderMoved ? "yes" : "no");
        std::fflush(stdout);
    }
    if (!cancels.empty()) {
        Spread p = spread(pauses), c = spread(cancels);
        std::printf("%7s %10.3f %10.3f\n%7s %10.3f %10.3f\n%7s %10.3f %10.3f\n", "min", p.min, c.min, "median",
                    p.median, c.median, "max", p.max, c.max);
    }
    releaseState();
    fs::remove_all(work);
    if (failures) std::fprintf(stderr, "cancel_bench: %d error(s); the figures above do not stand\n", failures);
    return failures ? 1 : 0;
}
