/*
 * Maps the platform's drive letters onto host directories and keeps each drive's current
 * directory, so that platform paths such as "D:..\x" become host paths. All state lives in one
 * DriveState, which stateLocked builds on first use: C: is mapped to the host root "/", its
 * current directory is taken from the host's working directory, and the TANDREL_DRIVES list then
 * maps further letters. Every entry point takes driveMutex before reaching that state. resolvePath
 * turns a path into a drive, its names below the drive's root and the host path; the Dos and
 * platform calls map, unmap, select and query drives and current directories on top of it.
 */
#include "DriveTable.h"

#include "../DosFiles.h"
#include "../PlatformDrives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace dos {
namespace {

constexpr int DRIVE_C = 3;
constexpr int DRIVE_COUNT = 26;

struct DriveState {
    // Index 0 is unused, so a drive number from driveOfLetter indexes directly; C:'s root is
    // always "/".
    std::array<std::string, DRIVE_COUNT + 1> roots;  // index 1..26; empty = not mapped
    // Each drive's current directory as names below its root, without separators; empty means the
    // root itself.
    std::array<std::vector<std::string>, DRIVE_COUNT + 1> currentDirs;
    int currentDrive = DRIVE_C;
    // The host's working directory at start could not be written as C:'s
    // current directory: what is relative to it cannot be known, so it is
    // refused (as too long) until C:'s current directory is set.
    bool startUnwritable = false;
};

// Guards DriveState, including its first-use load, so stateLocked is only ever reached with this
// held.
std::mutex driveMutex;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// 'a' or 'A' gives 1 through 'z' or 'Z' giving 26, so 'c' gives 3 (DRIVE_C); anything else gives
// 0, which callers treat as no drive.
int driveOfLetter(char letter)
{
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    return letter - 'A' + 1;
}

// Empty names are dropped, so "//usr//lib/" gives {usr, lib} and "/" gives no names.
std::vector<std::string> splitHostPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The length of the "X:\a\b" form that platformForm writes: {usr, lib} gives 3 + 3 + 1 + 3 = 10.
size_t platformLength(const std::vector<std::string>& parts)
{
    size_t length = 3;  // "X:\"
    for (size_t i = 0; i < parts.size(); ++i) length += parts[i].size() + (i ? 1 : 0);
    return length;
}

bool isDirectory(const std::string& host)
{
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host's working directory as C:'s current directory; false when it
// cannot be written in the platform's form (too long, or a name with '\\').
bool startDirectory(std::vector<std::string>& parts)
{
    // Cleared first, so that on failure C:'s current directory is its root.
    parts.clear();
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return false;
    std::vector<std::string> found = splitHostPath(buffer);
    for (const std::string& part : found)
        if (part.find('\\') != std::string::npos) return false;
    // Held to the same limit as resolvePath, so C:'s current directory can always be written in
    // the platform's form.
    if (platformLength(found) > CCHMAXPATH) return false;
    parts = std::move(found);
    return true;
}

// Leaves only C: mapped, at "/" with its root as current directory; the TANDREL_DRIVES list is not
// applied again, and relative C: paths then start from "/".
void resetLocked(DriveState& state)
{
    for (std::string& root : state.roots) root.clear();
    for (std::vector<std::string>& dir : state.currentDirs) dir.clear();
    state.currentDrive = DRIVE_C;
    state.startUnwritable = false;
    state.roots[DRIVE_C].assign(1, '/');
}

APIRET mapLocked(DriveState& state, int drive, const std::string& hostDirectory);

// What is wrong with one TANDREL_DRIVES entry, or nullptr when it can be mapped.
const char* settingProblem(const std::string& item, int& drive, std::string& directory)
{
    size_t equals = item.find('=');
    if (equals == std::string::npos) return "is not LETTER=/absolute/directory";
    // Only one letter before '=' names a drive: "DD=/x" gives 0 and is refused.
    drive = equals == 1 ? driveOfLetter(item[0]) : 0;
    if (drive == 0 || drive == DRIVE_C) return "does not name a drive letter A-Z other than C";
    directory = item.substr(equals + 1);
    if (directory.empty() || directory[0] != '/') return "does not name an absolute directory";
    if (!isDirectory(directory)) return "names no existing directory";
    return nullptr;
}

// Entries are separated by ';', since a ':' can be part of a host path.
void applySettingLocked(DriveState& state, const std::string& list)
{
    size_t start = 0;
    // "<=" reaches the empty item after a trailing ';', which is skipped: "D=/a;E=/b;" gives two
    // mappings and one empty item, then start passes the end.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        int drive = 0;
        std::string directory;
        const char* problem = settingProblem(item, drive, directory);
        // The directory may still fail mapLocked's own checks, for instance if it went away after
        // settingProblem looked.
        if (!problem && mapLocked(state, drive, directory) != NO_ERROR) problem = "cannot be mapped";
        if (problem)
            std::fprintf(stderr, "tandrel: TANDREL_DRIVES: \"%s\" %s, ignored\n", item.c_str(), problem);
    }
}

void loadDriveSetting(DriveState& state)
{
    const char* setting = std::getenv("TANDREL_DRIVES");
    if (setting) applySettingLocked(state, setting);
}

// The plain flag is enough because callers hold driveMutex; the host's working directory is read
// only here, once.
DriveState& stateLocked()
{
    static DriveState state;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        resetLocked(state);
        state.startUnwritable = !startDirectory(state.currentDirs[DRIVE_C]);
        loadDriveSetting(state);
    }
    return state;
}

