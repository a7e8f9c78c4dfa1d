// Copies files of two shapes with DosCopy and with cp in the same run, a
// few rounds each, and prints the median times side by side:
//  - sparse files, against `cp --sparse=always`, with the bytes each copy
//    has allocated: 5 GiB holding 8 KiB, and 1 GiB holding 128 stretches
//    of 1 MiB;
//  - four files of 256 MiB, against `cp -p` and against `cp -p` followed by
//    a sync of the target's file system, since DosCopy writes each copy
//    through to the disk and `cp` does not.
//   copy_shapes_bench [work directory]   (default: $TMPDIR or /tmp)
#include "BenchSupport.h"
#include "platform/DosFiles.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

// Times file copies through DosCopy and a spawned cp on fresh per-round target directories under a
// work directory named after the process id. main calls compareSparse twice and then compareLarge.
// Each of those builds its source files with makeFile, then in every round calls timeDosCopy and
// timeCp twice, once without and once with a file-system sync. Both timers call sync() before
// starting the clock. cp inherits this process's environment through environ.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The median of three rounds is the middle value, so one slow round cannot move the printed
// result.
constexpr int ROUNDS = 3;

// A file of `size` bytes holding `stretches` stretches of `stretch` bytes of
// data spread evenly, holes between.
void makeFile(const fs::path& path, off_t size, int stretches, size_t stretch)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char> data(stretch);
    // The fixed seed writes the same bytes on every run, so each run copies identical contents.
    std::mt19937_64 random(7);
    for (char& c : data) c = static_cast<char>(random());
    for (int i = 0; i < stretches; ++i) {
        // Stretches start at equal spacing. For 5 GiB with 2 stretches they sit at offsets 0 and
        // 2.5 GiB. For 1 GiB with 128 stretches they are 8 MiB apart, each holding 1 MiB of data.
        off_t at = size / stretches * i;
        if (pwrite(fd, data.data(), data.size(), at) != static_cast<ssize_t>(data.size())) {
            std::perror("pwrite");
            std::exit(1);
        }
    }
    // The last write ends before `size`, so this sets the file length and leaves a hole from there
    // to the end.
    if (ftruncate(fd, size) != 0) std::exit(1);
    close(fd);
}

long long allocatedBytes(const fs::path& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    // st_blocks counts 512-byte units whatever the file system's block size is, so this gives
    // bytes actually allocated.
    return static_cast<long long>(st.st_blocks) * 512;
}

double timeDosCopy(const std::vector<fs::path>& sources, const fs::path& target)
{
    fs::create_directories(target);
    // Flushing dirty pages left by earlier steps keeps their write-back out of the timed span.
    sync();
    auto start = Clock::now();
    for (const fs::path& source : sources) {
        std::string to = platformPath(target / source.filename());
        if (DosCopy(platformPath(source).c_str(), to.c_str(), DCPY_EXISTING) != NO_ERROR) {
            std::fprintf(stderr, "DosCopy failed on %s\n", source.c_str());
            std::exit(1);
        }
    }
    return since(start);
}

double timeCp(const char* option, const std::vector<fs::path>& sources, const fs::path& target, bool syncAfter)
{
    fs::create_directories(target);
    sync();
    std::vector<std::string> words = {"cp", option};
    for (const fs::path& source : sources) words.push_back(source.string());
    words.push_back(target.string());
    std::vector<char*> argv;
    // argv points into `words`, which must stay alive and unchanged until posix_spawnp has run.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid;
    int status = 0;
    // A failed spawn, a failed wait, an abnormal end or a nonzero exit all stop the whole
    // benchmark.
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cp %s failed\n", option);
        std::exit(1);
    }
    // The syncfs runs inside the timed span, so this figure includes writing cp's copy through to
    // the disk.
    if (syncAfter) {
        int fd = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        syncfs(fd);
        close(fd);
    }
    return since(start);
}

void compareSparse(const fs::path& work, const char* what, off_t size, int stretches, size_t stretch)
{
    fs::path source = work / "sparse-source";
    fs::create_directories(source);
    fs::path file = source / "sparse.bin";
    makeFile(file, size, stretches, stretch);
    std::vector<double> dos, cp, cpSynced;
    long long dosBytes = 0, cpBytes = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        std::string n = std::to_string(round);
        fs::path viaDos = work / ("sparse-dos-" + n), viaCp = work / ("sparse-cp-" + n);
        dos.push_back(timeDosCopy({file}, viaDos));
        cp.push_back(timeCp("--sparse=always", {file}, viaCp, false));
        // The synced copy goes to its own directory and is timed only. Its allocation is not
        // measured.
        cpSynced.push_back(timeCp("--sparse=always", {file}, work / ("sparse-cps-" + n), true));
        // These values are overwritten each round, so only the last round's allocation is printed.
        dosBytes = allocatedBytes(viaDos / "sparse.bin");
        cpBytes = allocatedBytes(viaCp / "sparse.bin");
        fs::remove_all(viaDos);
        fs::remove_all(viaCp);
        fs::remove_all(work / ("sparse-cps-" + n));
    }
    std::printf("%s, %lld bytes allocated:\n  DosCopy %.3f s, %lld bytes allocated\n"
                "  cp --sparse=always %.3f s, %lld bytes allocated; with a sync after it %.3f s\n",
                what, allocatedBytes(file), spread(dos).median, dosBytes, spread(cp).median, cpBytes,
                spread(cpSynced).median);
    fs::remove_all(source);
}

void compareLarge(const fs::path& work)
{
    fs::path source = work / "large-source";
    fs::create_directories(source);
    std::vector<fs::path> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(source / ("large" + std::to_string(i) + ".bin"));
        // A single stretch as long as the file leaves no holes, so each file is fully allocated.
        makeFile(files.back(), off_t{256} << 20, 1, size_t{256} << 20);
    }
    std::vector<double> dos, cp, cpSynced;
    // Targets here are not removed per round. Three rounds of three 1 GiB copies plus the 1 GiB
    // source stay on disk until main removes the work directory.
    for (int round = 0; round < ROUNDS; ++round) {
        std::string n = std::to_string(round);
        dos.push_back(timeDosCopy(files, work / ("large-dos-" + n)));
        cp.push_back(timeCp("-p", files, work / ("large-cp-" + n), false));
        cpSynced.push_back(timeCp("-p", files, work / ("large-cps-" + n), true));
    }
    double d = spread(dos).median, c = spread(cp).median, s = spread(cpSynced).median;
    // A ratio above 1 means DosCopy took longer than cp.
    std::printf("4 x 256 MiB:\n  DosCopy %.3f s\n  cp -p %.3f s (ratio %.2f); "
                "with a sync after it %.3f s (ratio %.2f)\n",
                d, c, d / c, s, d / s);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path(tmp && *tmp ? tmp : "/tmp");
    fs::path work = base / ("tandrel-shapes-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::printf("medians of %d rounds in %s\n", ROUNDS, work.c_str());
    compareSparse(work, "5 GiB holding 8 KiB", off_t{5} << 30, 2, 4096);
    compareSparse(work, "1 GiB holding 128 x 1 MiB", off_t{1} << 30, 128, size_t{1} << 20);
    compareLarge(work);
    fs::remove_all(work);
    return 0;
}
