// Deletes 10,000 files to the trash with trashFile, and the same number of
// files with `rm` and with `gio trash`, in the same run, each peer on fresh
// files of its own in every round; prints every round, the spread of each
// peer and the round-by-round ratios. Each result is checked: the files are
// gone, and for both trashes every file and info file is there.
//   trash_bench [work directory] [rounds]   (default: $TMPDIR or /tmp, 5)
// The trashes are made in a home inside the work directory (HOME and
// XDG_DATA_HOME point there), never the running user's.
#include "BenchSupport.h"
#include "platform/dos/Trash.h"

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

constexpr int FILES = 10000;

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

// FILES small files of mixed sizes (up to 8 KiB) in a new directory.
std::vector<std::string> makeFiles(const fs::path& dir)
{
    fs::create_directories(dir);
    std::vector<std::string> names;
    std::string content(8192, 'x');
    for (int i = 0; i < FILES; ++i) {
        std::string name = "file " + std::to_string(i) + ".txt";
        int fd = open((dir / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        size_t size = static_cast<size_t>(i * 37 % 8192);
        if (fd < 0 || write(fd, content.data(), size) != static_cast<ssize_t>(size)) fail("cannot make " + name);
        close(fd);
        names.push_back(name);
    }
    return names;
}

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

void checkTrashed(const char* peer, const fs::path& dir, const fs::path& trash)
{
    if (countIn(dir) != 0) fail(std::string(peer) + ": files were left");
    if (!trash.empty() && (countIn(trash / "files") != FILES || countIn(trash / "info") != FILES))
        fail(std::string(peer) + ": the trash does not hold every file with its info");
}

enum Peer { TRASH_FILE, RM, GIO, PEERS };
const char* const PEER_NAMES[PEERS] = {"trashFile", "rm", "gio trash"};

double timePeer(Peer peer, const fs::path& roundDir)
{
    const fs::path dir = roundDir / PEER_NAMES[peer];
    std::vector<std::string> names = makeFiles(dir);
    fs::path trash = peer == RM ? fs::path() : useHome(roundDir / (std::string(PEER_NAMES[peer]) + " home"));
    sync();  // nothing of the set-up left for the timed part to write
    auto start = Clock::now();
    if (peer == TRASH_FILE) {
        for (const std::string& name : names)
            if (int rc = dos::trashFile((dir / name).string()); rc != 0)
                fail("trashFile failed on " + name + ": " + std::strerror(rc));
    } else if (run(peer == RM ? "rm" : "gio", peer == RM ? std::vector<std::string>{"-f", "--"}
                                                         : std::vector<std::string>{"trash", "--"},
                   names, dir) != 0) {
        fail(std::string(PEER_NAMES[peer]) + " failed");
    }
    double elapsed = since(start);
    checkTrashed(PEER_NAMES[peer], dir, trash);
    return elapsed;
}

void printSpread(const char* what, const std::vector<double>& values, const char* unit)
{
    Spread s = spread(values);
    std::printf("%-22s min %8.3f  median %8.3f  max %8.3f %s\n", what, s.min, s.median, s.max, unit);
}

}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);  // each round shows as it ends
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path(tmp && *tmp ? tmp : "/tmp");
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    fs::path work = fs::absolute(base) / ("tandrel-trash-bench-" + std::to_string(getpid()));
    std::printf("%d files a peer and round, %d rounds, in %s\n", FILES, rounds, work.c_str());

    std::vector<double> times[PEERS], toRm, toGio;
    for (int round = 0; round < rounds; ++round) {
        const fs::path roundDir = work / std::to_string(round);
        double t[PEERS];
        // Each peer goes first, second and last in turn.
        for (int i = 0; i < PEERS; ++i) {
            Peer peer = static_cast<Peer>((round + i) % PEERS);
            t[peer] = timePeer(peer, roundDir);
        }
        for (int p = 0; p < PEERS; ++p) times[p].push_back(t[p]);
        toRm.push_back(t[TRASH_FILE] / t[RM]);
        toGio.push_back(t[TRASH_FILE] / t[GIO]);
        std::printf("round %d: trashFile %.3f s, rm %.3f s, gio trash %.3f s; trashFile/rm %.2f, trashFile/gio %.2f\n",
                    round + 1, t[TRASH_FILE], t[RM], t[GIO], toRm.back(), toGio.back());
        fs::remove_all(roundDir);
    }
    for (int p = 0; p < PEERS; ++p) printSpread(PEER_NAMES[p], times[p], "s");
    printSpread("trashFile / rm", toRm, "(goal: at most 2)");
    printSpread("trashFile / gio trash", toGio, "(goal: below 1)");
    fs::remove_all(work);
    return 0;
}
