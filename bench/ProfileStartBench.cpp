// Start-up's profile reads: loadSettings against a profile that holds all four
// keys and is padded with a long comment to the given size in MiB. Prints the
// time of each run and how often the profile file was opened (inotify).
//   profile_start_bench [MEBIBYTES (200)] [RUNS (3)]
#include "BenchSupport.h"
#include "state/AppState.h"
#include "ui/SettingsStore.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void writeProfile(const std::string& path, size_t mebibytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[Tandrel]\nCompare=s:KERLWISE.EXE\nEditor=s:E.EXE\nFAttrs=x:38" << std::string(110, '0')
        << "\nPSize=x:0a00\n#";
    std::string chunk(1 << 20, 'p');
    for (size_t i = 0; i < mebibytes; ++i) out << chunk;
    out << "\n";
}

int opensOf(int watch, const std::string& name)
{
    alignas(inotify_event) char buffer[65536];
    int opens = 0;
    for (;;) {
        ssize_t n = read(watch, buffer, sizeof buffer);
        if (n <= 0) return opens;
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            if ((event->mask & IN_OPEN) && event->len && name == event->name) ++opens;
            p += sizeof(inotify_event) + event->len;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    char dir[] = "/tmp/profile-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string path = std::string(dir) + "/user.ini";
    setenv("USER_INI", path.c_str(), 1);
    appState.editorProgram = static_cast<PSZ>(std::calloc(261, 1));
    appState.compareProgram = static_cast<PSZ>(std::calloc(261, 1));
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, dir,
                      IN_OPEN | IN_CLOSE_NOWRITE);  // alternating, so that no two opens merge into one event
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        std::string aside = path + ".unreadable";
        unlink(aside.c_str());
        writeProfile(path, mebibytes);
        opensOf(watch, "user.ini");
        Clock::time_point start = Clock::now();
        ULONG complete = loadSettings(0);
        times.push_back(since(start));
        std::printf("run %d: %.3f s, profile opened %d times, all four read: %u\n", run, times.back(),
                    opensOf(watch, "user.ini"), complete);
    }
    Spread s = spread(times);
    std::printf("%zu MiB profile: loadSettings min %.3f s, median %.3f s, max %.3f s\n", mebibytes, s.min, s.median,
                s.max);
    std::filesystem::remove_all(dir);
    std::free(appState.editorProgram);
    std::free(appState.compareProgram);
    return 0;
}
