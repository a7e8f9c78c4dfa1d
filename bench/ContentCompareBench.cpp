// The content compare as a user meets it: two warm copies of /usr/include,
// one in a hundred of their plain files changed by one byte under the same
// size and time, compared by `tandrel -r --contents` as a whole process,
// paired round by round (the order rotating) with `diff -rq` and
// `rsync -n -r -c -i` on the same pair, beside the listing and the content
// compare on the bench's own main window (offscreen). Every round is kept,
// then min / median / max of each and of the ratios taken round by round.
// Each round checks the files diff and rsync name, and the rows the bench's
// window marks, against the changed files.
//   content_compare_bench [--rounds 5] [--dir DIRECTORY]
#include "BenchSupport.h"
#include "engine/CompareRun.h"
#include "engine/ContentCompare.h"
#include "engine/PairList.h"
#include "platform/Platform.h"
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
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

int failures = 0;

void fail(const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "content_compare_bench: error: %s\n", what.c_str());
    ++failures;
}

using Options = RoundsOptions;

// The two copies and what a content compare of them must find.
struct Fixture {
    fs::path source, target;
    std::vector<std::string> plain;  // plain files (no link), by path below the top, in name order
    std::set<std::string> changed;   // those changed in the target
    long sameBytes() const { return static_cast<long>(plain.size() - changed.size()); }
};

// What a symbolic link in the copy leads to, inside the copy: a file, or a
// directory and everything below it. diff follows links, so a changed file
// reached through one would be named twice.
std::vector<std::string> linkedPaths(const fs::path& root)
{
    std::vector<std::string> linked;
    std::error_code error;
    const fs::path top = fs::weakly_canonical(root, error);
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) break;
        if (!it->is_symlink(error)) continue;
        fs::path to = fs::weakly_canonical(it->path(), error);
        if (error) continue;
        fs::path below = to.lexically_relative(top);
        if (!below.empty() && below.begin()->string() != "..") linked.push_back(below.string());
    }
    return linked;
}

bool reachedThroughLink(const std::string& path, const std::vector<std::string>& linked)
{
    for (const std::string& to : linked)
        if (path == to || (path.size() > to.size() && path.compare(0, to.size(), to) == 0 && path[to.size()] == '/'))
            return true;
    return false;
}

// One byte in the middle of the file turned over, its times put back: the
// same size and stamp, other bytes.
bool flipMiddleByte(const fs::path& path)
{
    struct stat st;
    int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return false;
    unsigned char byte = 0;
    bool ok = fstat(fd, &st) == 0 && st.st_size > 0 && pread(fd, &byte, 1, st.st_size / 2) == 1;
    byte = static_cast<unsigned char>(~byte);
    ok = ok && pwrite(fd, &byte, 1, st.st_size / 2) == 1;
    timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && futimens(fd, times) == 0;
    return close(fd) == 0 && ok;
}

// Every plain file of both copies read once, so that every round finds them
// in the page cache.
void warm(const Fixture& f)
{
    std::vector<char> block(1 << 20);
    for (const fs::path& top : {f.source, f.target})
        for (const std::string& path : f.plain) {
            int fd = open((top / path).c_str(), O_RDONLY);
            if (fd < 0) continue;
            while (read(fd, block.data(), block.size()) > 0) {
            }
            close(fd);
        }
}

