#include "CopyData.h"

#include "CopyMonitor.h"
#include "ErrorMapping.h"
#include "../ErrorCodes.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace dos {
namespace {

// Small enough that a monitor hears of progress (and can stop the copy)
// every fifth of a second at 40 MB/s; large enough that the calls cost
// nothing beside the data.
constexpr off_t PIECE = off_t{8} << 20;

// The kernel's copy between files, then its copy into a file, then our own
// loop: each step down is taken when a file system does not do the one above
// (across file systems, for instance); offsets are explicit, so a step down
// can be taken at any point.
enum class Method { KernelCopy, SendFile, ReadWrite };

bool methodUnsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// One try of a method at `offset`: the count done, 0, or -1 with errno set.
ssize_t kernelCopy(int in, int out, off_t offset, size_t length)
{
    loff_t from = offset, to = offset;
    return copy_file_range(in, &from, out, &to, length, 0);
}

ssize_t sendPiece(int in, int out, off_t offset, size_t length)
{
    off_t from = offset;
    return lseek(out, offset, SEEK_SET) < 0 ? -1 : sendfile(out, in, &from, length);
}

// Writes all `count` bytes of `data` at `offset`; false with errno set.
bool writeAllAt(int out, const char* data, ssize_t count, off_t offset)
{
    for (ssize_t done = 0; done < count;) {
        ssize_t written = pwrite(out, data + done, static_cast<size_t>(count - done), offset + done);
        if (written > 0) {
            done += written;
        } else if (written == 0 || errno != EINTR) {
            if (written == 0) errno = EIO;
            return false;
        }
    }
    return true;
}

ssize_t readWritePiece(int in, int out, off_t offset, size_t length, std::vector<char>& buffer)
{
    buffer.resize(size_t{1} << 20);
    ssize_t n = pread(in, buffer.data(), std::min(length, buffer.size()), offset);
    if (n > 0 && !writeAllAt(out, buffer.data(), n, offset)) return -1;
    return n;
}

ssize_t tryPiece(Method method, int in, int out, off_t offset, size_t length, std::vector<char>& buffer)
{
    switch (method) {
    case Method::KernelCopy: return kernelCopy(in, out, offset, length);
    case Method::SendFile: return sendPiece(in, out, offset, length);
    case Method::ReadWrite: break;
    }
    return readWritePiece(in, out, offset, length, buffer);
}

// Whether a piece that came back empty means the end of the source. A file
// system's kernel copy may give up early: then the source's size says there
// is more, and the next method is tried.
bool sourceEnded(int in, Method method, off_t offset)
{
    struct stat now;
    return method == Method::ReadWrite || fstat(in, &now) != 0 || now.st_size <= offset;
}

// Whether a failure of `method` is its own lack, for the next method to try.
bool stepDown(Method method, int error)
{
    return method != Method::ReadWrite && methodUnsupported(error);
}

Method nextMethod(Method method)
{
    return method == Method::KernelCopy ? Method::SendFile : Method::ReadWrite;
}

// Copies up to `length` bytes at `offset`; the count done (0 at the source's
// end) or -1 with errno set.
ssize_t copyPiece(int in, int out, off_t offset, size_t length, Method& method, std::vector<char>& buffer)
{
    for (;;) {
        ssize_t n = tryPiece(method, in, out, offset, length, buffer);
        if (n > 0) return n;
        if (n == 0 && sourceEnded(in, method, offset)) return 0;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && !stepDown(method, errno)) return -1;
        method = nextMethod(method);
    }
}

// The next stretch of data at or after `position`: [start, end). False at the
// end of the data. Only a file whose blocks do not cover its size is asked
// for holes; any other file is one stretch.
bool nextData(int in, bool sparse, off_t position, off_t size, off_t& start, off_t& end, int& error)
{
    error = 0;
    if (!sparse) {
        start = position;
        end = size;
        return position < size;
    }
    start = lseek(in, position, SEEK_DATA);
    if (start < 0 && errno == EINVAL) {  // a file system that cannot tell: all of it is data
        start = position;
        end = size;
        return position < size;
    }
    if (start < 0) {
        if (errno != ENXIO) error = errno;  // ENXIO: only a hole is left
        return false;
    }
    end = lseek(in, start, SEEK_HOLE);
    if (end < 0) {
        error = errno;
        return false;
    }
    end = std::min(end, size);
    return start < end;
}

}  // namespace

APIRET copyData(int in, const struct stat& source, int out)
{
    off_t size = source.st_size;
    const bool sparse = static_cast<off_t>(source.st_blocks) * 512 < size;
    Method method = Method::KernelCopy;
    std::vector<char> buffer;
    off_t position = 0, start = 0, end = 0;
    int error = 0;
    bool reported = false;
    while (nextData(in, sparse, position, size, start, end, error)) {
        for (position = start; position < end;) {
            ssize_t n = copyPiece(in, out, position, static_cast<size_t>(std::min(PIECE, end - position)), method,
                                  buffer);
            if (n < 0) return errorFromErrno(errno);
            if (n == 0) {
                size = position;  // the source was cut short meanwhile: so is its copy
                break;
            }
            position += n;
            if (!copyMayGoOn(static_cast<ULONGLONG>(position))) return ERROR_INTERRUPT;
            reported = true;
        }
        if (position >= size) break;
    }
    if (error != 0) return errorFromErrno(error);
    if (ftruncate(out, size) != 0) return errorFromErrno(errno);
    if ((!reported || position < size) && !copyMayGoOn(static_cast<ULONGLONG>(size))) return ERROR_INTERRUPT;
    return NO_ERROR;
}

}  // namespace dos
