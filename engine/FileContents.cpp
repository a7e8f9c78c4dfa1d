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

}  // namespace

ContentVerdict compareFileContents(PCSZ first, PCSZ second, ContentBuffers& buffers, const std::atomic<bool>& stop,
                                   std::atomic<ULONGLONG>& bytesRead)
{
    ReadFile a, b;
    if (!openToRead(first, a) || !openToRead(second, b)) return ContentVerdict::Unreadable;
    for (;;) {
        if (stop) return ContentVerdict::Unread;
        ULONG gotA = 0, gotB = 0;
        if (!readBlock(a, buffers.first.get(), ContentBuffers::BLOCK, gotA) ||
            !readBlock(b, buffers.second.get(), ContentBuffers::BLOCK, gotB))
            return ContentVerdict::Unreadable;
        bytesRead += static_cast<ULONGLONG>(gotA) + gotB;
        if (gotA != gotB || std::memcmp(buffers.first.get(), buffers.second.get(), gotA) != 0)
            return ContentVerdict::OtherBytes;
        if (gotA == 0) return ContentVerdict::SameBytes;
    }
}