// Two copies of /usr/include with times kept; in the target, of the
// non-empty plain files that no link leads to and that have one name, every
// hundredth in name order gets one byte turned over.
std::optional<Fixture> makeFixture(const fs::path& work)
{
    Fixture f;
    f.source = work / "include-a";
    f.target = work / "include-b";
    std::string cp = findProgram("cp");
    if (cp.empty() || !spawnTimed(Command{{}, {cp, "-a", "/usr/include", f.source.string()}}).ok ||
        !spawnTimed(Command{{}, {cp, "-a", "/usr/include", f.target.string()}}).ok) {
        fail("could not copy /usr/include into " + work.string());
        return std::nullopt;
    }
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(f.source, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) break;
        if (it->path().filename().string()[0] == '.') {
            // The program lists no hidden names, nor anything below them.
            if (it->is_directory(error) && !it->is_symlink(error)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(error) && !it->is_symlink(error))
            f.plain.push_back(it->path().lexically_relative(f.source).string());
    }
    std::sort(f.plain.begin(), f.plain.end());
    const std::vector<std::string> linked = linkedPaths(f.source);
    long eligible = 0;
    for (const std::string& path : f.plain) {
        struct stat st;
        if (lstat((f.source / path).c_str(), &st) != 0 || st.st_size == 0 || st.st_nlink != 1 ||
            reachedThroughLink(path, linked))
            continue;
        if (eligible++ % 100 != 0) continue;
        if (!flipMiddleByte(f.target / path)) {
            fail("could not change " + (f.target / path).string() + ": " + std::strerror(errno));
            return std::nullopt;
        }
        f.changed.insert(path);
    }
    return f;
}

std::vector<std::string> lines(const std::string& file)
{
    std::vector<std::string> all;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

// A link in the copy that leads nowhere, by its full path.
bool danglingLink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0;
}

std::string setText(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.size() > 400 ? text.substr(0, 400) + "..." : text;
}

void checkNames(const std::string& who, const std::set<std::string>& named, const Fixture& f)
{
    if (named == f.changed) return;
    std::set<std::string> extra, missing;
    for (const std::string& name : named)
        if (!f.changed.count(name)) extra.insert(name);
    for (const std::string& name : f.changed)
        if (!named.count(name)) missing.insert(name);
    fail(who + " names " + std::to_string(named.size()) + " files, " + std::to_string(f.changed.size()) +
         " were changed; not changed: " + setText(extra) + "; not named: " + setText(missing));
}

// diff -rq: "Files A/x and B/x differ" for each changed file and nothing
// else; on stderr only the links that lead nowhere in the copies (status 2
// for them, else 1).
void checkDiff(const Outcome& outcome, const std::string& output, const std::string& errors, const Fixture& f,
               const std::string& diffPath)
{
    const std::string said = diffPath + ": ";
    const std::string head = "Files " + f.source.string() + "/";
    std::set<std::string> named;
    for (const std::string& line : lines(output)) {
        size_t middle = line.find(" and ");
        if (line.compare(0, head.size(), head) != 0 || middle == std::string::npos ||
            line.compare(line.size() - 7, 7, " differ") != 0) {
            fail("diff -rq said: " + line);
            continue;
        }
        named.insert(line.substr(head.size(), middle - head.size()));
    }
    bool onlyDangling = true;
    for (const std::string& line : lines(errors)) {
        const std::string tail = ": No such file or directory";
        bool dangling = line.compare(0, said.size(), said) == 0 && line.size() > said.size() + tail.size() &&
                        line.compare(line.size() - tail.size(), tail.size(), tail) == 0 &&
                        danglingLink(line.substr(said.size(), line.size() - said.size() - tail.size()));
        if (!dangling) fail("diff -rq said on stderr: " + line);
        onlyDangling = onlyDangling && dangling;
    }
    if (outcome.exitStatus != 1 && !(outcome.exitStatus == 2 && onlyDangling)) fail(outcome.error);
    checkNames("diff -rq", named, f);
}

// rsync -n -r -c -i: ">f" and the itemized flags before each changed file,
// and otherwise only the links it skips (-r without -l).
void checkRsync(const Outcome& outcome, const std::string& output, const Fixture& f)
{
    if (!outcome.ok) fail(outcome.error);
    std::set<std::string> named;
    for (const std::string& line : lines(output)) {
        if (line.compare(0, 2, ">f") == 0 && line.size() > 12)
            named.insert(line.substr(12));
        else if (line.compare(0, 25, "skipping non-regular file") != 0)
            fail("rsync -n -r -c -i said: " + line);
    }
    checkNames("rsync -n -r -c -i", named, f);
}

