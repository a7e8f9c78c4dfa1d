// DosCopy: the data, last-write time and permissions go into a temporary
// file beside the target, which is renamed over the target only when all of
// it is written. Any failure removes the temporary file and leaves the
// target as it was.
#include "../DosFiles.h"
#include "DriveTable.h"
#include "ErrorMapping.h"
#include "FileStatus.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

using namespace dos;

namespace {

constexpr size_t CHUNK = size_t{1} << 30;

bool kernelCopyUnsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Copies the whole of `in` to `out` (both at offset 0); 0 or an errno.
int copyData(int in, int out)
{
    bool started = false;
    for (;;) {
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, CHUNK, 0);
        if (n > 0) {
            started = true;
            continue;
        }
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        if (started || !kernelCopyUnsupported(errno)) return errno;
        break;
    }
    for (;;) {
        ssize_t n = sendfile(out, in, nullptr, CHUNK);
        if (n > 0) {
            started = true;
            continue;
        }
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        if (started || !kernelCopyUnsupported(errno)) return errno;
        break;
    }
    std::vector<char> buffer(size_t{1} << 20);
    for (;;) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t written = write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (written < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += written;
        }
    }
}

std::string directoryOf(const std::string& host)
{
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& directory)
        : path_(directory + (directory.back() == '/' ? "" : "/") + ".tandrel-copy-XXXXXX")
    {
        fd_ = mkostemp(path_.data(), O_CLOEXEC);
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0) close(fd_);
        if (!kept_) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    // Closes the file and renames it over `target`; 0 or an errno.
    int replace(const std::string& target)
    {
        int rc = close(fd_);
        fd_ = -1;
        if (rc != 0) return errno;
        if (rename(path_.c_str(), target.c_str()) != 0) return errno;
        kept_ = true;
        return 0;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

}  // namespace

APIRET DosCopy(PCSZ pszOld, PCSZ pszNew, ULONG option)
{
    ResolvedPath from, to;
    APIRET rc = resolvePath(pszOld, from);
    if (rc != NO_ERROR) return rc;
    rc = resolvePath(pszNew, to);
    if (rc != NO_ERROR) return rc;

    // Non-blocking, so that a pipe put in the source's place cannot hold the
    // copy; a regular file reads the same either way.
    int in = open(from.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return errorFromErrno(errno);
    struct CloseOnExit {
        int fd;
        ~CloseOnExit() { close(fd); }
    } closeIn{in};

    struct stat source;
    if (fstat(in, &source) != 0) return errorFromErrno(errno);
    if (!S_ISREG(source.st_mode)) return ERROR_ACCESS_DENIED;

    struct stat target;
    if (stat(to.host.c_str(), &target) == 0) {
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) return NO_ERROR;
        if (!(option & DCPY_EXISTING) || S_ISDIR(target.st_mode) || isReadOnly(target))
            return ERROR_ACCESS_DENIED;
    } else if (errno != ENOENT) {
        return errorFromErrno(errno);
    }

    std::string directory = directoryOf(to.host);
    struct stat dirStatus;
    if (stat(directory.c_str(), &dirStatus) != 0 || !S_ISDIR(dirStatus.st_mode))
        return ERROR_PATH_NOT_FOUND;

    TemporaryFile temporary(directory);
    if (temporary.fd() < 0) return errorFromErrno(errno);
    int error = copyData(in, temporary.fd());
    if (error != 0) return errorFromErrno(error);

    const timespec times[2] = {source.st_atim, source.st_mtim};
    if (futimens(temporary.fd(), times) != 0) return errorFromErrno(errno);
    if (fchmod(temporary.fd(), source.st_mode & 07777) != 0) return errorFromErrno(errno);
    error = temporary.replace(to.host);
    return errorFromErrno(error);
}
