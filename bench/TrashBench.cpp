// The Trash's cost on the commands' own paths, in two parts, each peer on
// fresh files of its own in every round, the peers taking turns at going
// first; prints every round, the spread of each peer and of the round-by-
// round ratios, and checks each result.
//  1. Delete: 10,000 files put in the Trash through DosTrash (the platform
//     call the worker's Delete makes, and the write-through it ends its run
//     with), against `rm` and `gio trash` of as
//     many files. Checked: the files are gone, and for both trashes every
//     file and info file is there.
//  2. Copy over: 1,000 files copied over existing ones with DosCopy, with
//     the old files kept in the Trash (DCPY_KEEPREPLACED) and without.
//     Checked: every target holds its source's bytes; with the Trash on, the
//     Trash holds every old file with its info, and without it none.
//  3. Namesakes: 10,000 files of one name (index.js, each in a directory
//     of its own) put in the Trash through DosTrash, against `gio trash` of
//     as many. Checked: the files are gone, and every one is in the Trash
//     with its info under a name of its own.
//   trash_bench [work directory] [rounds] [delete|copy|namesakes]
//   (default: $TMPDIR or /tmp, 5 rounds, every part)
// The trashes are made in a home inside the work directory (HOME and
// XDG_DATA_HOME point there), never the running user's.
#include "BenchSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int DELETED_FILES = 10000;
constexpr int REPLACED_FILES = 1000;
constexpr int NAMESAKES = 10000;

size_t countIn(const fs::path& dir)
{
    size_t n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
        closedir(d);
    }
    return n;
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

std::string nameOf(int i) { return "file " + std::to_string(i) + ".txt"; }

// The content of file `i` of a set: mixed sizes up to 8 KiB, the fill
// telling the set.
std::string contentOf(int i, char fill) { return std::string(static_cast<size_t>(i * 37 % 8192), fill); }