struct InProcess {
    double seconds = 0;         // the request until the content compare has ended
    double readingSeconds = 0;  // of it, from the listing's end
    long sameBytes = 0, otherBytes = 0, unsettled = 0;
    std::set<std::string> other;
};

// The listing and the content compare on the bench's main window, from the
// request until the window thread has taken the reading's end; then the
// rows counted by what their bytes are. Every row stays in the view (all
// rows shown), so none leaves as it is settled.
InProcess runInProcess(const Fixture& f)
{
    ClearPairView(appState.hwndContainer);
    std::strcpy(appState.sourceDir, platformPath(f.source).c_str());
    std::strcpy(appState.targetDir, platformPath(f.target).c_str());
    HAB anchor = WinQueryAnchorBlock(appState.hwndFrame);
    InProcess in;
    auto start = Clock::now();
    readContentsInNextRun();
    requestCompareRun();
    QMSG message;
    while (compareRunActive() && WinGetMsg(anchor, &message, 0, 0, 0)) WinDispatchMsg(anchor, &message);
    double listed = since(start);
    while (contentCompareActive() && WinGetMsg(anchor, &message, 0, 0, 0)) WinDispatchMsg(anchor, &message);
    in.seconds = since(start);
    in.readingSeconds = in.seconds - listed;
    for (auto* row = reinterpret_cast<PairRecord*>(cnrNextRecord(appState.hwndContainer, nullptr)); row;
         row = reinterpret_cast<PairRecord*>(cnrNextRecord(appState.hwndContainer, &row->core))) {
        switch (row->content) {
        case RowContent::SameBytes:
            ++in.sameBytes;
            break;
        case RowContent::OtherBytes: {
            ++in.otherBytes;
            std::string name = row->sourceName ? row->sourceName : "";
            std::replace(name.begin(), name.end(), '\\', '/');
            in.other.insert(name);
            break;
        }
        case RowContent::NotAsked:
            break;
        default:
            ++in.unsettled;
            break;
        }
    }
    return in;
}

void checkInProcess(const InProcess& in, const Fixture& f)
{
    if (in.sameBytes != f.sameBytes() || in.unsettled != 0)
        fail("the bench's window marks " + std::to_string(in.sameBytes) + " rows same bytes (expected " +
             std::to_string(f.sameBytes()) + ") and leaves " + std::to_string(in.unsettled) +
             " waiting, unreadable or changed");
    checkNames("the bench's window (other bytes)", in.other, f);
}

// The pairs as the program's reader gets them: both paths in the
// platform's form and what a listing sees of them, in name order.
std::vector<ContentJob> jobsOf(const Fixture& f)
{
    std::vector<ContentJob> jobs;
    for (const std::string& path : f.plain) {
        struct stat a, b;
        if (stat((f.source / path).c_str(), &a) != 0 || stat((f.target / path).c_str(), &b) != 0) continue;
        jobs.push_back({platformPath(f.source / path),
                        platformPath(f.target / path),
                        {static_cast<ULONGLONG>(a.st_size), a.st_mtim.tv_sec, b.st_mtim.tv_sec}});
    }
    return jobs;
}

struct Reading {
    double seconds = 0;
    long sameBytes = 0, otherBytes = 0, other = 0;
};

