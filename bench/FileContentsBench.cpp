// Two equal files of 1 GiB compared by their bytes: compareFileContents
// against the floor (both read with plain read() in blocks of 1 MiB and
// compared with memcmp), in alternating rounds on warm files; every round
// is printed, then min / median / max of each and of the ratio taken round
// by round. Both must say "same bytes" each round.
// With --cold the page cache is dropped before every timing (root only), and
// the peer is the disk's own speed: the two files read whole one after the
// other, no comparison; the order of the two alternates round by round.
//   file_contents_bench [--rounds N] [--mib N] [--dir DIRECTORY] [--cold]
#include "BenchSupport.h"
#include "engine/FileContents.h"
#include "platform/DosFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t BLOCK = 1u << 20;

// A file of `mib` MiB of random bytes at `path`, and its equal copy at `copy`.
bool makePair(const std::string& path, const std::string& copy, int mib)
{
    std::mt19937_64 random(7);
    std::vector<unsigned long long> block(BLOCK / sizeof(unsigned long long));
    int a = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    int b = open(copy.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    bool ok = a >= 0 && b >= 0;
    for (int i = 0; ok && i < mib; ++i) {
        for (auto& word : block) word = random();
        ok = write(a, block.data(), BLOCK) == static_cast<ssize_t>(BLOCK) &&
             write(b, block.data(), BLOCK) == static_cast<ssize_t>(BLOCK);
    }
    if (a >= 0) close(a);
    if (b >= 0) close(b);
    return ok;
}

// The floor: what reading both files and comparing them costs at the least.
bool floorSame(const std::string& path, const std::string& copy)
{
    auto x = std::make_unique<char[]>(BLOCK), y = std::make_unique<char[]>(BLOCK);
    int a = open(path.c_str(), O_RDONLY), b = open(copy.c_str(), O_RDONLY);
    bool same = a >= 0 && b >= 0;
    while (same) {
        ssize_t gotA = read(a, x.get(), BLOCK), gotB = read(b, y.get(), BLOCK);
        same = gotA == gotB && gotA >= 0 && std::memcmp(x.get(), y.get(), static_cast<size_t>(gotA)) == 0;
        if (gotA <= 0) break;
    }
    if (a >= 0) close(a);
    if (b >= 0) close(b);
    return same;
}

void printSpread(const char* what, const std::vector<double>& values);

// The disk's speed: each file read whole in large blocks, one after the other.
bool readOneAfterTheOther(const std::string& path, const std::string& copy)
{
    auto block = std::make_unique<char[]>(BLOCK);
    for (const std::string& file : {path, copy}) {
        int fd = open(file.c_str(), O_RDONLY);
        if (fd < 0) return false;
        while (read(fd, block.get(), BLOCK) > 0) {
        }
        close(fd);
    }
    return true;
}

// Empties the page cache, so that the next read comes from the disk.
bool dropCaches()
{
    sync();
    int fd = open("/proc/sys/vm/drop_caches", O_WRONLY);
    bool dropped = fd >= 0 && write(fd, "1", 1) == 1;
    if (fd >= 0) close(fd);
    return dropped;
}

double timeCompare(const std::string& a, const std::string& b, ContentBuffers& buffers, bool& right)
{
    const auto start = Clock::now();
    std::atomic<bool> stop{false};
    std::atomic<ULONGLONG> read{0};
    right = compareFileContents(platformPath(a).c_str(), platformPath(b).c_str(), buffers, stop, read) ==
                ContentVerdict::SameBytes &&
            right;
    return since(start);
}

// Cold rounds: each timing from an empty page cache, the order alternating.
int coldRounds(const std::string& a, const std::string& b, int rounds, int mib)
{
    ContentBuffers buffers;
    std::vector<double> ours, disk, ratio;
    bool right = true;
    for (int round = 1; round <= rounds; ++round) {
        double oursTime = 0, diskTime = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if (!dropCaches()) {
                std::fprintf(stderr, "could not drop the page cache (root only)\n");
                return 2;
            }
            if ((turn == 0) == (round % 2 == 1)) {
                oursTime = timeCompare(a, b, buffers, right);
            } else {
                const auto start = Clock::now();
                right = readOneAfterTheOther(a, b) && right;
                diskTime = since(start);
            }
        }
        ours.push_back(oursTime);
        disk.push_back(diskTime);
        ratio.push_back(oursTime / diskTime);
        std::printf("round %d (cold): compareFileContents %.3f s, both read one after the other %.3f s, ratio %.2f\n",
                    round, oursTime, diskTime, ratio.back());
    }
    std::printf("%d MiB a file, %d rounds, cold\n", mib, rounds);
    printSpread("compareFileContents", ours);
    printSpread("disk (read, no compare)", disk);
    printSpread("ratio", ratio);
    if (!right) std::printf("WRONG: a comparison did not find the same bytes\n");
    return right ? 0 : 1;
}

void printSpread(const char* what, const std::vector<double>& values)
{
    Spread s = spread(values);
    std::printf("%-22s min %.3f  median %.3f  max %.3f\n", what, s.min, s.median, s.max);
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5, mib = 1024;
    bool cold = false;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--cold") cold = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--cold") {
            i -= 1;
            continue;
        }
        if (option == "--rounds") rounds = std::atoi(argv[i + 1]);
        else if (option == "--mib") mib = std::atoi(argv[i + 1]);
        else if (option == "--dir") dir = argv[i + 1];
    }
    const std::string a = dir + "/tandrel-contents-a", b = dir + "/tandrel-contents-b";
    if (!makePair(a, b, mib)) {
        std::fprintf(stderr, "could not write the two files in %s\n", dir.c_str());
        return 1;
    }
    if (cold) {
        const int status = coldRounds(a, b, rounds, mib);
        unlink(a.c_str());
        unlink(b.c_str());
        return status;
    }
    floorSame(a, b);  // both files in the page cache before the first round
    ContentBuffers buffers;
    std::vector<double> ours, floor, ratio;
    bool right = true;
    for (int round = 1; round <= rounds; ++round) {
        auto start = Clock::now();
        std::atomic<bool> stop{false};
        std::atomic<ULONGLONG> read{0};
        right = compareFileContents(platformPath(a).c_str(), platformPath(b).c_str(), buffers, stop, read) ==
                    ContentVerdict::SameBytes && right;
        ours.push_back(since(start));
        start = Clock::now();
        right = floorSame(a, b) && right;
        floor.push_back(since(start));
        ratio.push_back(ours.back() / floor.back());
        std::printf("round %d: compareFileContents %.3f s, floor %.3f s, ratio %.2f\n", round, ours.back(),
                    floor.back(), ratio.back());
    }
    std::printf("%d MiB a file, %d rounds, warm\n", mib, rounds);
    printSpread("compareFileContents", ours);
    printSpread("floor (read + memcmp)", floor);
    printSpread("ratio", ratio);
    unlink(a.c_str());
    unlink(b.c_str());
    if (!right) std::printf("WRONG: a comparison did not find the same bytes\n");
    return right ? 0 : 1;
}
