// The selection rules on a large pair view, as a user meets them: the
// program's own main window (offscreen unless QT_QPA_PLATFORM says
// otherwise) holds rows built by the engine from two listings held in
// memory; every rule runs through applySelectRule, so each changed row is
// reported to the main window, which counts it and rewrites its title.
// Ctrl+A and a Shift range over every row (the container's input from the
// first row to the last, as Shift+End) are timed the same way.
// Timed: the rule itself, then until the window thread has taken what the
// rule left queued (repaints).
//   selection_bench [rows] [rounds]
// On a real display, where a window title costs a round trip to the server:
//   QT_QPA_PLATFORM=xcb xvfb-run -a selection_bench
#include "BenchRows.h"
#include "BenchSupport.h"
#include "engine/PairList.h"
#include "operations/SelectionRules.h"
#include "platform/win/Input.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "ui/StartUp.h"
#include "view/ContainerOperations.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Processor time of the window thread, which does all of a rule's work:
// on a busy machine it shows what the wall clock hides.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Timing {
    double rule;   // applySelectRule alone
    double cpu;    // the same, processor time
    double total;  // and until the queue is drained
};

// Steps beyond the rules' own ids.
constexpr USHORT SELECT_EVERY_ROW = 1;
constexpr USHORT SHIFT_RANGE = 2;

void selectByStep(USHORT step)
{
    HWND view = appState.hwndContainer;
    if (step == SELECT_EVERY_ROW) {
        selectEveryRow(view);
    } else if (step == SHIFT_RANGE) {
        WinSendMsg(view, CM_SETRECORDEMPHASIS, cnrNextRecord(view, nullptr), MPFROM2SHORT(TRUE, CRA_CURSORED));
        CNRINFO info{};
        WinSendMsg(view, CM_QUERYCNRINFO, &info, MPFROMSHORT(sizeof info));
        win::input::containerRangeSelected(view, static_cast<int>(info.cRecords) - 1);
    } else {
        appState.selectRule = step;
        applySelectRule(view);
    }
}

Timing applyRule(USHORT rule)
{
    double cpuStart = threadSeconds();
    auto start = Clock::now();
    selectByStep(rule);
    double ruleSeconds = since(start);
    double cpuSeconds = threadSeconds() - cpuStart;
    drainQueue();
    return {ruleSeconds, cpuSeconds, since(start)};
}

const char* ruleName(USHORT rule)
{
    switch (rule) {
    case SELECT_NONE: return "Deselect all";
    case SELECT_EQUAL: return "All SOURCE equal to TARGET";
    case SELECT_SOURCE_NEWER: return "All SOURCE newer than TARGET";
    case SELECT_TARGET_NEWER: return "All TARGET newer than SOURCE";
    case SELECT_SOURCE_ONLY: return "All SOURCE not in TARGET";
    case SELECT_TARGET_ONLY: return "All TARGET not in SOURCE";
    case SELECT_ALL_SOURCE: return "All SOURCE";
    case SELECT_ALL_TARGET: return "All TARGET";
    case SELECT_EVERY_ROW: return "Ctrl+A";
    case SHIFT_RANGE: return "Shift range, first to last";
    default: return "?";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (rows <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: selection_bench [rows] [rounds]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("tandrel-selection-bench-" + std::to_string(getpid()) + ".ini");
    setenv("USER_INI", profile.c_str(), 1);
    seedProfile();
    initialiseState();
    createMainWindow();
    createMarker();
    buildRows(rows);

    CNRINFO info{};
    WinSendMsg(appState.hwndContainer, CM_QUERYCNRINFO, &info, MPFROMSHORT(sizeof info));
    std::printf("selection_bench: %lu rows in the pair view, %d rounds, display %s\n",
                static_cast<unsigned long>(info.cRecords), rounds, std::getenv("QT_QPA_PLATFORM"));
    // Each step starts from what the step before left; the round ends with
    // nothing selected.
    // All SOURCE then All TARGET selects every row; Deselect all then
    // clears them; three rules follow, each on an empty selection; then
    // Ctrl+A and a Shift range over every row, each cleared after.
    const USHORT steps[] = {SELECT_ALL_SOURCE,   SELECT_ALL_TARGET, SELECT_NONE,
                            SELECT_SOURCE_NEWER, SELECT_NONE,       SELECT_EQUAL,
                            SELECT_NONE,         SELECT_TARGET_ONLY, SELECT_NONE,
                            SELECT_EVERY_ROW,    SELECT_NONE,       SHIFT_RANGE,
                            SELECT_NONE};
    constexpr size_t STEPS = sizeof steps / sizeof steps[0];
    std::vector<std::vector<double>> ruleTimes(STEPS), cpuTimes(STEPS), totalTimes(STEPS);
    std::vector<LONG> counts(STEPS);
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < STEPS; ++i) {
            Timing t = applyRule(steps[i]);
            ruleTimes[i].push_back(t.rule);
            cpuTimes[i].push_back(t.cpu);
            totalTimes[i].push_back(t.total);
            counts[i] = cnrSelectedCount(appState.hwndContainer);
        }
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average %.2f at the end; medians of %d rounds (min-max), seconds\n", load[0], rounds);
    std::printf("%-30s %9s %22s %9s %10s\n", "rule", "selected", "rule, wall clock", "cpu", "+queue");
    for (size_t i = 0; i < STEPS; ++i) {
        Spread r = spread(ruleTimes[i]), c = spread(cpuTimes[i]), q = spread(totalTimes[i]);
        std::printf("%-30s %9ld %8.3f (%.3f-%.3f) %9.3f %10.3f\n", ruleName(steps[i]), static_cast<long>(counts[i]),
                    r.median, r.min, r.max, c.median, q.median);
    }
    char title[100] = "";
    WinQueryWindowText(appState.hwndFrame, sizeof title, title);
    std::printf("title at the end: %s (goal: every step under 0.2 s)\n", title);

    ClearPairView(appState.hwndContainer);
    releaseState();
    std::filesystem::remove(profile);
    return 0;
}