// The readers' loop alone, two readers on the bench's threads as the
// program runs them: no listing, no window.
Reading readAlone(const std::vector<ContentJob>& jobs)
{
    Reading reading;
    ContentQueue queue;
    queue.jobs = jobs;
    std::atomic<bool> stop{false};
    std::atomic<ULONGLONG> bytes{0};
    std::mutex counting;
    auto answered = [&](size_t, ContentVerdict verdict) {
        std::lock_guard<std::mutex> hold(counting);
        if (verdict == ContentVerdict::SameBytes)
            ++reading.sameBytes;
        else if (verdict == ContentVerdict::OtherBytes)
            ++reading.otherBytes;
        else
            ++reading.other;
    };
    auto start = Clock::now();
    std::thread second([&] { readContentJobs(queue, nullptr, nullptr, stop, bytes, answered); });
    readContentJobs(queue, nullptr, nullptr, stop, bytes, answered);
    second.join();
    reading.seconds = since(start);
    return reading;
}

// The three programs, each timed as a whole; diff and rsync say what they
// found into files of the work directory, read back as the check.
struct Tools {
    Command program, diff, rsync;
};

// One round's figures, as its line prints them.
constexpr int COLUMNS = 9;
const char* const HEADINGS[COLUMNS] = {"tandrel s",    "diff s",    "rsync s", "tandrel/diff", "tandrel/rsync",
                                       "in-process s", "reading s", "in/diff", "reader s"};

void printLine(const char* round, const char* first, const double (&figures)[COLUMNS])
{
    std::printf("%6s %8s %10.3f %8.3f %8.3f %12.2f %13.2f %13.3f %10.3f %8.2f %9.3f\n", round, first, figures[0],
                figures[1], figures[2], figures[3], figures[4], figures[5], figures[6], figures[7], figures[8]);
}

void printCommands(const Tools& tools, size_t pairs)
{
    std::printf("program:    %s (spawned, stdout and stderr to /dev/null, from its start until the listing and the "
                "content compare have ended and it has quit)\n",
                tools.program.text().c_str());
    std::printf("diff:       %s (spawned, stdout and stderr to files, checked)\n", tools.diff.text().c_str());
    std::printf("rsync:      %s (spawned, stdout to a file, checked)\n", tools.rsync.text().c_str());
    std::printf("in-process: the listing and content compare on the bench's own main window, empty view to the "
                "reading's end (reading s: from the listing's end); its rows checked (the spawned program reports no "
                "verdicts, so its own are not)\n");
    std::printf("reader:     two readers (readContentJobs) alone on the bench's threads over the %zu pairs"
                " (no listing, no window)\n",
                pairs);
    std::printf("%6s %8s %10s %8s %8s %12s %13s %13s %10s %8s %9s\n", "round", "first", HEADINGS[0], HEADINGS[1],
                HEADINGS[2], HEADINGS[3], HEADINGS[4], HEADINGS[5], HEADINGS[6], HEADINGS[7], HEADINGS[8]);
}

// The three programs in turn, the one to lead changing each round so that
// none always follows the same one, then the in-process runs; every result
// checked.
void runRound(int round, const Tools& tools, const Fixture& f, const std::vector<ContentJob>& jobs,
              double (&figures)[COLUMNS])
{
    const int first = (round - 1) % 3;
    Outcome outcomes[3];
    for (int k = 0; k < 3; ++k) {
        const int tool = (first + k) % 3;
        outcomes[tool] = spawnTimed(tool == 0 ? tools.program : tool == 1 ? tools.diff : tools.rsync);
    }
    if (!outcomes[0].ok) fail("round " + std::to_string(round) + ": " + outcomes[0].error);
    checkDiff(outcomes[1], tools.diff.output, tools.diff.errors, f, tools.diff.words[0]);
    checkRsync(outcomes[2], tools.rsync.output, f);
    InProcess in = runInProcess(f);
    checkInProcess(in, f);
    Reading alone = readAlone(jobs);
    if (alone.sameBytes != f.sameBytes() || alone.otherBytes != static_cast<long>(f.changed.size()) || alone.other != 0)
        fail("readContentJobs finds " + std::to_string(alone.sameBytes) + " pairs of the same bytes, " +
             std::to_string(alone.otherBytes) + " of other bytes and " + std::to_string(alone.other) + " else");
    const double program = outcomes[0].seconds, diff = outcomes[1].seconds, rsync = outcomes[2].seconds;
    const double row[COLUMNS] = {
        program,           diff,         rsync, program / diff, program / rsync, in.seconds, in.readingSeconds,
        in.seconds / diff, alone.seconds};
    std::copy(std::begin(row), std::end(row), figures);
}

