// The compare run as a user meets it: the program started on two directories
// and timed until it has filled its view and ended, paired round by round with
// `rsync -n -d -i` on the same directories, beside the run alone on the
// bench's own main window (offscreen). Every round is kept; the rows and the
// differences the view shows are checked against the fixture.
// Whole trees (--tree, --include) likewise: `tandrel -r` paired round by
// round with `rsync -n -r -i`, beside the run with subdirectories on, on the
// bench's own main window, whose peak memory is taken per listed file: a
// synthetic pair of trees of 1,000 directories, and two copies of
// /usr/include with some files in subdirectories changed, added or removed.
//   compare_bench [--counts 1000,10000,100000 | --no-flat] [--rounds 5] [--pin]
//                 [--memory] [--tree 100000] [--include] [--dir DIRECTORY]
#include "BenchSupport.h"
#include "engine/CompareRun.h"
#include "engine/DirectoryListing.h"
#include "engine/PairList.h"
#include "platform/Platform.h"
#include "state/AppState.h"
#include "ui/StartUp.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

int failures = 0;

void fail(const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "compare_bench: error: %s\n", what.c_str());
    ++failures;
}

struct Options {
    std::vector<long> counts{1000, 10000, 100000};
    int rounds = 5;
    bool pin = false;
    bool memory = false;
    long tree = 0;  // files a side of the synthetic trees; 0: none
    bool include = false;
    fs::path base;
};

// "300000", "300k" or "1M".
long parseCount(const std::string& text)
{
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (*end == 'k' || *end == 'K') value *= 1000, ++end;
    else if (*end == 'm' || *end == 'M') value *= 1000000, ++end;
    return *end || end == text.c_str() ? -1 : value;
}

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    const char* tmp = std::getenv("TMPDIR");
    options.base = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        bool hasValue = i + 1 < argc;
        if (word == "--pin") {
            options.pin = true;
        } else if (word == "--memory") {
            options.memory = true;
        } else if (word == "--no-flat") {
            options.counts.clear();
        } else if (word == "--include") {
            options.include = true;
        } else if (word == "--tree" && hasValue) {
            options.tree = parseCount(argv[++i]);
            if (options.tree <= 0) return std::nullopt;
        } else if (word == "--rounds" && hasValue) {
            options.rounds = std::atoi(argv[++i]);
            // Fewer rounds leave a median that one disturbed pair can move.
            if (options.rounds < 5) return std::nullopt;
        } else if (word == "--counts" && hasValue) {
            options.counts.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) {
                long count = parseCount(item);
                if (count <= 0) return std::nullopt;
                options.counts.push_back(count);
            }
            if (options.counts.empty()) return std::nullopt;
        } else if (word == "--dir" && hasValue) {
            options.base = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// The two directories, and what a compare of them must show.
struct Fixture {
    fs::path source, target;
    long equal = 0, sourceNewer = 0, targetNewer = 0, sourceOnly = 0, targetOnly = 0;

    // One row per name in either directory; every row but an equal pair differs.
    long rows() const { return equal + sourceNewer + targetNewer + sourceOnly + targetOnly; }
    long differences() const { return sourceNewer + targetNewer + sourceOnly + targetOnly; }
};

// The name of a file that only one side holds: `side` before the file's
// own name, in its directory.
std::string oneSided(const std::string& path, const std::string& side)
{
    size_t cut = path.rfind('/');
    return cut == std::string::npos ? side + path : path.substr(0, cut + 1) + side + path.substr(cut + 1);
}

// A sparse file: the size is set without data blocks, so that a million
// files a side fits on any disk and takes seconds to make.
bool makeFile(const fs::path& path, off_t size, time_t mtime)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    timespec times[2] = {{mtime, 0}, {mtime, 0}};
    bool ok = ftruncate(fd, size) == 0 && futimens(fd, times) == 0;
    return close(fd) == 0 && ok;
}

// The directory of the tree fixture that holds file `i`: 1,000 of them, ten
// at the top ("d0" to "d9") each holding 99 more ("s01" to "s99"), every
// one holding files.
std::string treeDirectory(long i)
{
    long d = i % 1000;
    std::string top = "d" + std::to_string(d / 100);
    long sub = d % 100;
    if (sub == 0) return top;
    return top + "/s" + std::string(sub < 10 ? "0" : "") + std::to_string(sub);
}

