// Copies about 1 GB in files of mixed sizes with DosCopy and with `cp -p` on
// the same files in the same run, and prints the times and their ratio.
//   copy_bench [work directory]   (default: $TMPDIR or /tmp)
#include "BenchSupport.h"
#include "platform/DosFiles.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct FileGroup {
    int count;
    size_t size;
};

// 2 x 256 MiB, 48 x 8 MiB, 1600 x 64 KiB, 4000 x 4 KiB: about 1 GiB.
const FileGroup GROUPS[] = {{2, 256u << 20}, {48, 8u << 20}, {1600, 64u << 10}, {4000, 4u << 10}};

std::vector<std::string> makeSources(const fs::path& dir, size_t& totalBytes)
{
    std::vector<std::string> names;
    std::mt19937_64 random(42);
    std::vector<char> block(1 << 20);
    totalBytes = 0;
    int index = 0;
    for (const FileGroup& group : GROUPS) {
        for (int i = 0; i < group.count; ++i) {
            std::string name = "file" + std::to_string(index++) + ".dat";
            std::ofstream out(dir / name, std::ios::binary);
            for (size_t done = 0; done < group.size;) {
                size_t n = std::min(block.size(), group.size - done);
                for (size_t j = 0; j < n; j += 8) block[j] = static_cast<char>(random());
                out.write(block.data(), static_cast<std::streamsize>(n));
                done += n;
            }
            names.push_back(name);
            totalBytes += group.size;
        }
    }
    return names;
}

// A fresh, empty directory for one round. Nothing is deleted between the
// rounds: on a file system mounted with discard, deleting a gigabyte
// makes the device busy during the next round.
void emptyDirectory(const fs::path& dir)
{
    fs::create_directories(dir);
    sync();
}

double timeDosCopy(const fs::path& source, const fs::path& target, const std::vector<std::string>& names)
{
    emptyDirectory(target);
    std::string from = platformPath(source) + "\\", to = platformPath(target) + "\\";
    auto start = Clock::now();
    for (const std::string& name : names) {
        if (DosCopy((from + name).c_str(), (to + name).c_str(), DCPY_EXISTING) != NO_ERROR) {
            std::fprintf(stderr, "DosCopy failed on %s\n", name.c_str());
            std::exit(1);
        }
    }
    return since(start);
}

double timeCp(const fs::path& source, const fs::path& target, const std::vector<std::string>& names)
{
    emptyDirectory(target);
    std::vector<std::string> words = {"cp", "-p"};
    for (const std::string& name : names) words.push_back((source / name).string());
    words.push_back(target.string());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("cp");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double elapsed = since(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cp -p failed\n");
        std::exit(1);
    }
    return elapsed;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path(tmp && *tmp ? tmp : "/tmp");
    fs::path work = base / ("tandrel-copy-bench-" + std::to_string(getpid()));
    fs::path source = work / "source", viaDosCopy = work / "doscopy", viaCp = work / "cp";
    fs::create_directories(source);

    size_t totalBytes = 0;
    std::printf("generating files in %s ...\n", work.c_str());
    std::vector<std::string> names = makeSources(source, totalBytes);
    std::printf("%zu files, %.1f MiB\n", names.size(), totalBytes / 1048576.0);

    std::vector<double> dosTimes, cpTimes;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so neither always meets the other's dirty pages.
        fs::path dosTarget = viaDosCopy / std::to_string(round), cpTarget = viaCp / std::to_string(round);
        if (round % 2 == 0) {
            dosTimes.push_back(timeDosCopy(source, dosTarget, names));
            cpTimes.push_back(timeCp(source, cpTarget, names));
        } else {
            cpTimes.push_back(timeCp(source, cpTarget, names));
            dosTimes.push_back(timeDosCopy(source, dosTarget, names));
        }
        std::printf("round %d: DosCopy %.3f s, cp -p %.3f s\n", round + 1, dosTimes.back(), cpTimes.back());
    }
    double dos = spread(dosTimes).median, cp = spread(cpTimes).median;
    std::printf("median of %d: DosCopy %.3f s (%.0f MiB/s), cp -p %.3f s (%.0f MiB/s)\n", rounds, dos,
                totalBytes / 1048576.0 / dos, cp, totalBytes / 1048576.0 / cp);
    std::printf("ratio DosCopy / cp -p: %.2f (goal: at most 1.1)\n", dos / cp);
    fs::remove_all(work);
    return 0;
}
