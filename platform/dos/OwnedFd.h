// One owner for a host file descriptor: it closes the descriptor when it
// goes, unless the descriptor was released to another owner first. Moves,
// never copies. -1 holds nothing. Every descriptor the platform opens is
// held by one (prf/ included); a directory read as a stream is held by an
// OwnedDir, which closes the stream and its descriptor together.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

namespace dos {

class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() { reset(); }
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept
    {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }
    // Closes what is held and holds `fd` instead.
    void reset(int fd = -1)
    {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }
    // Closes what is held now, for a caller to whom the close's own failure
    // matters (a file just written): 0 or the errno. The descriptor is gone
    // either way, EINTR included.
    int closeNow()
    {
        if (fd_ < 0) return 0;
        const int done = close(std::exchange(fd_, -1));
        return done == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// A directory stream; closing it closes its descriptor.
using OwnedDir = std::unique_ptr<DIR, DirCloser>;

// A stream over the directory open as `fd`, which it then owns; null when
// `fd` holds nothing or cannot be read as a directory, `fd` closed then too.
inline OwnedDir readDirectoryOf(OwnedFd fd)
{
    DIR* dir = fd.valid() ? fdopendir(fd.get()) : nullptr;
    if (dir) fd.release();
    return OwnedDir(dir);
}

}  // namespace dos
