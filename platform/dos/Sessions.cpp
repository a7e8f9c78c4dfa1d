#include "../DosSessions.h"
#include "DriveTable.h"
#include "ErrorMapping.h"
#include "OwnedFd.h"
#include "UiWaitHooks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace dos;

namespace {

bool isExecutableFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool isAbsolutePlatformPath(const std::string& text)
{
    return text.size() >= 3 && text[1] == ':' && (text[2] == '\\' || text[2] == '/') &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// A platform path on a mapped drive becomes the host path; anything else is
// passed as it stands.
std::string hostArgument(const std::string& argument)
{
    if (!isAbsolutePlatformPath(argument)) return argument;
    ResolvedPath resolved;
    return resolvePath(argument.c_str(), resolved) == NO_ERROR ? resolved.host : argument;
}

// The program to run: a path as given (platform or host form), else the
// first executable of that name on PATH. Empty when there is none.
std::string findProgram(const std::string& name)
{
    if (name.empty()) return {};
    if (isAbsolutePlatformPath(name) || name.find('\\') != std::string::npos) {
        ResolvedPath resolved;
        if (resolvePath(name.c_str(), resolved) != NO_ERROR) return {};
        return isExecutableFile(resolved.host) ? resolved.host : std::string();
    }
    if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
    const char* searchPath = std::getenv("PATH");
    std::string list = searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        start = end + 1;
        if (dir.empty()) continue;  // never the working directory by accident
        std::string candidate = dir + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return {};
}

// The words of PgmInputs, split at blanks. A part in double quotes belongs
// to its word whole, blanks included, and loses its quotes: a path with
// blanks reaches the program as one argument ("" is an empty one).
std::vector<std::string> splitArguments(const char* inputs)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char* p = inputs ? inputs : ""; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (*p == ' ' || *p == '\t')) {
            if (inWord) words.push_back(hostArgument(word));
            word.clear();
            inWord = false;
        } else {
            word += *p;
            inWord = true;
        }
    }
    if (inWord) words.push_back(hostArgument(word));
    return words;
}

bool readAll(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The started program reads from nowhere, not from this process's input.
void inputFromNowhere()
{
    OwnedFd devNull(open("/dev/null", O_RDONLY));
    if (devNull.get() == STDIN_FILENO) devNull.release();  // already in its place
    if (devNull.valid()) dup2(devNull.get(), STDIN_FILENO);
}

}  // namespace

namespace dos {

namespace {
std::atomic<SessionHook> sessionHook{nullptr};
}

void setSessionHook(SessionHook hook) { sessionHook = hook; }

APIRET startDetached(const std::string& programName, const std::vector<std::string>& arguments)
{
    if (SessionHook hook = sessionHook.load()) {
        APIRET result = NO_ERROR;
        if (hook(programName, arguments, &result)) return result;
    }
    std::string program = findProgram(programName);
    if (program.empty()) return ERROR_FILE_NOT_FOUND;

    // Everything the new process needs is built before the fork.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    std::string name = programName;
    argv.push_back(name.data());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return errorFromErrno(errno);
    OwnedFd reportIn(ends[0]), reportOut(ends[1]);

    pid_t middle = fork();
    if (middle < 0) return errorFromErrno(errno);
    if (middle == 0) {
        // The middle process starts the program and ends at once, so the
        // program belongs to no one here and leaves no zombie behind.
        setsid();
        pid_t child = fork();
        if (child < 0) {
            int error = errno;
            (void)!write(reportOut.get(), &error, sizeof error);
            _exit(1);
        }
        if (child > 0) {
            pid_t started = child;
            (void)!write(reportOut.get(), &started, sizeof started);
            _exit(0);
        }
        inputFromNowhere();
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execv(program.c_str(), argv.data());
        int error = errno;
        (void)!write(reportOut.get(), &error, sizeof error);
        _exit(127);
    }

    // Only the middle process and the program write: the end of their
    // writing is seen once this copy is closed.
    reportOut.reset();
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The middle process reports the program's process id; a failed exec
    // reports its errno after that.
    pid_t started = 0;
    int execError = 0;
    bool gotPid = readAll(reportIn.get(), &started, sizeof started);
    bool execFailed = gotPid && readAll(reportIn.get(), &execError, sizeof execError);
    if (!gotPid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return ERROR_GEN_FAILURE;
    if (execFailed) return execError == ENOENT ? ERROR_FILE_NOT_FOUND : errorFromErrno(execError);
    return NO_ERROR;
}

}  // namespace dos

APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid)
{
    if (!psd || !psd->PgmName) return ERROR_INVALID_PARAMETER;
    APIRET rc = dos::startDetached(psd->PgmName, splitArguments(reinterpret_cast<const char*>(psd->PgmInputs)));
    if (rc == NO_ERROR) {
        if (pidSession) *pidSession = 0;
        if (ppid) *ppid = 0;
    }
    return rc;
}

APIRET DosQueryProgramPath(PCSZ pszProgram, PCHAR pBuf, ULONG cbBuf)
{
    const std::string program = findProgram(pszProgram ? pszProgram : "");
    if (program.empty()) return ERROR_FILE_NOT_FOUND;
    if (!pBuf || program.size() >= cbBuf) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pBuf, program.c_str(), program.size() + 1);
    return NO_ERROR;
}

APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue)
{
    const char* value = pszName && ppszValue ? std::getenv(pszName) : nullptr;
    if (!value) return ERROR_ENVVAR_NOT_FOUND;
    *ppszValue = value;
    return NO_ERROR;
}
