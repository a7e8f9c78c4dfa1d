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

// One try of a method: up to `length` bytes at `offset`, `done` the count
// done (0 at the source's end); 0 or the errno.
int kernelCopy(int in, int out, off_t offset, size_t length, ssize_t& done)
{
    loff_t from = offset, to = offset;
    done = copy_file_range(in, &from, out, &to, length, 0);
    return done < 0 ? errno : 0;
}

int sendPiece(int in, int out, off_t offset, size_t length, ssize_t& done)
{
    off_t from = offset;
    done = lseek(out, offset, SEEK_SET) < 0 ? -1 : sendfile(out, in, &from, length);
    return done < 0 ? errno : 0;
}

// Writes all `count` bytes of `data` at `offset`; 0 or the errno.
int writeAllAt(int out, const char* data, ssize_t count, off_t offset)
{
    for (ssize_t done = 0; done < count;) {
        ssize_t written = pwrite(out, data + done, static_cast<size_t>(count - done), offset + done);
        if (written > 0) done += written;
        else if (written == 0) return EIO;
        else if (errno != EINTR) return errno;
    }
    return 0;
}

int readWritePiece(int in, int out, off_t offset, size_t length, std::vector<char>& buffer, ssize_t& done)
{
    buffer.resize(size_t{1} << 20);
    done = pread(in, buffer.data(), std::min(length, buffer.size()), offset);
    if (done < 0) return errno;
    return done > 0 ? writeAllAt(out, buffer.data(), done, offset) : 0;
}

int tryPiece(Method method, int in, int out, off_t offset, size_t length, std::vector<char>& buffer, ssize_t& done)
{
    switch (method) {
    case Method::KernelCopy: return kernelCopy(in, out, offset, length, done);
    case Method::SendFile: return sendPiece(in, out, offset, length, done);
    case Method::ReadWrite: break;
    }
    return readWritePiece(in, out, offset, length, buffer, done);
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

// Copies up to `length` bytes at `offset`; `done` the count done (0 at the
// source's end). 0 or the errno.
int copyPiece(int in, int out, off_t offset, size_t length, Method& method, std::vector<char>& buffer, size_t& done)
{
    for (;;) {
        ssize_t n = 0;
        int error = tryPiece(method, in, out, offset, length, buffer, n);
        if (error == 0 && n > 0) {
            done = static_cast<size_t>(n);
            return 0;
        }
        if (error == 0 && sourceEnded(in, method, offset)) {
            done = 0;
            return 0;
        }
        if (error == EINTR) continue;
        if (error != 0 && !stepDown(method, error)) return error;
        method = nextMethod(method);
    }
}

// The stretch of data [start, end) at or after a position; empty at the
// end of the data.
struct Stretch {
    off_t start = 0;
    off_t end = 0;
};

// The next stretch of data at or after `position`; 0 or the errno. Only a
// file whose blocks do not cover its size is asked for holes; any other
// file is one stretch.
int nextData(int in, bool sparse, off_t position, off_t size, Stretch& data)
{
    data = {position, std::max(position, size)};
    if (!sparse) return 0;
    const off_t start = lseek(in, position, SEEK_DATA);
    if (start < 0 && errno == EINVAL) return 0;  // a file system that cannot tell: all of it is data
    if (start < 0) {
        data.end = position;
        return errno == ENXIO ? 0 : errno;  // ENXIO: only a hole is left
    }
    const off_t end = lseek(in, start, SEEK_HOLE);
    if (end < 0) {
        data.end = position;
        return errno;
    }
    data = {start, std::max(start, std::min(end, size))};
    return 0;
}

}  // namespace

APIRET copyData(int in, const struct stat& source, int out)
{
    off_t size = source.st_size;
    const bool sparse = static_cast<off_t>(source.st_blocks) * 512 < size;
    Method method = Method::KernelCopy;
    std::vector<char> buffer;
    off_t position = 0;
    bool reported = false;
    Stretch data;
    for (;;) {
        if (int error = nextData(in, sparse, position, size, data)) return errorFromErrno(error);
        if (data.start >= data.end) break;
        for (position = data.start; position < data.end;) {
            size_t n = 0;
            const size_t length = static_cast<size_t>(std::min(PIECE, data.end - position));
            if (int error = copyPiece(in, out, position, length, method, buffer, n)) return errorFromErrno(error);
            if (n == 0) {
                size = position;  // the source was cut short meanwhile: so is its copy
                break;
            }
            position += static_cast<off_t>(n);
            if (!copyMayGoOn(static_cast<ULONGLONG>(position))) return ERROR_INTERRUPT;
            reported = true;
        }
        if (position >= size) break;
    }
    if (ftruncate(out, size) != 0) return errorFromErrno(errno);
    if ((!reported || position < size) && !copyMayGoOn(static_cast<ULONGLONG>(size))) return ERROR_INTERRUPT;
    return NO_ERROR;
}

}  // namespace dos
