/*
 * Test helpers that drive the X server through command-line tools (xprop, xdotool) run by a shell,
 * reading their output as text, and that start and stop openbox. startOpenbox launches it with a
 * start-up command that sets a root property, awaitOpenbox polls for that property, and endOpenbox
 * terminates openbox, waits until the server stops naming it, then clears the property for the
 * next start.
 */
#include "WindowManager.h"

#include "platform/testing/ScriptedDesktop.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace {

// The root window's property that openbox's start-up command sets once it
// runs: windows mapped while it is still starting may be left unmanaged.
constexpr const char* READY_PROPERTY = "_TANDREL_TEST_WM_READY";

// Whether the window that names the window manager is there: the server
// still holds on to an openbox that has ended until it is gone.
bool openboxStands()
{
    std::vector<unsigned long> check = numbers("-root", "_NET_SUPPORTING_WM_CHECK");
    return check.size() == 1 &&
           output("xprop -id " + std::to_string(check[0]) + " _NET_WM_NAME").find("\"Openbox\"") != std::string::npos;
}

}  // namespace

std::string screenshotPath(const std::string& name)
{
    const char* dir = std::getenv("TANDREL_SCREENSHOT_DIR");
    // An unset or empty variable falls back to /tmp, so "a.png" becomes "/tmp/a.png".
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

std::string output(const std::string& command)
{
    std::string text;
    // Standard error is discarded; a command that cannot be started yields an empty string.
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
    }
    return text;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::vector<unsigned long> numbers(const std::string& window, const std::string& property)
{
    std::string line = firstLine(output("xprop " + window + " " + property));
    size_t start = line.find_first_of("=#");
    std::vector<unsigned long> found;
    // Values follow the first '=' or '#' of xprop's first line; a line with neither yields an
    // empty list.
    if (start == std::string::npos) return found;
    std::istringstream values(line.substr(start + 1));
    for (std::string value; std::getline(values, value, ',');) {
        try {
            // Base 0 also reads hexadecimal window ids such as 0x400001; one unreadable value
            // empties the whole result.
            found.push_back(std::stoul(value, nullptr, 0));
        } catch (...) {
            return {};
        }
    }
    return found;
}

bool managed(const std::string& window)
{
    // A window counts as managed once the window manager has set its allowed actions.
    return !window.empty() &&
           output("xprop -id " + window + " _NET_WM_ALLOWED_ACTIONS").find("_NET_WM_ACTION_") != std::string::npos;
}

std::string managedWindow(const std::string& title)
{
    std::string window;
    desktop::pumpUntil([&] {
        window = firstLine(output("xdotool search --onlyvisible --name '^" + title + "$'"));
        return managed(window);
    });
    return window;
}

pid_t startOpenbox()
{
    // A mark left by an earlier openbox would let awaitOpenbox succeed before this one has
    // started.
    output(std::string("xprop -root -remove ") + READY_PROPERTY);
    std::string ready = std::string("xprop -root -f ") + READY_PROPERTY + " 8s -set " + READY_PROPERTY + " yes";
    char name[] = "openbox", startup[] = "--startup";
    char* argv[] = {name, startup, ready.data(), nullptr};
    pid_t openbox = 0;
    if (posix_spawnp(&openbox, "openbox", nullptr, nullptr, argv, environ) != 0) return 0;
    return openbox;
}

bool openboxRuns() { return output(std::string("xprop -root ") + READY_PROPERTY).find("\"yes\"") != std::string::npos; }

bool awaitOpenbox(pid_t& openbox)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!openboxRuns()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // An openbox that exited before setting the mark is started again; if that fails, pid 0
        // stops the restarts and only the deadline ends the wait.
        if (openbox && waitpid(openbox, nullptr, WNOHANG) == openbox) openbox = startOpenbox();
    }
    return true;
}

void endOpenbox(pid_t openbox)
{
    if (!openbox) return;
    kill(openbox, SIGTERM);
    waitpid(openbox, nullptr, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (openboxStands() && std::chrono::steady_clock::now() < deadline) {
    }
    output(std::string("xprop -root -remove ") + READY_PROPERTY);
}
