/*
 * Checks the copy monitor that DosCopy calls with the number of bytes copied so far. A callback
 * registered with DosSetCopyMonitor records each count in a Seen and can return FALSE to stop the
 * copy. It can also check, at every call, that the target directory holds a single locked
 * temporary copy. Before each test the fixture puts an old target file in place with a fixed
 * mtime, so an abandoned copy can be shown to leave that file unchanged in content and time.
 * TearDown clears the monitor so no callback is left pointing at a Seen that has gone out of
 * scope.
 */
#include "platform/DosFiles.h"
#include "platform/PlatformDrives.h"
#include "tests/support/FileTestHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Largest allowed step between successive counts for a file without holes: 8 << 20 bytes, which is
// 8 MiB.
constexpr ULONGLONG PIECE = ULONGLONG{8} << 20;

// Whether `directory` holds exactly one temporary copy, and someone holds
// its lock.
bool aLockedTemporaryCopyIn(const std::string& directory)
{
    std::vector<std::string> found;
    // rfind with a start position of 0 only matches at the start, so this keeps the names that
    // begin with the prefix.
    for (const std::string& name : entriesOf(directory))
        if (name.rfind(".tandrel-copy-", 0) == 0) found.push_back(name);
    if (found.size() != 1) return false;
    int fd = open((directory + "/" + found[0]).c_str(), O_RDONLY | O_CLOEXEC);
    // The probe opens its own descriptor, and flock locks belong to each open file, so this
    // attempt conflicts with the copier's lock even in the same process. Failing with EWOULDBLOCK
    // means someone else holds the lock; success or any other error counts as unlocked, and
    // closing the descriptor releases a lock taken here.
    bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0) close(fd);
    return locked;
}

// What a monitor saw; it says stop at call number `stopAt` (counted from 1).
struct Seen {
    std::vector<ULONGLONG> counts;
    // The default of the largest size_t means the monitor never asks to stop.
    size_t stopAt = std::numeric_limits<size_t>::max();
    std::string directory;  // checked for the temporary copy's lock at every call
    bool alwaysLocked = true;
};

BOOL watch(ULONGLONG bytesDone, PVOID context)
{
    Seen& seen = *static_cast<Seen*>(context);
    seen.counts.push_back(bytesDone);
    if (!seen.directory.empty() && !aLockedTemporaryCopyIn(seen.directory)) seen.alwaysLocked = false;
    // With stopAt 3, calls 1 and 2 return TRUE and call 3 returns FALSE, which stops the copy.
    return seen.counts.size() < seen.stopAt ? TRUE : FALSE;
}

BOOL killCopier(ULONGLONG, PVOID)
{
    // Dies at the first monitor call, so the copy ends part way with its temporary file still on
    // disk; the return is never reached.
    kill(getpid(), SIGKILL);
    return TRUE;
}

// Fills the file with 1 MiB blocks of 'N', and the last write is cut to what remains: 20 MiB + 5
// ends with a 5-byte write. The ftruncate sets the exact size, and for a sparse file it leaves
// holes between the written blocks.
void writeSized(const std::string& host, off_t size, bool sparse)
{
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string block(1 << 20, 'N');
    for (off_t at = 0; at < size; at += static_cast<off_t>(block.size())) {
        // When sparse, only the blocks at offset 0 and at 2 GiB are written.
        if (sparse && at != 0 && at != (off_t{2} << 30)) continue;
        (void)!pwrite(fd, block.data(), static_cast<size_t>(std::min<off_t>(size - at, block.size())), at);
    }
    (void)!ftruncate(fd, size);
    close(fd);
}

class CopyMonitor : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        target.writeFile("data.bin", "old target");
        setLocalMtime(target.host("data.bin"), 2019, 1, 1, 0, 0, 0);
        // The mtime is read back after being set, so later checks compare the value as actually
        // stored, down to the nanosecond.
        targetTime = mtimeOf(target.host("data.bin"));
    }
    void TearDown() override { DosSetCopyMonitor(nullptr, nullptr); }

    APIRET copy(const std::string& name = "data.bin")
    {
        return DosCopy(source.platform(name).c_str(), target.platform(name).c_str(), DCPY_EXISTING);
    }
    void expectTargetAsItWas()
    {
        EXPECT_EQ(readFile(target.host("data.bin")), "old target");
        const timespec time = mtimeOf(target.host("data.bin"));
        EXPECT_TRUE(time.tv_sec == targetTime.tv_sec && time.tv_nsec == targetTime.tv_nsec);
        EXPECT_EQ(entriesOf(target.path()), std::vector<std::string>{"data.bin"}) << "a temporary file was left";
    }

    TempDir source;
    TempDir target;
    timespec targetTime{};
};