// The three commands on the two copies; the program with a profile of its
// own in the work directory.
Tools toolsFor(const Fixture& f, const fs::path& work, const std::string& tandrel, const std::string& diff,
               const std::string& rsync)
{
    Tools tools;
    tools.program = {
        {"TANDREL_QUIT_AFTER_COMPARE=1", "QT_QPA_PLATFORM=offscreen", "USER_INI=" + (work / "user.ini").string()},
        {tandrel, "-r", "--contents", f.source.string(), f.target.string()}};
    tools.diff = {{},
                  {diff, "-rq", f.source.string(), f.target.string()},
                  (work / "diff.out").string(),
                  (work / "diff.err").string()};
    tools.rsync = {{},
                   {rsync, "-n", "-r", "-c", "-i", f.source.string() + "/", f.target.string() + "/"},
                   (work / "rsync.out").string()};
    return tools;
}

void measure(const Options& options, const Fixture& f, const Tools& tools)
{
    printCommands(tools, f.plain.size());
    const std::vector<ContentJob> jobs = jobsOf(f);
    const char* leader[3] = {"tandrel", "diff", "rsync"};
    std::vector<double> columns[COLUMNS];
    for (int round = 1; round <= options.rounds; ++round) {
        double figures[COLUMNS];
        runRound(round, tools, f, jobs, figures);
        for (int c = 0; c < COLUMNS; ++c) columns[c].push_back(figures[c]);
        printLine(std::to_string(round).c_str(), leader[(round - 1) % 3], figures);
        std::fflush(stdout);
    }
    Spread spreads[COLUMNS];
    for (int c = 0; c < COLUMNS; ++c) spreads[c] = spread(columns[c]);
    for (const auto& [name, pick] :
         {std::pair{"min", &Spread::min}, {"median", &Spread::median}, {"max", &Spread::max}}) {
        double figures[COLUMNS];
        for (int c = 0; c < COLUMNS; ++c) figures[c] = spreads[c].*pick;
        printLine(name, "", figures);
    }
    const Spread &perDiff = spreads[3], &perRsync = spreads[4];
    std::printf("tandrel / diff -rq: median %.2f (min %.2f, max %.2f) over %d pairs\n", perDiff.median, perDiff.min,
                perDiff.max, options.rounds);
    std::printf("tandrel / rsync -n -r -c -i: median %.2f (min %.2f, max %.2f) over %d pairs\n", perRsync.median,
                perRsync.min, perRsync.max, options.rounds);
    std::fflush(stdout);
}

