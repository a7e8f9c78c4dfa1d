// Whether two files hold the same bytes: both read side by side from their
// start in large blocks, the comparison stopping at the first byte that
// differs. The building block of a content compare; it runs on whichever
// thread calls it, with buffers that thread owns.
#pragma once

#include "platform/Platform.h"

#include <atomic>
#include <memory>

enum class ContentVerdict : UCHAR {
    Unread,      // not read (yet), or stopped before the end
    SameBytes,
    OtherBytes,  // they differ at some byte, or one is longer
    Unreadable,  // either could not be opened or read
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
// progress shown elsewhere.
ContentVerdict compareFileContents(PCSZ first, PCSZ second, ContentBuffers& buffers, const std::atomic<bool>& stop,
                                   std::atomic<ULONGLONG>& bytesRead);
