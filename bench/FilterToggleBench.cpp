// Hiding and showing rows by kind on a large pair view, as a user does it:
// the program's own main window (offscreen unless QT_QPA_PLATFORM says
// otherwise) holds rows of every kind built by the engine; each toggle is
// the command Ctrl+1 to Ctrl+4 posts, sent to the main window, and is timed
// until the window thread has taken what it queued (the repaint).
//   filter_toggle_bench [--rounds N] [--counts 100000,1000000]
// On a real display:
//   QT_QPA_PLATFORM=xcb xvfb-run -a filter_toggle_bench
#include "BenchRows.h"
#include "BenchSupport.h"
#include "engine/RowFilter.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "ui/StartUp.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    int rounds = 5;
    std::vector<int> counts{100000, 1000000};
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--rounds" && i + 1 < argc) {
            options.rounds = std::atoi(argv[++i]);
            if (options.rounds < 5) return false;
        } else if (word == "--counts" && i + 1 < argc) {
            options.counts.clear();
            std::stringstream list(argv[++i]);
            for (std::string count; std::getline(list, count, ',');) {
                options.counts.push_back(std::atoi(count.c_str()));
                if (options.counts.back() <= 0) return false;
            }
        } else {
            return false;
        }
    }
    return !options.counts.empty();
}

// One toggle of a round: its command, and what the view shows after it.
struct Step {
    USHORT command;
    const char* name;
};

// Each kind hidden and shown again in turn, then two hidden at once and
// shown again: every round ends with every row shown.
const Step STEPS[] = {
    {CMD_HIDE_EQUAL, "hide equal"},           {CMD_HIDE_EQUAL, "show equal"},
    {CMD_HIDE_DIFFERING, "hide differing"},   {CMD_HIDE_DIFFERING, "show differing"},
    {CMD_HIDE_SOURCE_ONLY, "hide source only"}, {CMD_HIDE_TARGET_ONLY, "+ hide target only"},
    {CMD_HIDE_SOURCE_ONLY, "show source only"}, {CMD_HIDE_TARGET_ONLY, "show target only"},
};
constexpr size_t STEP_COUNT = sizeof STEPS / sizeof STEPS[0];

int shownRows()
{
    return static_cast<int>(applyRowFilter(appState.hwndContainer));
}

// Times every step of every round on `rows` rows; false when a view showed
// other rows than it should.
bool timeToggles(int rows, int rounds)
{
    buildRows(rows);
    std::vector<std::vector<double>> times(STEP_COUNT);
    std::vector<int> shown(STEP_COUNT);
    std::printf("\n%d rows; seconds per toggle, command sent until the queue is drained\n", rows);
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d:", round + 1);
        for (size_t i = 0; i < STEP_COUNT; ++i) {
            const auto start = Clock::now();
            WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(STEPS[i].command), nullptr);
            drainQueue();
            times[i].push_back(since(start));
            std::printf(" %.4f", times[i].back());
            shown[i] = shownRows();
        }
        std::printf("\n");
    }
    std::printf("%-22s %9s %9s %9s %9s\n", "toggle", "shown", "min", "median", "max");
    for (size_t i = 0; i < STEP_COUNT; ++i) {
        const Spread s = spread(times[i]);
        std::printf("%-22s %9d %9.4f %9.4f %9.4f\n", STEPS[i].name, shown[i], s.min, s.median, s.max);
    }
    // One row in five is of each kind but the differing, which are two in five.
    const bool right = shown[0] == rows - (rows + 4) / 5 && shown[STEP_COUNT - 1] == rows;
    if (!right) std::printf("MISMATCH: the view showed other rows than the filters leave\n");
    ClearPairView(appState.hwndContainer);
    return right;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: filter_toggle_bench [--rounds N (5 or more)] [--counts 100000,1000000]\n");
        return 2;
    }
    const std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("tandrel-filter-bench-" + std::to_string(getpid()) + ".ini");
    // A display named in the environment is kept (xcb under xvfb-run); else offscreen.
    const char* named = std::getenv("QT_QPA_PLATFORM");
    const std::string display = named ? named : "";
    useOwnProfile(profile);
    if (!display.empty()) setenv("QT_QPA_PLATFORM", display.c_str(), 1);
    initialiseState();
    createMainWindow();
    createMarker();
    std::printf("filter_toggle_bench: %d rounds, display %s (goal: at most 0.1 s on 100,000 rows)\n",
                options.rounds, std::getenv("QT_QPA_PLATFORM"));
    bool right = true;
    for (int rows : options.counts) right = timeToggles(rows, options.rounds) && right;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\nload average %.2f at the end\n", load[0]);
    releaseState();
    std::filesystem::remove(profile);
    return right ? 0 : 1;
}