// Of every ten names: five equal, two newer in the source, one newer (and
// larger) in the target, and two that give each side a name of its own.
// Each side holds `count` files: in one directory, or spread over the 1,000
// directories of treeDirectory.
std::optional<Fixture> makeFixture(const fs::path& work, long count, bool tree = false)
{
    Fixture f;
    f.source = work / ((tree ? "ts" : "s") + std::to_string(count));
    f.target = work / ((tree ? "tt" : "t") + std::to_string(count));
    fs::create_directories(f.source);
    fs::create_directories(f.target);
    if (tree)
        for (long d = 0; d < 1000; ++d) {
            fs::create_directories(f.source / treeDirectory(d));
            fs::create_directories(f.target / treeDirectory(d));
        }
    const time_t base = 1767225600;  // 2026-01-01
    for (long i = 0; i < count; ++i) {
        // Scrambled, so that creation order is not name order; unique below
        // the prime 2^31 - 1.
        std::string name = "file" + std::to_string(static_cast<unsigned long long>(i) * 7919 % 2147483647) + ".dat";
        if (tree) name = treeDirectory(i) + "/" + name;
        off_t size = static_cast<off_t>(i % 97) * 1000;
        time_t stamp = base + i;
        bool ok;
        switch (i % 10) {
        case 5:
        case 6:
            ok = makeFile(f.source / name, size, stamp + 3600) && makeFile(f.target / name, size, stamp);
            ++f.sourceNewer;
            break;
        case 7:
            ok = makeFile(f.source / name, size, stamp) && makeFile(f.target / name, size + 1, stamp + 60);
            ++f.targetNewer;
            break;
        case 8:
        case 9:
            ok = makeFile(f.source / oneSided(name, "s"), size, stamp) &&
                 makeFile(f.target / oneSided(name, "t"), size, stamp);
            ++f.sourceOnly;
            ++f.targetOnly;
            break;
        default:
            ok = makeFile(f.source / name, size, stamp) && makeFile(f.target / name, size, stamp);
            ++f.equal;
            break;
        }
        if (!ok) {
            fail("could not make the files of " + name + " in " + work.string() + ": " + std::strerror(errno));
            return std::nullopt;
        }
    }
    return f;
}

// Timed as a whole process, stdout and stderr to /dev/null; a failure counted.
Outcome runTimed(const Command& command)
{
    Outcome outcome = spawnTimed(command);
    if (!outcome.ok) fail(outcome.error);
    return outcome;
}

struct InProcess {
    double seconds;
    ULONG rows;
    ULONG differences;
};

// One compare run on the bench's main window, from the request until the
// window thread has taken its end. The view is emptied first, untimed, so
// that every round does the same work as a fresh program.
InProcess runInProcess(const Fixture& f)
{
    ClearPairView(appState.hwndContainer);
    std::strcpy(appState.sourceDir, platformPath(f.source).c_str());
    std::strcpy(appState.targetDir, platformPath(f.target).c_str());
    HAB anchor = WinQueryAnchorBlock(appState.hwndFrame);
    auto start = Clock::now();
    requestCompareRun();
    QMSG message;
    while (compareRunActive() && WinGetMsg(anchor, &message, 0, 0, 0)) WinDispatchMsg(anchor, &message);
    double seconds = since(start);
    CNRINFO info{};
    WinSendMsg(appState.hwndContainer, CM_QUERYCNRINFO, &info, MPFROMSHORT(sizeof info));
    return {seconds, info.cRecords, appState.differences.load()};
}

// The floor of a listing: every entry of the directory read and its status
// taken (readdir's getdents64 and one statx each), nothing kept.
void readAndStat(const fs::path& directory)
{
    DIR* dir = opendir(directory.c_str());
    if (!dir) fail("cannot read " + directory.string());
    int fd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        struct statx status;
        statx(fd, entry->d_name, 0, STATX_BASIC_STATS, &status);
    }
    closedir(dir);
}

// Both directories at the same time, one thread each, as the compare run lists them.
template <typename List>
double bothAtOnce(const Fixture& f, List list)
{
    auto start = Clock::now();
    std::thread target([&] { list(f.target); });
    list(f.source);
    target.join();
    return since(start);
}