// How long Esc takes: a pair of 2 GiB (sparse) listed and being read on the
// bench's window, then the reading stopped as Esc stops it; the time from
// the stop to the reader's end, each round. A round whose reading ended
// before the stop is said and not counted.
void measureCancel(const fs::path& work, int rounds)
{
    const fs::path source = work / "cancel-a", target = work / "cancel-b";
    fs::create_directories(source);
    fs::create_directories(target);
    for (const fs::path& dir : {source, target}) {
        int fd = open((dir / "large.bin").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        if (fd < 0 || ftruncate(fd, off_t{2048} << 20) != 0) fail("could not make the 2 GiB pair");
        if (fd >= 0) close(fd);
    }
    ClearPairView(appState.hwndContainer);
    std::strcpy(appState.sourceDir, platformPath(source).c_str());
    std::strcpy(appState.targetDir, platformPath(target).c_str());
    HAB anchor = WinQueryAnchorBlock(appState.hwndFrame);
    std::vector<double> stops;
    for (int round = 1; round <= rounds; ++round) {
        readContentsInNextRun();
        requestCompareRun();
        QMSG message;
        while (compareRunActive() && WinGetMsg(anchor, &message, 0, 0, 0)) WinDispatchMsg(anchor, &message);
        // The reading under way for a while, as a user looks before pressing
        // Esc; the reader posts its progress meanwhile, which waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (!contentCompareActive()) {
            std::printf("cancel round %d: the reading ended before the stop; not counted\n", round);
            continue;
        }
        const auto stop = Clock::now();
        stopContentCompare();
        const double milliseconds = since(stop) * 1000;
        const auto* row = reinterpret_cast<const PairRecord*>(cnrNextRecord(appState.hwndContainer, nullptr));
        if (!row || row->content != RowContent::Waiting) {
            std::printf("cancel round %d: the reading had ended before the stop; not counted\n", round);
            continue;
        }
        stops.push_back(milliseconds);
        std::printf("cancel round %d: stopped %.1f ms after the stop\n", round, stops.back());
    }
    forgetContents();
    if (stops.empty()) return;
    const Spread s = spread(stops);
    std::printf("Esc on a 2 GiB pair being read: min %.1f ms, median %.1f ms, max %.1f ms over %zu rounds\n", s.min,
                s.median, s.max, stops.size());
}

}  // namespace

int main(int argc, char** argv)
{
    std::optional<Options> parsed = parseRoundsOptions(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "usage: content_compare_bench [--rounds N (5 or more)] [--dir DIRECTORY]\n");
        return 2;
    }
    const Options& options = *parsed;

    std::error_code error;
    fs::path tandrel = fs::read_symlink("/proc/self/exe", error).parent_path() / "tandrel";
    std::string diffPath = findProgram("diff"), rsyncPath = findProgram("rsync");
    if (error || access(tandrel.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "content_compare_bench: no program %s beside the bench (build the tandrel target)\n",
                     tandrel.c_str());
        return 2;
    }
    if (diffPath.empty() || rsyncPath.empty()) {
        std::fprintf(stderr, "content_compare_bench: diff and rsync are needed on PATH (Debian packages diffutils, "
                             "rsync)\n");
        return 2;
    }

    fs::path work = options.base / ("tandrel-content-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    if (platformPath(work).size() + 100 > CCHMAXPATH) {
        std::fprintf(stderr, "content_compare_bench: %s is too long a directory to work in\n", work.c_str());
        return 2;
    }
    fs::path profile = work / "user.ini";
    useOwnProfile(profile);
    initialiseState();
    createMainWindow();
    appState.includeSubdirectories = 1;
    appState.screenMode = SCREEN_ALL;

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("content_compare_bench: %d rounds; %ld cores online, load average %.2f %.2f %.2f at start\n",
                options.rounds, sysconf(_SC_NPROCESSORS_ONLN), load[0], load[1], load[2]);

    auto made = Clock::now();
    std::optional<Fixture> fixture = makeFixture(work);
    if (fixture) {
        const Fixture& f = *fixture;
        // The copies' writes reach the disk now, not during the rounds.
        sync();
        warm(f);
        std::printf("two copies of /usr/include in %s (made in %.1f s, read once since): %zu plain files a side, %zu "
                    "changed in the second by one byte under the same size and time; expected %ld pairs of the same "
                    "bytes and %zu of other bytes\n",
                    work.c_str(), since(made), f.plain.size(), f.changed.size(), f.sameBytes(), f.changed.size());
        measure(options, f, toolsFor(f, work, tandrel.string(), diffPath, rsyncPath));
        measureCancel(work, options.rounds);
    }

    releaseState();
    fs::remove_all(work);
    if (failures)
        std::fprintf(stderr, "content_compare_bench: %d error(s); the figures above do not stand\n", failures);
    return failures ? 1 : 0;
}
