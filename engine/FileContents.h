// Whether two files hold the same bytes: both read side by side from their
// start in large blocks, the comparison stopping at the first byte that
// differs. The building block of a content compare; it runs on whichever
// thread calls it, with buffers that thread owns.
#pragma once

#include "platform/Platform.h"

#include <atomic>
#include <functional>
#include <memory>

enum class ContentVerdict : UCHAR {
    Unread,      // not read (yet), or stopped before the end
    SameBytes,
    OtherBytes,  // they differ at some byte, or one is longer
    Unreadable,  // either could not be opened or read
    Changed,     // either is not what its listing saw, before or after it was read
};

// What the listing saw of the two files: their one size and each one's
// last-write second. A file that no longer has them as it is opened or once
// it has been read was changed (or put in its place) since, or meanwhile.
struct ListedPair {
    ULONGLONG size;
    LONGLONG firstSeconds;
    LONGLONG secondSeconds;
};

// The two blocks a comparison reads into, a few MiB in all, made once for a
// run of comparisons and freed with it; one thread's own.
struct ContentBuffers {
    static constexpr ULONG BLOCK = 1u << 20;
    std::unique_ptr<char[]> first = std::make_unique<char[]>(BLOCK);
    std::unique_ptr<char[]> second = std::make_unique<char[]>(BLOCK);
};

// Reads `first` and `second` a block of each at a time and compares them.
// `stop` is looked at before each block: once it is set the answer is
// Unread. `bytesRead` grows by the bytes of both files as they come, for a
// progress shown elsewhere, and `afterBlock` (when given) is called after
// each block. With `listed`, reading stops at the listed size, and both
// open files are checked against the listing once read: a difference makes
// the answer Changed.
ContentVerdict compareFileContents(PCSZ first, PCSZ second, ContentBuffers& buffers, const std::atomic<bool>& stop,
                                   std::atomic<ULONGLONG>& bytesRead, const ListedPair* listed = nullptr,
                                   const std::function<void()>& afterBlock = {});