double floorSeconds(const Fixture& f) { return bothAtOnce(f, readAndStat); }

double listingSeconds(const Fixture& f)
{
    return bothAtOnce(f, [](const fs::path& directory) {
        FileList list{};
        ULONG count;
        ULONGLONG bytes;
        ScanDirectory(&list, platformPath(directory).c_str(), &count, &bytes);
        for (FileEntry* e = list.next; e;) {
            FileEntry* next = e->next;
            std::free(e);
            e = next;
        }
    });
}

// "Maximum resident set size" of one whole run, in KiB; -1 when unknown.
long peakKiB(const Command& command, const fs::path& report)
{
    Command timed = command;
    timed.words.insert(timed.words.begin(), {"/usr/bin/time", "-v", "-o", report.string()});
    if (!runTimed(timed).ok) return -1;
    std::ifstream in(report);
    const std::string key = "Maximum resident set size (kbytes):";
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find(key);
        if (at != std::string::npos) return std::atol(line.c_str() + at + key.size());
    }
    fail("no \"" + key + "\" in " + report.string());
    return -1;
}

void measureCount(const Options& options, const fs::path& work, long count, const Command& programBase,
                  const Command& rsyncBase, long emptyKiB)
{
    auto made = Clock::now();
    std::optional<Fixture> fixture = makeFixture(work, count);
    if (!fixture) return;
    double makeSeconds = since(made);
    // The fixture's writes reach the disk now, not during the rounds.
    sync();
    const Fixture& f = *fixture;

    Command program = programBase;
    program.words.push_back(f.source.string());
    program.words.push_back(f.target.string());
    Command rsync = rsyncBase;
    rsync.words.push_back(f.source.string() + "/");
    rsync.words.push_back(f.target.string() + "/");

    std::printf("\n%ld files a side (made in %.1f s): %ld equal, %ld newer in the source, %ld newer in the target, "
                "%ld only in the source, %ld only in the target\n",
                count, makeSeconds, f.equal, f.sourceNewer, f.targetNewer, f.sourceOnly, f.targetOnly);
    std::printf("expected: %ld rows, %ld differences\n", f.rows(), f.differences());
    std::printf("program:    %s\n", program.text().c_str());
    std::printf("rsync:      %s\n", rsync.text().c_str());
    std::printf("in-process: the compare run on the bench's own main window, empty view to the run's end\n");
    std::printf("(spawned with stdout and stderr to /dev/null; wall time from posix_spawn to waitpid)\n");
    std::printf("listing:    the platform's listing of both directories at once; floor: readdir and statx of each\n"
                "            entry, both at once, nothing kept\n");
    std::printf("%7s %8s %11s %10s %14s %13s %10s %8s %14s\n", "round", "first", "program s", "rsync s",
                "program/rsync", "in-process s", "listing s", "floor s", "listing/floor");

    std::vector<double> programs, rsyncs, ratios, inProcess, listings, floors, listingRatios;
    for (int round = 1; round <= options.rounds; ++round) {
        // The pair in alternation, so that neither always runs second.
        bool programFirst = round % 2 == 1;
        Outcome p, r;
        if (programFirst) {
            p = runTimed(program);
            r = runTimed(rsync);
        } else {
            r = runTimed(rsync);
            p = runTimed(program);
        }
        InProcess in = runInProcess(f);
        if (in.rows != static_cast<ULONG>(f.rows()) || in.differences != static_cast<ULONG>(f.differences()))
            fail(std::to_string(count) + " files a side, round " + std::to_string(round) + ": the view shows " +
                 std::to_string(in.rows) + " rows and " + std::to_string(in.differences) + " differences, expected " +
                 std::to_string(f.rows()) + " and " + std::to_string(f.differences()));
        programs.push_back(p.seconds);
        rsyncs.push_back(r.seconds);
        ratios.push_back(p.seconds / r.seconds);
        inProcess.push_back(in.seconds);
        // The listing and its floor, also in alternation.
        double listing, floor;
        if (programFirst) {
            listing = listingSeconds(f);
            floor = floorSeconds(f);
        } else {
            floor = floorSeconds(f);
            listing = listingSeconds(f);
        }
        listings.push_back(listing);
        floors.push_back(floor);
        listingRatios.push_back(listing / floor);
        std::printf("%7d %8s %11.3f %10.3f %14.2f %13.3f %10.3f %8.3f %14.2f\n", round,
                    programFirst ? "program" : "rsync", p.seconds, r.seconds, ratios.back(), in.seconds, listing, floor,
                    listingRatios.back());
        std::fflush(stdout);
    }

    Spread ps = spread(programs), rs = spread(rsyncs), qs = spread(ratios), is = spread(inProcess),
           ls = spread(listings), fl = spread(floors), lq = spread(listingRatios);
    std::printf("%7s %8s %11.3f %10.3f %14.2f %13.3f %10.3f %8.3f %14.2f\n", "min", "", ps.min, rs.min, qs.min, is.min,
                ls.min, fl.min, lq.min);
    std::printf("%7s %8s %11.3f %10.3f %14.2f %13.3f %10.3f %8.3f %14.2f\n", "median", "", ps.median, rs.median,
                qs.median, is.median, ls.median, fl.median, lq.median);
    std::printf("%7s %8s %11.3f %10.3f %14.2f %13.3f %10.3f %8.3f %14.2f\n", "max", "", ps.max, rs.max, qs.max, is.max,
                ls.max, fl.max, lq.max);
    std::printf("ratio median %.2f (min %.2f, max %.2f) over %zu pairs\n", qs.median, qs.min, qs.max, ratios.size());
    std::printf("listing / floor median %.2f (min %.2f, max %.2f) over %zu pairs\n", lq.median, lq.min, lq.max,
                listingRatios.size());

    if (options.memory) {
        long kib = peakKiB(program, work / "time-v.txt");
        std::printf("peak memory: /usr/bin/time -v -o %s %s\n", (work / "time-v.txt").c_str(), program.text().c_str());
        if (kib >= 0 && emptyKiB >= 0)
            std::printf("maximum resident set size %ld KiB, %ld KiB on two empty directories: %.0f bytes per listed "
                        "file (%ld listed)\n",
                        kib, emptyKiB, (kib - emptyKiB) * 1024.0 / (2.0 * count), 2 * count);
    }
    std::fflush(stdout);
    fs::remove_all(f.source);
    fs::remove_all(f.target);
}

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in KiB; -1 when unknown.
long statusKiB(const std::string& key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

// Starts the peak resident size (VmHWM) over from the present size.
bool resetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

// The files a compare of whole trees lists under `root`, by path below it,
// with their last-write seconds: regular files, links to them followed,
// links to directories not, no name beginning with "." nor anything below
// such a directory. Worked out apart from the program, as the check of
// what its view shows.
std::map<std::string, time_t> treeFiles(const fs::path& root)
{
    std::map<std::string, time_t> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) break;
        std::string name = it->path().filename().string();
        if (name[0] == '.') {
            if (it->is_directory(error) && !it->is_symlink(error)) it.disable_recursion_pending();
            continue;
        }
        struct stat st;
        if (stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        files[it->path().lexically_relative(root).string()] = st.st_mtim.tv_sec;  // links kept as they stand
    }
    return files;
}

