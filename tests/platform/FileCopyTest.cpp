/*
 * Exercises DosCopy, and DosMove where it shares a refusal, on real host files. The fixture puts a
 * 300000-byte source with a 2021 time and a short target with a 2019 time in two TempDirs, so a
 * test can see at once whether data, time and mode travelled. Tests check results with lstat,
 * extended attributes and the kernel's page-cache counts, and most end by listing the target
 * directory to prove no working file stayed behind. Some run parts as root or as user 65534, and
 * tests skip where the host lacks a feature. DCPY_EXISTING is the flag that lets a copy replace an
 * existing target.
 */
#include "platform/DosFiles.h"
#include "platform/PlatformDrives.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Reads one attribute of the entry itself, not of what a link names, up to 4096 bytes; a missing
// attribute reads as "(none)", so two entries that both lack it compare equal.
std::string attributeOf(const std::string& host, const char* name)
{
    char value[4096];
    ssize_t size = lgetxattr(host.c_str(), name, value, sizeof value);
    return size < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(size));
}

// A POSIX access list as the kernel stores it: the owner may read and write,
// user 65534, the group and the mask may read, others nothing.
std::string accessList()
{
    std::string list;
    // Appends the low `bytes` bytes of value, least significant first, the byte order of the
    // kernel's stored list.
    auto put = [&](uint32_t value, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) list += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    put(2, 4);  // version
    const uint32_t none = 0xFFFFFFFF;
    // Each entry is a tag, a permission and an id, written as 2, 2 and 4 bytes after the 4-byte
    // version.
    const uint32_t entries[][3] = {{0x01, 6, none}, {0x02, 4, 65534}, {0x04, 4, none}, {0x10, 4, none},
                                   {0x20, 0, none}};
    for (const auto& entry : entries) {
        put(entry[0], 2);
        put(entry[1], 2);
        put(entry[2], 4);
    }
    return list;
}

// Gives `host` a user attribute and the access list above; false when its
// file system takes neither.
bool giveAttributes(const std::string& host)
{
    const std::string list = accessList();
    // The access list is tried only once the user attribute took, so false means at least one of
    // the two failed.
    return setxattr(host.c_str(), "user.note", "kept", 4, 0) == 0 &&
           setxattr(host.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) == 0;
}

// The kernel's count of a file's cached pages by state (cachestat).
struct CacheState {
    // Field order follows the kernel's cachestat result, which the syscall fills in place.
    uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
};

bool cacheStateOf(const std::string& host, CacheState& state)
{
    // A range of length 0 from offset 0 asks for the whole file.
    struct {
        uint64_t offset, length;
    } whole{0, 0};
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    long rc = syscall(451 /* cachestat */, fd, &whole, &state, 0);
    close(fd);
    // False where the call fails, for example on a kernel without it, which the durability test
    // turns into a skip.
    return rc == 0;
}

class FileCopy : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        source.writeFile("data.bin", std::string(300000, 'S'));
        setLocalMtime(source.host("data.bin"), 2021, 3, 4, 5, 6, 7);
        target.writeFile("data.bin", "old target");
        setLocalMtime(target.host("data.bin"), 2019, 1, 1, 0, 0, 0);
    }

    APIRET copy(const std::string& name = "data.bin")
    {
        // DCPY_EXISTING lets the copy replace the target that the fixture always puts in place.
        return DosCopy(source.platform(name).c_str(), target.platform(name).c_str(), DCPY_EXISTING);
    }

    TempDir source;
    TempDir target;
};

TEST_F(FileCopy, ReplacesTheTargetWithDataTimeAndReadOnlyAttribute)
{
    // A read-only source, so the test shows the mode, not only the data, reaches the target.
    chmod(source.host("data.bin").c_str(), 0444);
    ASSERT_EQ(copy(), NO_ERROR);
    EXPECT_TRUE(readFile(target.host("data.bin")) == readFile(source.host("data.bin")));
    EXPECT_TRUE(sameTime(mtimeOf(target.host("data.bin")), mtimeOf(source.host("data.bin"))));
    EXPECT_EQ(modeOf(target.host("data.bin")), 0444u);
    // Only data.bin is left: the copy's working file went away.
    EXPECT_EQ(entriesOf(target.path()), std::vector<std::string>{"data.bin"});
}

TEST_F(FileCopy, CopiesToANewNameAndEmptyFiles)
{
    source.writeFile("empty", "");
    ASSERT_EQ(copy("empty"), NO_ERROR);
    EXPECT_TRUE(exists(target.host("empty")));
    EXPECT_EQ(readFile(target.host("empty")), "");
}