// A '/' is added only where the root does not end in one: root "/" with {a} gives "/a", root
// "/mnt/d" gives "/mnt/d/a".
std::string hostPathOf(const std::string& root, const std::vector<std::string>& parts)
{
    std::string host = root;
    for (const std::string& part : parts) {
        if (host.empty() || host.back() != '/') host += '/';
        host += part;
    }
    return host;
}

APIRET mapLocked(DriveState& state, int drive, const std::string& hostDirectory)
{
    // C: stays at "/"; relative host directories are refused.
    if (drive == DRIVE_C || hostDirectory.empty() || hostDirectory[0] != '/')
        return ERROR_INVALID_PARAMETER;
    if (!isDirectory(hostDirectory)) return ERROR_PATH_NOT_FOUND;
    std::string root = hostDirectory;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    state.roots[drive] = root;
    // A remapped drive keeps its current directory only when that directory exists under the new
    // root.
    if (!isDirectory(hostPathOf(root, state.currentDirs[drive]))) state.currentDirs[drive].clear();
    return NO_ERROR;
}

}  // namespace

APIRET resolvePath(PCSZ path, ResolvedPath& out)
{
    if (!path) return ERROR_INVALID_PARAMETER;
    size_t length = std::strlen(path);
    // The raw length is checked before the lock, and the resolved length again below.
    if (length > CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
    if (length == 0) return ERROR_PATH_NOT_FOUND;

    std::lock_guard<std::mutex> lock(driveMutex);
    DriveState& state = stateLocked();

    const char* rest = path;
    int drive = state.currentDrive;
    // "D:x" names drive D with x relative to D's current directory; without a letter the current
    // drive is used.
    if (length >= 2 && path[1] == ':') {
        drive = driveOfLetter(path[0]);
        if (drive == 0) return ERROR_INVALID_DRIVE;
        rest = path + 2;
    }
    if (state.roots[drive].empty()) return ERROR_INVALID_DRIVE;

    std::vector<std::string> parts;
    // A relative path starts from a copy of the drive's current directory; a leading separator
    // starts from its root.
    if (!isSeparator(*rest)) {
        if (drive == DRIVE_C && state.startUnwritable) return ERROR_FILENAME_EXCED_RANGE;
        parts = state.currentDirs[drive];
    }
    std::string part;
    auto takePart = [&]() {
        // ".." at the root stays there: "C:\..\a" gives {a}.
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();  // never above the drive's root
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    // With current directory {a, b}, "..\c\.\d" gives {a, c, d}.
    for (const char* p = rest; *p; ++p) {
        if (isSeparator(*p))
            takePart();
        else
            part += *p;
    }
    takePart();

    // A current directory plus a relative path can exceed the limit even when the path alone did
    // not.
    if (platformLength(parts) > CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
    out.drive = drive;
    out.host = hostPathOf(state.roots[drive], parts);
    out.parts = std::move(parts);
    return NO_ERROR;
}

std::string platformForm(const ResolvedPath& path)
{
    std::string form;
    // Drive 1 gives 'A', matching driveOfLetter.
    form += static_cast<char>('A' + path.drive - 1);
    form += ":\\";
    for (size_t i = 0; i < path.parts.size(); ++i) {
        if (i) form += '\\';
        form += path.parts[i];
    }
    return form;
}

void applyDriveSetting(const std::string& setting)
{
    std::lock_guard<std::mutex> lock(driveMutex);
    applySettingLocked(stateLocked(), setting);
}

std::string driveRoot(int drive)
{
    // Checked before the lock; an unmapped drive gives an empty string.
    if (drive < 1 || drive > DRIVE_COUNT) return {};
    std::lock_guard<std::mutex> lock(driveMutex);
    return stateLocked().roots[drive];
}

}  // namespace dos

using namespace dos;

APIRET platformMapDrive(char letter, PCSZ hostDirectory)
{
    int drive = driveOfLetter(letter);
    // A request for C: reaches mapLocked, which refuses it as ERROR_INVALID_PARAMETER.
    if (drive == 0 || !hostDirectory) return ERROR_INVALID_DRIVE;
    std::lock_guard<std::mutex> lock(driveMutex);
    return mapLocked(stateLocked(), drive, hostDirectory);
}

APIRET platformUnmapDrive(char letter)
{
    int drive = driveOfLetter(letter);
    if (drive == 0 || drive == DRIVE_C) return ERROR_INVALID_DRIVE;
    std::lock_guard<std::mutex> lock(driveMutex);
    DriveState& state = stateLocked();
    state.roots[drive].clear();
    state.currentDirs[drive].clear();
    // The current drive falls back to C:, which is always mapped.
    if (state.currentDrive == drive) state.currentDrive = DRIVE_C;
    return NO_ERROR;
}

APIRET platformHostPath(PCSZ platformPath, char* hostPath, ULONG cbHostPath)
{
    ResolvedPath resolved;
    APIRET rc = resolvePath(platformPath, resolved);
    if (rc != NO_ERROR) return rc;
    // cbHostPath must also hold the ending NUL.
    if (resolved.host.size() + 1 > cbHostPath) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(hostPath, resolved.host.c_str(), resolved.host.size() + 1);
    return NO_ERROR;
}

void platformResetDrives()
{
    std::lock_guard<std::mutex> lock(driveMutex);
    resetLocked(stateLocked());
}

APIRET DosSetDefaultDisk(ULONG disknum)
{
    if (disknum < 1 || disknum > DRIVE_COUNT) return ERROR_INVALID_DRIVE;
    std::lock_guard<std::mutex> lock(driveMutex);
    DriveState& state = stateLocked();
    if (state.roots[disknum].empty()) return ERROR_INVALID_DRIVE;
    state.currentDrive = static_cast<int>(disknum);
    return NO_ERROR;
}

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical)
{
    std::lock_guard<std::mutex> lock(driveMutex);
    DriveState& state = stateLocked();
    ULONG map = 0;
    for (int drive = 1; drive <= DRIVE_COUNT; ++drive)
        if (!state.roots[drive].empty()) map |= 1u << (drive - 1);
    if (pdisknum) *pdisknum = static_cast<ULONG>(state.currentDrive);
    if (plogical) *plogical = map;
    return NO_ERROR;
}

APIRET DosSetCurrentDir(PCSZ pszDir)
{
    ResolvedPath resolved;
    APIRET rc = resolvePath(pszDir, resolved);
    if (rc != NO_ERROR) return rc;
    // These checks run without the lock, so the drive may be unmapped before it is taken, hence
    // the check below.
    if (!isDirectory(resolved.host)) return ERROR_PATH_NOT_FOUND;
    // A directory the user may not enter is refused like a missing one;
    // one that may be entered but not read is fine (its searches find nothing).
    if (faccessat(AT_FDCWD, resolved.host.c_str(), X_OK, AT_EACCESS) != 0) return ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> lock(driveMutex);
    DriveState& state = stateLocked();
    if (state.roots[resolved.drive].empty()) return ERROR_INVALID_DRIVE;  // unmapped meanwhile
    state.currentDirs[resolved.drive] = std::move(resolved.parts);
    // Setting C:'s current directory ends the refusal of relative C: paths.
    if (resolved.drive == DRIVE_C) state.startUnwritable = false;
    return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf)
{
    if (!pcbBuf) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(driveMutex);
    DriveState& state = stateLocked();
    // Drive 0 asks for the current drive.
    int drive = disknum == 0 ? state.currentDrive : static_cast<int>(disknum);
    if (drive < 1 || drive > DRIVE_COUNT || state.roots[drive].empty()) return ERROR_INVALID_DRIVE;
    if (drive == DRIVE_C && state.startUnwritable) return ERROR_FILENAME_EXCED_RANGE;
    // Written without drive or leading '\\': {a, b} gives "a\\b", the root an empty string needing
    // one byte.
    std::string dir;
    for (const std::string& part : state.currentDirs[drive]) {
        if (!dir.empty()) dir += '\\';
        dir += part;
    }
    // For a null or short buffer the size needed, NUL included, is given back in *pcbBuf.
    if (!pBuf || dir.size() + 1 > *pcbBuf) {
        *pcbBuf = static_cast<ULONG>(dir.size() + 1);
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(pBuf, dir.c_str(), dir.size() + 1);
    return NO_ERROR;
}