// What a compare of the two trees must show, from their files.
Fixture expectedOf(const fs::path& source, const fs::path& target)
{
    Fixture f;
    f.source = source;
    f.target = target;
    std::map<std::string, time_t> s = treeFiles(source), t = treeFiles(target);
    for (const auto& [path, stamp] : s) {
        auto other = t.find(path);
        if (other == t.end())
            ++f.sourceOnly;
        else if (stamp / 2 == other->second / 2)  // the date words hold two-second steps
            ++f.equal;
        else if (stamp > other->second)
            ++f.sourceNewer;
        else
            ++f.targetNewer;
    }
    for (const auto& [path, stamp] : t)
        if (!s.count(path)) ++f.targetOnly;
    return f;
}

// Two copies of /usr/include; in subdirectories, of every 40 plain files one
// made newer in the source, one removed from the target and one made newer
// in the target, and 20 files added to the target.
std::optional<Fixture> makeIncludeFixture(const fs::path& work)
{
    std::string cp = findProgram("cp");
    fs::path source = work / "include-s", target = work / "include-t";
    if (cp.empty() || !runTimed(Command{{}, {cp, "-a", "/usr/include", source.string()}}).ok ||
        !runTimed(Command{{}, {cp, "-a", "/usr/include", target.string()}}).ok) {
        fail("could not copy /usr/include into " + work.string());
        return std::nullopt;
    }
    std::vector<std::string> deeper;  // plain files below a subdirectory, in name order
    for (const auto& [path, stamp] : treeFiles(source)) {
        std::error_code error;
        if (path.find('/') != std::string::npos && fs::is_regular_file(fs::symlink_status(source / path, error)))
            deeper.push_back(path);
    }
    long added = 0;
    for (size_t k = 0; k < deeper.size(); ++k) {
        const std::string& path = deeper[k];
        struct stat st;
        bool ok = true;
        switch (k % 40) {
        case 0:
            ok = stat((source / path).c_str(), &st) == 0 &&
                 makeFile(source / path, st.st_size, st.st_mtim.tv_sec + 3600);
            break;
        case 1:
            ok = fs::remove(target / path);
            break;
        case 2:
            ok = stat((target / path).c_str(), &st) == 0 &&
                 makeFile(target / path, st.st_size, st.st_mtim.tv_sec + 7200);
            break;
        case 3:
            if (added < 20) {
                ok = makeFile(target / (path + "-added"), 100, 1767225600);
                ++added;
            }
            break;
        default:
            break;
        }
        if (!ok) {
            fail("could not change " + path + " in the copies of /usr/include");
            return std::nullopt;
        }
    }
    return expectedOf(source, target);
}