TEST_F(FileCopy, CopyOntoItselfChangesNothing)
{
    timespec before = mtimeOf(source.host("data.bin"));
    std::string same = source.platform("data.bin");
    // Source and target are one file; the test checks that the 300000 bytes and the time survive,
    // which a copy that emptied its target first would break.
    EXPECT_EQ(DosCopy(same.c_str(), same.c_str(), DCPY_EXISTING), NO_ERROR);
    EXPECT_TRUE(readFile(source.host("data.bin")) == std::string(300000, 'S'));
    EXPECT_TRUE(sameTime(mtimeOf(source.host("data.bin")), before));
    EXPECT_EQ(entriesOf(source.path()), std::vector<std::string>{"data.bin"});
}

TEST_F(FileCopy, FailureLeavesTheTargetAsItWas)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<APIRET()> act;
    };
    // Each case breaks one step of the copy; the loop then checks that the target keeps its bytes,
    // its time and its directory listing.
    const Case cases[] = {
        {"read-only target", [&] { chmod(target.host("data.bin").c_str(), 0444); }, [&] { return copy(); }},
        {"vanished source", [&] { unlink(source.host("data.bin").c_str()); }, [&] { return copy(); }},
        {"source is a directory",
         [&] {
             unlink(source.host("data.bin").c_str());
             source.makeDir("data.bin");
         },
         [&] { return copy(); }},
        {"no replacing without DCPY_EXISTING", [] {},
         [&] { return DosCopy(source.platform("data.bin").c_str(), target.platform("data.bin").c_str(), 0); }},
        {"write fails in mid-copy",
         [&] { source.writeFile("data.bin", std::string(3 << 20, 'L')); },
         [&] {
             // A file size limit makes the kernel refuse writes past 1 MiB.
             return exitStatusOf([&] {
                 // With SIGXFSZ ignored, a write past the limit fails with an error instead of
                 // ending the process, so the copy returns its failure.
                 signal(SIGXFSZ, SIG_IGN);
                 rlimit limit{1 << 20, 1 << 20};
                 // A 1 MiB limit against a 3 MiB source: the write fails after part of the data is
                 // in.
                 setrlimit(RLIMIT_FSIZE, &limit);
                 return copy();
             });
         }},
        {"unreadable source",
         [&] {
             // Only the source is unreadable: the directories are opened to 0777 and the target to
             // 0666, so nothing else stops the copy.
             chmod(source.host("data.bin").c_str(), 0);
             chmod(target.path().c_str(), 0777);
             chmod(target.host("data.bin").c_str(), 0666);
             chmod(source.path().c_str(), 0777);
         },
         [&] {
             // An ordinary user meets the 0 mode as it is.
             if (geteuid() != 0) return copy();
             // Root reads everything: the copy runs as an ordinary user.
             return exitStatusOf([&] {
                 if (!becomeNobody()) return NOT_THAT_USER;
                 return copy();
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the fixture's layout again, since the previous case may have
        // removed or replaced the files.
        source.writeFile("data.bin", std::string(300000, 'S'));
        target.writeFile("data.bin", "old target");
        setLocalMtime(target.host("data.bin"), 2019, 1, 1, 0, 0, 0);
        timespec before = mtimeOf(target.host("data.bin"));
        c.prepare();
        APIRET rc = c.act();
        EXPECT_NE(rc, NO_ERROR);
        EXPECT_NE(rc, 254u) << "could not drop privileges";
        // Gives the target write permission back, which the next case's rewrite needs after the
        // read-only case.
        chmod(target.host("data.bin").c_str(), 0644);
        std::string now = readFile(target.host("data.bin"));
        EXPECT_TRUE(now == "old target") << "the target now holds " << now.size() << " bytes";
        EXPECT_TRUE(sameTime(mtimeOf(target.host("data.bin")), before));
        EXPECT_EQ(entriesOf(target.path()), std::vector<std::string>{"data.bin"}) << "a temporary file was left";
        // Back to a plain layout for the next case.
        rmdir(source.host("data.bin").c_str());
        // Back to private directories after the unreadable-source case opened them.
        chmod(target.path().c_str(), 0700);
        chmod(source.path().c_str(), 0700);
    }
}

TEST_F(FileCopy, MissingTargetDirectoryFails)
{
    EXPECT_EQ(DosCopy(source.platform("data.bin").c_str(), target.platform("none\\data.bin").c_str(),
                      DCPY_EXISTING),
              ERROR_PATH_NOT_FOUND);
}

TEST_F(FileCopy, KeepsTheOwnerAndGroupOfAnotherUsersFile)
{
    // Giving a file to another user needs root.
    if (geteuid() != 0) GTEST_SKIP() << "only root makes another user's file";
    struct Case {
        const char* what;
        mode_t mode;
        bool replacing;
    };
    // A set-user-id bit on a new copy, and a private mode on a replaced file of the same user,
    // must both survive along with owner and group.
    const Case cases[] = {
        {"a set-user-id program", 04755, false},
        {"a private file over the user's own", 0600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source.writeFile("data.bin", "the user's data");
        ASSERT_EQ(chown(source.host("data.bin").c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(source.host("data.bin").c_str(), c.mode), 0);
        unlink(target.host("data.bin").c_str());
        if (c.replacing) {
            target.writeFile("data.bin", "older", 0600);
            ASSERT_EQ(chown(target.host("data.bin").c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(copy(), NO_ERROR);
        const struct stat copied = lstatOf(target.host("data.bin"));
        EXPECT_EQ(copied.st_uid, 65534u);
        EXPECT_EQ(copied.st_gid, 65534u);
        EXPECT_EQ(copied.st_mode & 07777, c.mode) << std::oct << (copied.st_mode & 07777);
    }
}

TEST_F(FileCopy, SetIdBitsStayOnlyWithTheOwnerOrGroupThatWasKept)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root copies as another user";
    // User 65534 must be able to search the source directory and write into the target directory.
    chmod(source.path().c_str(), 0755);
    chmod(target.path().c_str(), 0777);
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        std::vector<gid_t> copiersGroups;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    // Each source is 06755 and copied by user 65534. Root's file lands owned by 65534 with both
    // set-id bits gone (0755). With group 0 among the copier's groups, the group stays 0 and only
    // the set-group-id bit stays (02755). The copier's own file keeps 06755.
    const Case cases[] = {
        {"root's program copied by another user", 0, 0, {}, 65534, 65534, 0755},
        {"root's program copied by a member of its group", 0, 0, {0}, 65534, 0, 02755},
        {"the copier's own program", 65534, 65534, {}, 65534, 65534, 06755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source.writeFile("data.bin", "a program");
        ASSERT_EQ(chown(source.host("data.bin").c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(source.host("data.bin").c_str(), 06755), 0);
        unlink(target.host("data.bin").c_str());
        // The copy runs as user and group 65534 with the case's extra groups.
        APIRET rc = asUser(65534, 65534, c.copiersGroups, [&] { return copy(); });
        ASSERT_NE(rc, NOT_THAT_USER) << "could not become user 65534";
        ASSERT_EQ(rc, NO_ERROR);
        const struct stat copied = lstatOf(target.host("data.bin"));
        EXPECT_EQ(copied.st_uid, c.uid);
        EXPECT_EQ(copied.st_gid, c.gid);
        EXPECT_EQ(copied.st_mode & 07777, c.mode) << std::oct << (copied.st_mode & 07777);
    }
}

// A copy that replaces a file is on the disk before it takes the name; one
// under a new name is, with the others, once the run asks for all buffers.
TEST_F(FileCopy, TheCopyIsOnTheDiskWhenItReplacesAFileOrTheRunEnds)
{
    // 1 MiB each, enough to leave dirty pages in the cache if nothing wrote them out.
    source.writeFile("replacing.bin", std::string(1 << 20, 'R'));
    target.writeFile("replacing.bin", "the old one");
    source.writeFile("fresh.bin", std::string(1 << 20, 'F'));
    ASSERT_EQ(copy("replacing.bin"), NO_ERROR);
    CacheState state;
    if (!cacheStateOf(target.host("replacing.bin"), state))
        GTEST_SKIP() << "the kernel does not count a file's dirty pages";
    // Checked straight after the copy with no flush asked for: the replacing copy must already be
    // written out.
    EXPECT_EQ(state.dirty + state.writeback, 0u) << state.dirty << " pages of the replacing copy still to be written";

    ASSERT_EQ(copy("fresh.bin"), NO_ERROR);
    // Only after this call must the fresh copy's pages be written.
    ASSERT_EQ(DosResetBuffer(RESET_ALL_BUFFERS), NO_ERROR);
    ASSERT_TRUE(cacheStateOf(target.host("fresh.bin"), state));
    EXPECT_EQ(state.dirty + state.writeback, 0u) << state.dirty << " pages of the new copy still to be written";
}

TEST_F(FileCopy, NothingButAFileOrALinkInTheTargetsPlaceIsReplaced)
{
    struct Thing {
        const char* what;
        std::function<bool(const std::string&)> make;
    };
    // Four kinds of entry, each tried against a copy and a move, eight runs in all.
    const Thing things[] = {
        {"pipe", [](const std::string& at) { return mkfifo(at.c_str(), 0644) == 0; }},
        {"socket",
         [](const std::string& at) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // Copies at most the path's size less one, leaving the zeroed last byte as the
             // terminator.
             std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
             int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             // Closing the socket leaves its file in place, and that file is the entry under test.
             close(fd);
             return made;
         }},
        {"directory", [](const std::string& at) { return mkdir(at.c_str(), 0755) == 0; }},
        {"device", [](const std::string& at) { return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
    };
    struct Operation {
        const char* what;
        std::function<APIRET()> act;
    };
    const Operation operations[] = {
        {"copy", [&] { return copy(); }},
        {"move", [&] { return DosMove(source.platform("data.bin").c_str(), target.platform("data.bin").c_str()); }},
    };
    for (const Thing& thing : things) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(operation.what) + " onto a " + thing.what);
            // Clears whatever the previous run made: unlink removes non-directories and rmdir
            // removes directories, and the call that does not fit fails harmlessly.
            unlink(target.host("data.bin").c_str());
            rmdir(target.host("data.bin").c_str());
            if (!thing.make(target.host("data.bin"))) {
                ADD_FAILURE() << "could not make it";
                continue;
            }
            const struct stat before = lstatOf(target.host("data.bin"));
            EXPECT_EQ(operation.act(), ERROR_ACCESS_DENIED);
            const struct stat after = lstatOf(target.host("data.bin"));
            // Same inode and mode: the entry was left alone, not replaced.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            // The move did not take the source either.
            EXPECT_EQ(readFile(source.host("data.bin")), std::string(300000, 'S'));
            EXPECT_EQ(entriesOf(target.path()), std::vector<std::string>{"data.bin"});
        }
    }
}

TEST_F(FileCopy, ALinkInTheTargetsPlaceIsReplacedItselfAndTheFileItNamesStays)
{
    TempDir elsewhere;
    elsewhere.writeFile("named.txt", "named");
    setLocalMtime(elsewhere.host("named.txt"), 2018, 6, 7, 8, 9, 10);
    const timespec namedTime = mtimeOf(elsewhere.host("named.txt"));
    unlink(target.host("data.bin").c_str());
    // The target's place holds a link to a file in another directory.
    ASSERT_EQ(symlink(elsewhere.host("named.txt").c_str(), target.host("data.bin").c_str()), 0);
    ASSERT_EQ(copy(), NO_ERROR);
    // lstat sees a regular file, so the link itself was replaced.
    EXPECT_TRUE(S_ISREG(lstatOf(target.host("data.bin")).st_mode));
    EXPECT_TRUE(readFile(target.host("data.bin")) == std::string(300000, 'S'));
    EXPECT_EQ(readFile(elsewhere.host("named.txt")), "named");
    // The named file's data and time are unchanged, so nothing was written through the link.
    EXPECT_TRUE(sameTime(mtimeOf(elsewhere.host("named.txt")), namedTime));
}

TEST_F(FileCopy, ASparseFileStaysSparse)
{
    // A 5 GiB file with data only at the start and at an unaligned offset past 3 GiB.
    const off_t size = off_t{5} << 30, middle = (off_t{3} << 30) + 12345;
    const std::string head(4096, 'H'), inside(4096, 'M');
    int fd = open(source.host("sparse.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), 4096);
    ASSERT_EQ(pwrite(fd, inside.data(), inside.size(), middle), 4096);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    const struct stat original = lstatOf(source.host("sparse.bin"));
    // A file system that fills its holes cannot show the difference, so the test skips.
    if (original.st_blocks * 512 >= size) GTEST_SKIP() << "this file system keeps no holes";

    ASSERT_EQ(copy("sparse.bin"), NO_ERROR);
    const struct stat copied = lstatOf(target.host("sparse.bin"));
    EXPECT_EQ(copied.st_size, size);
    // Up to 64 extra 512-byte blocks, 32 KiB, are allowed over the source's allocation.
    EXPECT_LE(copied.st_blocks, original.st_blocks + 64) << copied.st_blocks * 512 << " bytes allocated";
    fd = open(target.host("sparse.bin").c_str(), O_RDONLY | O_CLOEXEC);
    std::string read(4096, '\0');
    auto at = [&](off_t offset) {
        // Filled with '?' first, so a hole must really read as zeros and cannot pass on an earlier
        // piece.
        read.assign(4096, '?');
        return pread(fd, read.data(), read.size(), offset) == 4096 ? read : std::string("(short)");
    };
    EXPECT_TRUE(at(0) == head);
    EXPECT_TRUE(at(middle) == inside);
    // Offset 1 GiB and the last 4096 bytes lie in holes.
    EXPECT_TRUE(at(off_t{1} << 30) == std::string(4096, '\0'));
    EXPECT_TRUE(at(size - 4096) == std::string(4096, '\0'));
    close(fd);
}

TEST_F(FileCopy, KeepsUserAttributesAndTheAccessList)
{
    if (!giveAttributes(source.host("data.bin"))) GTEST_SKIP() << "this file system takes no such attributes";
    ASSERT_EQ(copy(), NO_ERROR);
    EXPECT_EQ(attributeOf(target.host("data.bin"), "user.note"), "kept");
    EXPECT_EQ(attributeOf(target.host("data.bin"), "system.posix_acl_access"),
              attributeOf(source.host("data.bin"), "system.posix_acl_access"));
    EXPECT_EQ(modeOf(target.host("data.bin")), modeOf(source.host("data.bin")));
}

TEST_F(FileCopy, AFileSystemWithoutAttributesTakesTheCopyWithoutThem)
{
    // A ramfs stands for a file system that takes no extended attributes; the copy must still
    // succeed there.
    ScratchMount bare("ramfs");
    if (!bare.mounted()) GTEST_SKIP() << "cannot mount a ramfs here";
    if (!giveAttributes(source.host("data.bin"))) GTEST_SKIP() << "the source's file system takes no attributes";
    ASSERT_EQ(DosCopy(source.platform("data.bin").c_str(), bare.platform("data.bin").c_str(), DCPY_EXISTING), NO_ERROR);
    EXPECT_TRUE(readFile(bare.host("data.bin")) == std::string(300000, 'S'));
    EXPECT_EQ(modeOf(bare.host("data.bin")), modeOf(source.host("data.bin")));
    EXPECT_EQ(entriesOf(bare.path()), std::vector<std::string>{"data.bin"});
}

TEST_F(FileCopy, LeftoversOfKilledCopiesGoAndCopiesInHandStay)
{
    // Of these entries only Abc123 is expected to go: Def456 and Ghi789 are held by locks, Jkl012
    // is a pipe, Mno345 is a link, and notes.txt stays as well.
    target.writeFile(".tandrel-copy-Abc123", "left by a killed copy");
    target.writeFile(".tandrel-copy-Def456", "in hand in this process");
    target.writeFile(".tandrel-copy-Ghi789", "in hand in another process");
    target.writeFile(".tandrel-copy-notes.txt", "a file of the user's");
    ASSERT_EQ(mkfifo(target.host(".tandrel-copy-Jkl012").c_str(), 0600), 0);
    TempDir elsewhere;
    elsewhere.writeFile("named.txt", "named");
    ASSERT_EQ(symlink(elsewhere.host("named.txt").c_str(), target.host(".tandrel-copy-Mno345").c_str()), 0);

    int here = open(target.host(".tandrel-copy-Def456").c_str(), O_RDONLY | O_CLOEXEC);
    // flock locks belong to an open file description, so this lock also stops another open in this
    // same process from taking it.
    ASSERT_EQ(flock(here, LOCK_EX), 0);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t holder = fork();
    if (holder == 0) {
        // The child drops its copy of done's write end, so its read below ends when the parent
        // closes its own.
        close(done[1]);
        int fd = open(target.host(".tandrel-copy-Ghi789").c_str(), O_RDONLY);
        // Reports through ready whether it holds the lock, so the parent starts the copy only once
        // it does.
        char byte = flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        (void)!read(done[0], &byte, 1);  // until the parent closes its end
        _exit(0);
    }
    close(done[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    ASSERT_EQ(copy(), NO_ERROR);
    // Closing done lets the child exit and release its lock.
    close(done[1]);
    waitpid(holder, nullptr, 0);
    close(here);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(entriesOf(target.path()),
              (std::vector<std::string>{".tandrel-copy-Def456", ".tandrel-copy-Ghi789", ".tandrel-copy-Jkl012",
                                        ".tandrel-copy-Mno345", ".tandrel-copy-notes.txt", "data.bin"}));
    // The link's named file is unchanged, so the clean-up did not follow the link.
    EXPECT_EQ(readFile(elsewhere.host("named.txt")), "named");
}

}  // namespace
