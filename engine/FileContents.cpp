#include "FileContents.h"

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

// Opens `path` to be read from start to end, shared with every other reader.
bool openToRead(PCSZ path, ReadFile& file)
{
    ULONG action = 0;
    const ULONG openExisting = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
    const ULONG readAhead = OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY | OPEN_FLAGS_SEQUENTIAL;
    file.open = DosOpen(path, &file.handle, &action, 0, FILE_NORMAL, openExisting, readAhead, nullptr) == NO_ERROR;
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
// difference.
ContentVerdict compareOpenFiles(const ReadFile& a, const ReadFile& b, ContentBuffers& buffers,
                                const std::atomic<bool>& stop, std::atomic<ULONGLONG>& bytesRead,
                                const std::function<void()>& afterBlock)
{
    for (;;) {
        if (stop) return ContentVerdict::Unread;
        ULONG gotA = 0, gotB = 0;
        if (!readBlock(a, buffers.first.get(), ContentBuffers::BLOCK, gotA) ||
            !readBlock(b, buffers.second.get(), ContentBuffers::BLOCK, gotB))
            return ContentVerdict::Unreadable;
        bytesRead += static_cast<ULONGLONG>(gotA) + gotB;
        if (afterBlock) afterBlock();
        if (gotA != gotB || std::memcmp(buffers.first.get(), buffers.second.get(), gotA) != 0)
            return ContentVerdict::OtherBytes;
        if (gotA == 0) return ContentVerdict::SameBytes;
    }
}

}  // namespace

ContentVerdict compareFileContents(PCSZ first, PCSZ second, ContentBuffers& buffers, const std::atomic<bool>& stop,
                                   std::atomic<ULONGLONG>& bytesRead, const ListedPair* listed,
                                   const std::function<void()>& afterBlock)
{
    ReadFile a, b;
    if (!openToRead(first, a) || !openToRead(second, b)) return ContentVerdict::Unreadable;
    if (!bothAsListed(a, b, listed)) return ContentVerdict::Changed;
    const ContentVerdict verdict = compareOpenFiles(a, b, buffers, stop, bytesRead, afterBlock);
    // Bytes read while either was being written say nothing.
    if ((verdict == ContentVerdict::SameBytes || verdict == ContentVerdict::OtherBytes) && !bothAsListed(a, b, listed))
        return ContentVerdict::Changed;
    return verdict;
}