// How many files rsync would change to make the target like the source:
// the lines of `rsync -n -r -l -i --delete` that name a file to send (">f")
// or to delete ("*deleting", not a directory). Links are compared as links,
// which the fixtures never change. -1 when rsync cannot be run.
long rsyncItems(const std::string& rsyncPath, const Fixture& f)
{
    std::string command = rsyncPath + " -n -r -l -i --delete '" + f.source.string() + "/' '" + f.target.string() + "/'";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return -1;
    long items = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) {
        std::string text = line;
        bool deletedFile = text.compare(0, 9, "*deleting") == 0 && text.find("/\n") == std::string::npos;
        if (text.compare(0, 2, ">f") == 0 || deletedFile) ++items;
    }
    return pclose(out) == 0 ? items : -1;
}

struct TreeRound {
    double seconds;
    ULONG rows;
    ULONG differences;
    long peakKiB;  // the rise of the resident size during the run
};

// One compare run of the two trees on the bench's main window. Memory: the
// view emptied and the heap's free pages given back (malloc_trim) before the
// run, the peak resident size (VmHWM, started over through clear_refs) after
// it, less the resident size (VmRSS) before it.
TreeRound runTreeInProcess(const Fixture& f)
{
    ClearPairView(appState.hwndContainer);
    malloc_trim(0);
    long before = statusKiB("VmRSS:");
    bool reset = resetPeak();
    appState.includeSubdirectories = 1;
    InProcess in = runInProcess(f);
    appState.includeSubdirectories = 0;
    long peak = statusKiB("VmHWM:");
    return {in.seconds, in.rows, in.differences, reset && before >= 0 && peak >= 0 ? peak - before : -1};
}

