#include "FileContents.h"

#include <algorithm>
#include <cstring>

namespace {

// An open file of the comparison, closed when it goes.
struct ReadFile {
    HFILE handle = 0;
    bool open = false;
    ~ReadFile()
    {
        if (open) DosClose(handle);
    }
};

// Opens `path` to be read from start to end, shared with every other reader;
// with read-ahead where the file is longer than a block (for a small file
// the advice costs a call and gains nothing).
bool openToRead(PCSZ path, ReadFile& file, bool large)
{
    ULONG action = 0;
    const ULONG openExisting = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
    const ULONG mode = OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY | (large ? OPEN_FLAGS_SEQUENTIAL : 0);
    file.open = DosOpen(path, &file.handle, &action, 0, FILE_NORMAL, openExisting, mode, nullptr) == NO_ERROR;
    return file.open;
}

// Fills `buffer` as far as the file goes: a short read is not yet its end.
bool readBlock(const ReadFile& file, char* buffer, ULONG size, ULONG& got)
{
    got = 0;
    while (got < size) {
        ULONG piece = 0;
        if (DosRead(file.handle, buffer + got, size - got, &piece) != NO_ERROR) return false;
        if (piece == 0) break;
        got += piece;
    }
    return true;
}

// Whether the open file still has the size and last-write second its
// listing saw.
bool asListed(const ReadFile& file, ULONGLONG size, LONGLONG seconds)
{
    FILESTATUS3L status{};
    if (DosQueryFileInfo(file.handle, FIL_STANDARDL, &status, sizeof status) != NO_ERROR) return false;
    return static_cast<ULONGLONG>(status.cbFile) == size && status.lastWriteSeconds == seconds;
}

bool bothAsListed(const ReadFile& a, const ReadFile& b, const ListedPair* listed)
{
    return !listed ||
           (asListed(a, listed->size, listed->firstSeconds) && asListed(b, listed->size, listed->secondSeconds));
}

// The bytes of the two open files, block by block, to the end or the first
// difference. With the listed size known, reading stops there: the check
// against the listing that follows tells a file that grew.
ContentVerdict compareOpenFiles(const ReadFile& a, const ReadFile& b, ContentBuffers& buffers,
                                const std::atomic<bool>& stop, std::atomic<ULONGLONG>& bytesRead,
                                const ListedPair* listed, const std::function<void()>& afterBlock)
{
    ULONGLONG left = listed ? listed->size : ~0ull;
    for (;;) {
        if (left == 0) return ContentVerdict::SameBytes;
        if (stop) return ContentVerdict::Unread;
        const auto wanted = static_cast<ULONG>(std::min<ULONGLONG>(left, ContentBuffers::BLOCK));
        ULONG gotA = 0, gotB = 0;
        if (!readBlock(a, buffers.first.get(), wanted, gotA) || !readBlock(b, buffers.second.get(), wanted, gotB))
            return ContentVerdict::Unreadable;
        bytesRead += static_cast<ULONGLONG>(gotA) + gotB;
        if (afterBlock) afterBlock();
        if (gotA != gotB || std::memcmp(buffers.first.get(), buffers.second.get(), gotA) != 0)
            return ContentVerdict::OtherBytes;
        if (gotA == 0) return ContentVerdict::SameBytes;
        if (listed) left -= gotA;
    }
}

}  // namespace

ContentVerdict compareFileContents(PCSZ first, PCSZ second, ContentBuffers& buffers, const std::atomic<bool>& stop,
                                   std::atomic<ULONGLONG>& bytesRead, const ListedPair* listed,
                                   const std::function<void()>& afterBlock)
{
    ReadFile a, b;
    const bool large = !listed || listed->size > ContentBuffers::BLOCK;
    if (!openToRead(first, a, large) || !openToRead(second, b, large)) return ContentVerdict::Unreadable;
    const ContentVerdict verdict = compareOpenFiles(a, b, buffers, stop, bytesRead, listed, afterBlock);
    // Checked once the bytes are read, against the listing: a file changed
    // since, or while it was read, says nothing of its bytes.
    if ((verdict == ContentVerdict::SameBytes || verdict == ContentVerdict::OtherBytes) && !bothAsListed(a, b, listed))
        return ContentVerdict::Changed;
    return verdict;
}