// `count` small files in a new directory; their names.
std::vector<std::string> makeFiles(const fs::path& dir, int count, char fill)
{
    fs::create_directories(dir);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name = nameOf(i), content = contentOf(i, fill);
        int fd = open((dir / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
            fail("cannot make " + name);
        close(fd);
        names.push_back(name);
    }
    return names;
}

std::string readWhole(const fs::path& file)
{
    std::string text;
    int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return "<unreadable>";
    char buffer[8192];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// The host path in the platform's form on drive C:.
// Runs `program` with `names` as arguments in `dir`; its exit status.
int run(const std::string& program, std::vector<std::string> words, const std::vector<std::string>& names,
        const fs::path& dir)
{
    words.insert(words.begin(), program);
    words.insert(words.end(), names.begin(), names.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) fail("cannot start " + program);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Points HOME and XDG_DATA_HOME at `home`; its trash.
fs::path useHome(const fs::path& home)
{
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    return home / ".local/share/Trash";
}

void printSpread(const char* what, const std::vector<double>& values, const char* unit)
{
    Spread s = spread(values);
    std::printf("%-26s min %8.3f  median %8.3f  max %8.3f %s\n", what, s.min, s.median, s.max, unit);
}

// Part 1 --------------------------------------------------------------------

enum DeletePeer { DOS_TRASH, RM, GIO, DELETE_PEERS };
const char* const DELETE_NAMES[DELETE_PEERS] = {"DosTrash", "rm", "gio trash"};

void checkDeleted(const char* peer, const fs::path& dir, const fs::path& trash)
{
    if (countIn(dir) != 0) fail(std::string(peer) + ": files were left");
    if (!trash.empty() && (countIn(trash / "files") != DELETED_FILES || countIn(trash / "info") != DELETED_FILES))
        fail(std::string(peer) + ": the trash does not hold every file with its info");
}

double timeDelete(DeletePeer peer, const fs::path& roundDir)
{
    const fs::path dir = roundDir / DELETE_NAMES[peer];
    std::vector<std::string> names = makeFiles(dir, DELETED_FILES, 'x');
    fs::path trash = peer == RM ? fs::path() : useHome(roundDir / (std::string(DELETE_NAMES[peer]) + " home"));
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(platformPath(dir / name));
    sync();  // nothing of the set-up left for the timed part to write
    auto start = Clock::now();
    if (peer == DOS_TRASH) {
        for (const std::string& path : paths)
            if (APIRET rc = DosTrash(path.c_str()); rc != NO_ERROR)
                fail("DosTrash failed on " + path + ": " + std::to_string(rc));
        // As the Delete command ends its run: the Trash's records on the disk.
        DosResetBuffer(RESET_ALL_BUFFERS);
    } else if (run(peer == RM ? "rm" : "gio", peer == RM ? std::vector<std::string>{"-f", "--"}
                                                         : std::vector<std::string>{"trash", "--"},
                   names, dir) != 0) {
        fail(std::string(DELETE_NAMES[peer]) + " failed");
    }
    double elapsed = since(start);
    checkDeleted(DELETE_NAMES[peer], dir, trash);
    return elapsed;
}

void benchDelete(const fs::path& work, int rounds)
{
    std::printf("Delete: %d files a peer and round, %d rounds\n", DELETED_FILES, rounds);
    std::vector<double> times[DELETE_PEERS], toRm, toGio;
    for (int round = 0; round < rounds; ++round) {
        const fs::path roundDir = work / ("delete " + std::to_string(round));
        double t[DELETE_PEERS];
        // Each peer goes first, second and last in turn.
        for (int i = 0; i < DELETE_PEERS; ++i) {
            DeletePeer peer = static_cast<DeletePeer>((round + i) % DELETE_PEERS);
            t[peer] = timeDelete(peer, roundDir);
        }
        for (int p = 0; p < DELETE_PEERS; ++p) times[p].push_back(t[p]);
        toRm.push_back(t[DOS_TRASH] / t[RM]);
        toGio.push_back(t[DOS_TRASH] / t[GIO]);
        std::printf("round %d: DosTrash %.3f s, rm %.3f s, gio trash %.3f s; DosTrash/rm %.2f, DosTrash/gio %.2f\n",
                    round + 1, t[DOS_TRASH], t[RM], t[GIO], toRm.back(), toGio.back());
        fs::remove_all(roundDir);
    }
    for (int p = 0; p < DELETE_PEERS; ++p) printSpread(DELETE_NAMES[p], times[p], "s");
    printSpread("DosTrash / rm", toRm, "(goal: at most 2)");
    printSpread("DosTrash / gio trash", toGio, "(goal: below 1)");
}

// Part 2 --------------------------------------------------------------------

enum CopySide { KEEPING, NOT_KEEPING, COPY_SIDES };
const char* const COPY_NAMES[COPY_SIDES] = {"copy keeping in Trash", "copy for good"};

void checkReplaced(CopySide side, const fs::path& from, const fs::path& to, const fs::path& trash)
{
    for (int i = 0; i < REPLACED_FILES; ++i)
        if (readWhole(to / nameOf(i)) != readWhole(from / nameOf(i)))
            fail(std::string(COPY_NAMES[side]) + ": " + nameOf(i) + " does not hold its source");
    if (countIn(to) != static_cast<size_t>(REPLACED_FILES)) fail(std::string(COPY_NAMES[side]) + ": files left beside");
    if (side == NOT_KEEPING) {
        if (fs::exists(trash)) fail("copy for good: a trash was made");
        return;
    }
    if (countIn(trash / "files") != REPLACED_FILES || countIn(trash / "info") != REPLACED_FILES)
        fail("copy keeping: the trash does not hold every old file with its info");
    for (int i = 0; i < REPLACED_FILES; ++i)
        if (readWhole(trash / "files" / nameOf(i)) != contentOf(i, 'o'))
            fail("copy keeping: the trash does not hold the old " + nameOf(i));
}

double timeCopy(CopySide side, const fs::path& roundDir)
{
    const fs::path base = roundDir / COPY_NAMES[side], from = base / "from", to = base / "to";
    std::vector<std::string> names = makeFiles(from, REPLACED_FILES, 'n');
    makeFiles(to, REPLACED_FILES, 'o');
    fs::path trash = useHome(base / "home");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& name : names) pairs.push_back({platformPath(from / name), platformPath(to / name)});
    const ULONG option = side == KEEPING ? DCPY_EXISTING | DCPY_KEEPREPLACED : DCPY_EXISTING;
    sync();
    auto start = Clock::now();
    for (const auto& [source, target] : pairs)
        if (APIRET rc = DosCopy(source.c_str(), target.c_str(), option); rc != NO_ERROR)
            fail(std::string(COPY_NAMES[side]) + " failed on " + target + ": " + std::to_string(rc));
    // As the worker ends a run: what it put in place, written through.
    DosResetBuffer(RESET_ALL_BUFFERS);
    double elapsed = since(start);
    checkReplaced(side, from, to, trash);
    return elapsed;
}

void benchCopy(const fs::path& work, int rounds)
{
    std::printf("Copy over: %d files a side and round, %d rounds\n", REPLACED_FILES, rounds);
    std::vector<double> times[COPY_SIDES], ratio;
    for (int round = 0; round < rounds; ++round) {
        const fs::path roundDir = work / ("copy " + std::to_string(round));
        double t[COPY_SIDES];
        for (int i = 0; i < COPY_SIDES; ++i) {
            CopySide side = static_cast<CopySide>((round + i) % COPY_SIDES);
            t[side] = timeCopy(side, roundDir);
        }
        for (int s = 0; s < COPY_SIDES; ++s) times[s].push_back(t[s]);
        ratio.push_back(t[KEEPING] / t[NOT_KEEPING]);
        std::printf("round %d: keeping %.3f s, for good %.3f s; keeping/for good %.2f\n", round + 1, t[KEEPING],
                    t[NOT_KEEPING], ratio.back());
        fs::remove_all(roundDir);
    }
    for (int s = 0; s < COPY_SIDES; ++s) printSpread(COPY_NAMES[s], times[s], "s");
    printSpread("keeping / for good", ratio, "(goal: at most 1.2)");
}

// Part 3 --------------------------------------------------------------------

enum NamesakePeer { NAMESAKES_DOS_TRASH, NAMESAKES_GIO, NAMESAKE_PEERS };
const char* const NAMESAKE_NAMES[NAMESAKE_PEERS] = {"DosTrash", "gio trash"};

// `count` files named index.js, each in a directory of its own below `dir`;
// their paths relative to it.
std::vector<std::string> makeNamesakes(const fs::path& dir, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string sub = "d" + std::to_string(i), content = contentOf(i, 'n');
        fs::create_directories(dir / sub);
        int fd = open((dir / sub / "index.js").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
            fail("cannot make " + sub + "/index.js");
        close(fd);
        paths.push_back(sub + "/index.js");
    }
    return paths;
}

double timeNamesakes(NamesakePeer peer, const fs::path& roundDir)
{
    const char* name = NAMESAKE_NAMES[peer];
    const fs::path dir = roundDir / name;
    std::vector<std::string> paths = makeNamesakes(dir, NAMESAKES);
    const fs::path trash = useHome(roundDir / (std::string(name) + " home"));
    std::vector<std::string> platformPaths;
    for (const std::string& path : paths) platformPaths.push_back(platformPath(dir / path));
    sync();
    auto start = Clock::now();
    if (peer == NAMESAKES_DOS_TRASH) {
        for (const std::string& path : platformPaths)
            if (APIRET rc = DosTrash(path.c_str()); rc != NO_ERROR)
                fail("DosTrash failed on " + path + ": " + std::to_string(rc));
        DosResetBuffer(RESET_ALL_BUFFERS);
    } else if (run("gio", {"trash", "--"}, paths, dir) != 0) {
        fail("gio trash failed");
    }
    double elapsed = since(start);
    for (const std::string& path : paths)
        if (fs::exists(fs::symlink_status(dir / path))) fail(std::string(name) + ": " + path + " was left");
    if (countIn(trash / "files") != NAMESAKES || countIn(trash / "info") != NAMESAKES)
        fail(std::string(name) + ": the trash does not hold every namesake with its info");
    return elapsed;
}

void benchNamesakes(const fs::path& work, int rounds)
{
    std::printf("Namesakes: %d files named index.js a peer and round, %d rounds\n", NAMESAKES, rounds);
    std::vector<double> times[NAMESAKE_PEERS], ratio;
    for (int round = 0; round < rounds; ++round) {
        const fs::path roundDir = work / ("namesakes " + std::to_string(round));
        double t[NAMESAKE_PEERS];
        for (int i = 0; i < NAMESAKE_PEERS; ++i) {
            NamesakePeer peer = static_cast<NamesakePeer>((round + i) % NAMESAKE_PEERS);
            t[peer] = timeNamesakes(peer, roundDir);
        }
        for (int p = 0; p < NAMESAKE_PEERS; ++p) times[p].push_back(t[p]);
        ratio.push_back(t[NAMESAKES_DOS_TRASH] / t[NAMESAKES_GIO]);
        std::printf("round %d: DosTrash %.3f s, gio trash %.3f s; DosTrash/gio %.3f\n", round + 1,
                    t[NAMESAKES_DOS_TRASH], t[NAMESAKES_GIO], ratio.back());
        fs::remove_all(roundDir);
    }
    for (int p = 0; p < NAMESAKE_PEERS; ++p) printSpread(NAMESAKE_NAMES[p], times[p], "s");
    printSpread("DosTrash / gio trash", ratio, "(goal: at most 2)");
}

}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);  // each round shows as it ends
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path(tmp && *tmp ? tmp : "/tmp");
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    fs::path work = fs::absolute(base) / ("tandrel-trash-bench-" + std::to_string(getpid()));
    std::printf("in %s\n", work.c_str());
    const std::string only = argc > 3 ? argv[3] : "";
    if (only.empty() || only == "delete") benchDelete(work, rounds);
    if (only.empty() || only == "copy") benchCopy(work, rounds);
    if (only.empty() || only == "namesakes") benchNamesakes(work, rounds);
    fs::remove_all(work);
    return 0;
}
