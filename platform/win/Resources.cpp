/*
 * Keeps dialog templates, accelerator tables and icon file names in maps keyed by resource id. The
 * Win* registration functions fill the maps and the win:: lookups read them, with one mutex
 * guarding all three. An icon id resolves to a registered name, and findDataFile turns that name
 * into a path on disk. Registering an id again replaces its entry.
 */
#include "Resources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <mutex>

#ifndef TANDREL_DATA_DIR
// Fallback data directory, used only when the build does not define one; it is the last place
// findDataFile searches.
#define TANDREL_DATA_DIR "/usr/local/share/tandrel"
#endif

namespace win {

namespace {

// Guards dialogs, accelTables and icons together, so registration and lookup may run on different
// threads.
std::mutex resourceMutex;
std::map<ULONG, DialogTemplate> dialogs;
std::map<ULONG, AcceleratorTable> accelTables;
std::map<ULONG, std::string> icons;

std::string executableDirectory()
{
    char path[PATH_MAX];
    // readlink writes no terminator, so the returned length bounds the string. On failure the
    // current directory "." is used instead.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string exe(path, static_cast<size_t>(length));
    // Keeps everything before the last slash: "/opt/app/bin/prog" gives "/opt/app/bin".
    return exe.substr(0, exe.find_last_of('/'));
}

bool isFile(const std::string& path)
{
    struct stat st;
    // Only regular files count; a directory or a missing path fails.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const DialogTemplate* findDialogTemplate(ULONG id)
{
    std::lock_guard<std::mutex> lock(resourceMutex);
    auto found = dialogs.find(id);
    // The pointer refers to the stored entry, so a later registration of the same id changes what
    // it points at.
    return found == dialogs.end() ? nullptr : &found->second;
}

const AcceleratorTable* findAccelTable(ULONG id)
{
    std::lock_guard<std::mutex> lock(resourceMutex);
    auto found = accelTables.find(id);
    return found == accelTables.end() ? nullptr : &found->second;
}

std::string findDataFile(const std::string& name)
{
    if (name.empty()) return {};
    // An absolute name is not searched for and is returned only if it is a file.
    if (name[0] == '/') return isFile(name) ? name : std::string();
    // Beside the program, in the data directory of the prefix it was installed
    // into, or in the one it was built for.
    const std::string programDir = executableDirectory();
    // With the program at /opt/app/bin/prog and name "x.hlp", tries /opt/app/bin/x.hlp, then
    // /opt/app/bin/../share/tandrel/x.hlp, then the data directory. The first regular file wins.
    for (const std::string& dir : {programDir, programDir + "/../share/tandrel", std::string(TANDREL_DATA_DIR)}) {
        std::string candidate = dir + "/" + name;
        if (isFile(candidate)) return candidate;
    }
    return {};
}

std::string iconPath(ULONG id)
{
    std::string name;
    {
        std::lock_guard<std::mutex> lock(resourceMutex);
        auto found = icons.find(id);
        if (found == icons.end()) return {};
        // The name is copied while the lock is held, so the filesystem search below runs without
        // holding the mutex.
        name = found->second;
    }
    return findDataFile(name);
}

}  // namespace win

void WinRegisterDialogTemplate(const DialogTemplate& dialogTemplate)
{
    std::lock_guard<std::mutex> lock(win::resourceMutex);
    win::dialogs[dialogTemplate.id] = dialogTemplate;
}

void WinRegisterAccelTable(const AcceleratorTable& table)
{
    std::lock_guard<std::mutex> lock(win::resourceMutex);
    win::accelTables[table.id] = table;
}

void WinRegisterIcon(ULONG id, PCSZ fileName)
{
    std::lock_guard<std::mutex> lock(win::resourceMutex);
    // A null file name is stored as empty, and findDataFile turns an empty name into an empty
    // path.
    win::icons[id] = fileName ? fileName : "";
}