void measureTree(const Options& options, const std::string& label, const Fixture& f, const Command& programBase,
                 const Command& rsyncBase, const std::string& rsyncPath)
{
    // The whole program, as a user starts it: tandrel -r SOURCE TARGET.
    Command program = programBase;
    program.words.push_back("-r");
    program.words.push_back(f.source.string());
    program.words.push_back(f.target.string());
    Command rsync = rsyncBase;
    rsync.words.push_back(f.source.string() + "/");
    rsync.words.push_back(f.target.string() + "/");
    const long sourceFiles = f.equal + f.sourceNewer + f.targetNewer + f.sourceOnly;
    const long targetFiles = f.equal + f.sourceNewer + f.targetNewer + f.targetOnly;
    std::printf("\n%s: %ld files in the source, %ld in the target: %ld equal, %ld newer in the source, %ld newer in "
                "the target, %ld only in the source, %ld only in the target\n",
                label.c_str(), sourceFiles, targetFiles, f.equal, f.sourceNewer, f.targetNewer, f.sourceOnly,
                f.targetOnly);
    std::printf("expected (from a walk of both trees apart from the program): %ld rows, %ld differences\n", f.rows(),
                f.differences());
    long items = rsyncItems(rsyncPath, f);
    std::printf("rsync -n -r -l -i --delete names %ld files to send or delete\n", items);
    if (items != f.differences())
        fail(label + ": rsync names " + std::to_string(items) + " files to change, the expected differences are " +
             std::to_string(f.differences()));
    std::printf("program:    %s (spawned, from its start until it has filled its view and ended)\n",
                program.text().c_str());
    std::printf("in-process: the compare run with subdirectories on, on the bench's own main window, empty view to "
                "the run's end\n");
    std::printf("rsync:      %s (spawned, stdout and stderr to /dev/null)\n", rsync.text().c_str());
    std::printf("memory:     peak resident size during the run (VmHWM, reset by clear_refs) less the size before it "
                "(VmRSS, after malloc_trim), per listed file of both sides\n");
    std::printf("%7s %8s %11s %10s %14s %13s %10s %10s %14s\n", "round", "first", "program s", "rsync s",
                "program/rsync", "in-process s", "in/rsync", "peak KiB", "bytes/file");
    std::vector<double> programs, rsyncs, ratios, inProcess, inRatios, perFile;
    for (int round = 1; round <= options.rounds; ++round) {
        bool programFirst = round % 2 == 1;
        Outcome whole, r;
        if (programFirst) {
            whole = runTimed(program);
            r = runTimed(rsync);
        } else {
            r = runTimed(rsync);
            whole = runTimed(program);
        }
        if (!whole.ok) fail(label + ", round " + std::to_string(round) + ": the program did not end by itself with 0");
        if (!r.ok) fail(label + ", round " + std::to_string(round) + ": rsync failed");
        TreeRound p = runTreeInProcess(f);
        if (p.rows != static_cast<ULONG>(f.rows()) || p.differences != static_cast<ULONG>(f.differences()))
            fail(label + ", round " + std::to_string(round) + ": the view shows " + std::to_string(p.rows) +
                 " rows and " + std::to_string(p.differences) + " differences, expected " + std::to_string(f.rows()) +
                 " and " + std::to_string(f.differences()));
        programs.push_back(whole.seconds);
        rsyncs.push_back(r.seconds);
        ratios.push_back(whole.seconds / r.seconds);
        inProcess.push_back(p.seconds);
        inRatios.push_back(p.seconds / r.seconds);
        double bytes = p.peakKiB >= 0 ? p.peakKiB * 1024.0 / static_cast<double>(sourceFiles + targetFiles) : -1;
        perFile.push_back(bytes);
        std::printf("%7d %8s %11.3f %10.3f %14.2f %13.3f %10.2f %10ld %14.0f\n", round,
                    programFirst ? "program" : "rsync", whole.seconds, r.seconds, ratios.back(), p.seconds,
                    inRatios.back(), p.peakKiB, bytes);
        std::fflush(stdout);
    }
    Spread ps = spread(programs), rs = spread(rsyncs), qs = spread(ratios), is = spread(inProcess),
           iq = spread(inRatios), ms = spread(perFile);
    for (const auto& [name, pick] :
         {std::pair{"min", &Spread::min}, {"median", &Spread::median}, {"max", &Spread::max}})
        std::printf("%7s %8s %11.3f %10.3f %14.2f %13.3f %10.2f %10s %14.0f\n", name, "", ps.*pick, rs.*pick, qs.*pick,
                    is.*pick, iq.*pick, "", ms.*pick);
    std::printf("whole program / rsync: median %.2f (min %.2f, max %.2f) over %zu pairs; in-process / rsync median "
                "%.2f; memory median %.0f bytes per listed file (max %.0f)\n",
                qs.median, qs.min, qs.max, ratios.size(), iq.median, ms.median, ms.max);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    std::optional<Options> parsed = parseOptions(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "usage: compare_bench [--counts 1000,10000,100000 | --no-flat] [--rounds N (5 or more)] "
                             "[--pin] [--memory] [--tree FILES] [--include] [--dir DIRECTORY]\n");
        return 2;
    }
    const Options& options = *parsed;

    // Pinned before the window services start their threads, which inherit it:
    // the window thread and the compare thread then share the one core.
    if (options.pin) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) {
            std::fprintf(stderr, "compare_bench: cannot pin to core 0: %s\n", std::strerror(errno));
            return 2;
        }
    }

    std::error_code error;
    fs::path tandrel = fs::read_symlink("/proc/self/exe", error).parent_path() / "tandrel";
    std::string rsyncPath = findProgram("rsync"), taskset = findProgram("taskset");
    if (error || access(tandrel.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "compare_bench: no program %s beside the bench (build the tandrel target)\n",
                     tandrel.c_str());
        return 2;
    }
    if (rsyncPath.empty()) {
        std::fprintf(stderr, "compare_bench: rsync not found on PATH (Debian package rsync)\n");
        return 2;
    }
    if (options.pin && taskset.empty()) {
        std::fprintf(stderr, "compare_bench: --pin needs taskset (Debian package util-linux)\n");
        return 2;
    }
    if (options.memory && access("/usr/bin/time", X_OK) != 0) {
        std::fprintf(stderr, "compare_bench: --memory needs /usr/bin/time (Debian package time)\n");
        return 2;
    }

    fs::path work = options.base / ("tandrel-compare-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    if (platformPath(work).size() + 20 > CCHMAXPATH) {
        std::fprintf(stderr, "compare_bench: %s is too long a directory to work in\n", work.c_str());
        return 2;
    }
    fs::path profile = work / "user.ini";
    useOwnProfile(profile);
    initialiseState();
    createMainWindow();

    Command program{{"TANDREL_QUIT_AFTER_COMPARE=1", "QT_QPA_PLATFORM=offscreen", "USER_INI=" + profile.string()},
                    {tandrel.string()}};
    Command rsync{{}, {rsyncPath, "-n", "-d", "-i"}};
    if (options.pin) {
        program.words.insert(program.words.begin(), {taskset, "-c", "0"});
        rsync.words.insert(rsync.words.begin(), {taskset, "-c", "0"});
    }

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("compare_bench: %d rounds a count; %ld cores online, load average %.2f %.2f %.2f at start; %s\n",
                options.rounds, sysconf(_SC_NPROCESSORS_ONLN), load[0], load[1], load[2],
                options.pin ? "every process pinned to core 0 (the bench and its threads too)" : "not pinned");

    long emptyKiB = -1;
    if (options.memory) {
        fs::create_directories(work / "empty-s");
        fs::create_directories(work / "empty-t");
        Command empty = program;
        empty.words.push_back((work / "empty-s").string());
        empty.words.push_back((work / "empty-t").string());
        emptyKiB = peakKiB(empty, work / "time-v.txt");
        std::printf("peak memory on two empty directories: %ld KiB (/usr/bin/time -v -o %s %s)\n", emptyKiB,
                    (work / "time-v.txt").c_str(), empty.text().c_str());
    }

    for (long count : options.counts) measureCount(options, work, count, program, rsync, emptyKiB);

    Command rsyncTree{{}, {rsyncPath, "-n", "-r", "-i"}};
    if (options.pin) rsyncTree.words.insert(rsyncTree.words.begin(), {taskset, "-c", "0"});
    if (options.tree > 0) {
        auto made = Clock::now();
        std::optional<Fixture> trees = makeFixture(work, options.tree, true);
        if (trees) {
            sync();
            std::printf("\n(the synthetic trees made in %.1f s)", since(made));
            measureTree(options, "two trees of 1,000 directories", *trees, program, rsyncTree, rsyncPath);
            fs::remove_all(trees->source);
            fs::remove_all(trees->target);
        }
    }
    if (options.include) {
        std::optional<Fixture> copies = makeIncludeFixture(work);
        if (copies) {
            sync();
            measureTree(options, "two copies of /usr/include", *copies, program, rsyncTree, rsyncPath);
        }
    }

    releaseState();
    fs::remove_all(work);
    if (failures) std::fprintf(stderr, "compare_bench: %d error(s); the figures above do not stand\n", failures);
    return failures ? 1 : 0;
}