TEST_F(CopyMonitor, SeesEveryPieceOfAtMost8MiBUpToTheSize)
{
    struct Case {
        const char* what;
        off_t size;
        bool sparse;
    };
    const Case cases[] = {
        {"20 MiB and a little", (off_t{20} << 20) + 5, false},
        {"an empty file", 0, false},
        {"a sparse 3 GiB", off_t{3} << 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSized(source.host(c.what), c.size, c.sparse);
        Seen seen;
        seen.directory = target.path();
        ASSERT_EQ(DosSetCopyMonitor(watch, &seen), NO_ERROR);
        ASSERT_EQ(copy(c.what), NO_ERROR);
        ASSERT_FALSE(seen.counts.empty());
        // The last count equals the size. For the empty file this means a single call reporting 0.
        EXPECT_EQ(seen.counts.back(), static_cast<ULONGLONG>(c.size));
        for (size_t i = 1; i < seen.counts.size(); ++i) {
            EXPECT_GT(seen.counts[i], seen.counts[i - 1]);
            // The piece limit is only checked for the non-sparse cases.
            if (!c.sparse) {
                EXPECT_LE(seen.counts[i] - seen.counts[i - 1], PIECE);
            }
        }
        EXPECT_LE(seen.counts.front(), PIECE);
        EXPECT_TRUE(seen.alwaysLocked) << "the temporary copy was not locked while written";
        EXPECT_EQ(lstatOf(target.host(c.what)).st_size, c.size);
    }
}

TEST_F(CopyMonitor, StoppingAbandonsTheCopyAndLeavesTheTargetAsItWas)
{
    writeSized(source.host("data.bin"), off_t{20} << 20, false);
    // 20 MiB in 8 MiB pieces gives counts of 8, 16 and 20 MiB. So stopAt 3 stops after every byte
    // is written, and the target must still be left as it was.
    for (size_t stopAt : {size_t{1}, size_t{3}}) {  // the first piece, and the last call
        SCOPED_TRACE(stopAt);
        Seen seen;
        seen.stopAt = stopAt;
        DosSetCopyMonitor(watch, &seen);
        EXPECT_EQ(copy(), ERROR_INTERRUPT);
        EXPECT_EQ(seen.counts.size(), stopAt);
        expectTargetAsItWas();
    }
    DosSetCopyMonitor(nullptr, nullptr);
    // After the stopped attempts, the same copy succeeds, so stopping leaves nothing behind that
    // blocks a later copy.
    EXPECT_EQ(copy(), NO_ERROR);
    EXPECT_EQ(lstatOf(target.host("data.bin")).st_size, off_t{20} << 20);
}

TEST_F(CopyMonitor, StoppingAMoveAcrossFileSystemsLeavesBothAsTheyWere)
{
    ScratchMount other("tmpfs");
    // A move onto another file system goes through the monitored copy, so the monitor can stop it.
    if (!other.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    writeSized(source.host("data.bin"), off_t{20} << 20, false);
    Seen seen;
    seen.stopAt = 2;
    DosSetCopyMonitor(watch, &seen);
    EXPECT_EQ(DosMove(source.platform("data.bin").c_str(), other.platform("data.bin").c_str()), ERROR_INTERRUPT);
    EXPECT_EQ(lstatOf(source.host("data.bin")).st_size, off_t{20} << 20);
    EXPECT_TRUE(entriesOf(other.path()).empty());
}

TEST_F(CopyMonitor, AKilledCopyLeavesAFileThatTheNextCopyRemoves)
{
    writeSized(source.host("data.bin"), off_t{20} << 20, false);
    // The child copies and kills itself from the monitor. Its _exit is only reached if the kill
    // fails.
    pid_t copier = fork();
    if (copier == 0) {
        DosSetCopyMonitor(killCopier, nullptr);
        _exit(static_cast<int>(copy()));
    }
    int status = 0;
    waitpid(copier, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The two entries are data.bin and the temporary copy the killed child left.
    EXPECT_EQ(entriesOf(target.path()).size(), 2u) << "the killed copy left no file";
    EXPECT_EQ(readFile(target.host("data.bin")), "old target");

    // This copy must remove that leftover as well as replace the target.
    ASSERT_EQ(copy(), NO_ERROR);
    EXPECT_EQ(entriesOf(target.path()), std::vector<std::string>{"data.bin"});
    EXPECT_EQ(lstatOf(target.host("data.bin")).st_size, off_t{20} << 20);
}

}  // namespace
