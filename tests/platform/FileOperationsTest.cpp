/*
 * Tests the file calls other than plain copying on real host files: DosMove, DosDelete,
 * DosDeleteDir, DosOpen, DosRead, and the attribute calls by handle and by path. Drive mappings
 * are reset before each test. The FileOperations fixture lays out a plain file, a second file, a
 * read-only file and a subdirectory. MoveAcrossFileSystems adds a tmpfs mounted within the same
 * drive, so a move there must cross file systems. The last test switches the process-wide link
 * mode and sets it back. Throughout, links are followed for reading but never written through or
 * left dangling, and a move never replaces an existing target.
 */
#include "platform/DosFiles.h"
#include "platform/PlatformDrives.h"
#include "tests/support/FileTestHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

class FileOperations : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        dir.writeFile("file.txt", "content");
        dir.writeFile("other.txt", "other");
        dir.writeFile("ro.txt", "protected", 0444);
        dir.makeDir("sub");
    }
    // The platform form of a name in the fixture's directory, with backslashes between parts.
    std::string path(const std::string& name) { return dir.platform(name); }

    TempDir dir;
};

TEST_F(FileOperations, MoveRenamesButNeverReplaces)
{
    ASSERT_EQ(DosMove(path("file.txt").c_str(), path("sub\\moved.txt").c_str()), NO_ERROR);
    EXPECT_FALSE(exists(dir.host("file.txt")));
    EXPECT_EQ(readFile(dir.host("sub/moved.txt")), "content");

    // ro.txt serves only as an existing target here; a move refuses any existing target, as the
    // cross-file-system tests also show.
    EXPECT_EQ(DosMove(path("other.txt").c_str(), path("ro.txt").c_str()), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile(dir.host("other.txt")), "other");
    EXPECT_EQ(readFile(dir.host("ro.txt")), "protected");
    EXPECT_EQ(DosMove(path("missing").c_str(), path("x").c_str()), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOperations, WhatIsNoRegularFileIsNeitherMovedCopiedNorOpenedAndNothingWaits)
{
    // A directory or a pipe put in a file's place between the listing and
    // the command: refused at once, everything left where it was.
    dir.makeDir("sub/inside");
    ASSERT_EQ(mkfifo(dir.host("pipe").c_str(), 0644), 0);
    // A directory given as a move's source is refused, and its contents stay.
    EXPECT_NE(DosMove(path("sub").c_str(), path("moved").c_str()), NO_ERROR);
    EXPECT_TRUE(exists(dir.host("sub/inside")));
    EXPECT_FALSE(exists(dir.host("moved")));
    EXPECT_NE(DosCopy(path("pipe").c_str(), path("copied").c_str(), DCPY_EXISTING), NO_ERROR);
    EXPECT_FALSE(exists(dir.host("copied")));
    HFILE file;
    ULONG action;
    // Opening a pipe for reading with no writer would block on the host, so a prompt refusal also
    // shows that the call never waits.
    for (ULONG access : {OPEN_ACCESS_READONLY, OPEN_ACCESS_READWRITE})
        EXPECT_NE(DosOpen(path("pipe").c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_SHARE_DENYNONE | access, nullptr),
                  NO_ERROR);
}

TEST_F(FileOperations, MoveAcrossFileSystemsIsRefusedAsAnotherDevice)
{
    struct stat here, shm;
    // Needs /dev/shm on a device other than the test directory's.
    if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system to map a drive onto";
    // mkdtemp replaces the trailing six X's in place with a unique name.
    std::string other = "/dev/shm/tandrel-move-XXXXXX";
    ASSERT_NE(mkdtemp(other.data()), nullptr);
    ASSERT_EQ(platformMapDrive('M', other.c_str()), NO_ERROR);
    // Drive M sits on another device, so the move is refused rather than done by copying.
    EXPECT_EQ(DosMove(path("file.txt").c_str(), "M:\\file.txt"), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(readFile(dir.host("file.txt")), "content");
    EXPECT_FALSE(exists(other + "/file.txt"));
    // Copy and delete is the way across, as the move by copy does it.
    EXPECT_EQ(DosCopy(path("file.txt").c_str(), "M:\\file.txt", DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(readFile(other + "/file.txt"), "content");
    unlink((other + "/file.txt").c_str());
    rmdir(other.c_str());
}

TEST_F(FileOperations, DeleteRefusesReadOnlyFilesAndDirectoriesEvenForRoot)
{
    struct Case {
        const char* name;
        APIRET expected;
        bool remains;
    };
    // The read-only file stays even for root, whose host rights would let it unlink the file; a
    // missing name reports not found and a plain file goes.
    const Case cases[] = {
        {"ro.txt", ERROR_ACCESS_DENIED, true},
        {"sub", ERROR_ACCESS_DENIED, true},
        {"missing", ERROR_FILE_NOT_FOUND, false},
        {"file.txt", NO_ERROR, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosDelete(path(c.name).c_str()), c.expected) << c.name;
        EXPECT_EQ(exists(dir.host(c.name)), c.remains) << c.name;
    }
    dir.writeFile("sub/x", "");
    // A non-empty directory is refused; it goes once it is emptied.
    EXPECT_NE(DosDeleteDir(path("sub").c_str()), NO_ERROR);
    unlink(dir.host("sub/x").c_str());
    EXPECT_EQ(DosDeleteDir(path("sub").c_str()), NO_ERROR);
    EXPECT_FALSE(exists(dir.host("sub")));
}

TEST_F(FileOperations, OpenForWritingRefusesReadOnlyFilesAndDeniesSharing)
{
    const ULONG readWriteDenyBoth = OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE;
    // Opens only an existing file: fail where it would be new, open where it exists.
    const ULONG openExisting = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
    HFILE file = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen(path("ro.txt").c_str(), &file, &action, 0, FILE_NORMAL, openExisting, readWriteDenyBoth,
                      nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosOpen(path("missing").c_str(), &file, &action, 0, FILE_NORMAL, openExisting, readWriteDenyBoth,
                      nullptr),
              ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(DosOpen(path("file.txt").c_str(), &file, &action, 0, FILE_NORMAL, openExisting, readWriteDenyBoth,
                      nullptr),
              NO_ERROR);
    // FILE_EXISTED reports that the file was opened, not made.
    EXPECT_EQ(action, FILE_EXISTED);
    HFILE second = 0;
    // Deny-read-write on the first handle refuses even a read-only, deny-none second open.
    EXPECT_EQ(DosOpen(path("file.txt").c_str(), &second, &action, 0, FILE_NORMAL, openExisting,
                      OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr),
              ERROR_SHARING_VIOLATION);
    EXPECT_EQ(DosClose(file), NO_ERROR);
    // After the close the same open succeeds, so the refusal came from the held handle.
    ASSERT_EQ(DosOpen(path("file.txt").c_str(), &second, &action, 0, FILE_NORMAL, openExisting,
                      OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr),
              NO_ERROR);
    DosClose(second);
}

// A file read in pieces from start to end gives back its bytes, and then 0;
// a handle open only for writing reads nothing.
TEST_F(FileOperations, ASequentialReadGivesTheWholeFileThenNothing)
{
    const ULONG openExisting = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
    // The sizes cover an empty file, one byte, exactly one piece, one byte past a piece, and many
    // pieces.
    for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{4097}, size_t{100000}}) {
        std::string bytes(size, '\0');
        // A pattern that shifts by one every 251 bytes, so a piece read twice or out of order
        // cannot match.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        dir.writeFile("read.bin", bytes);
        HFILE file = 0;
        ULONG action = 0;
        ASSERT_EQ(DosOpen(path("read.bin").c_str(), &file, &action, 0, FILE_NORMAL, openExisting,
                          OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY | OPEN_FLAGS_SEQUENTIAL, nullptr),
                  NO_ERROR);
        std::string read;
        char piece[4096];
        ULONG got = 0;
        // Reads until a call returns 0 bytes, which marks the end.
        do {
            ASSERT_EQ(DosRead(file, piece, sizeof piece, &got), NO_ERROR) << size;
            read.append(piece, got);
        } while (got > 0);
        EXPECT_EQ(read, bytes) << size;
        // A read after the end keeps succeeding with 0 bytes.
        EXPECT_EQ(DosRead(file, piece, sizeof piece, &got), NO_ERROR);
        EXPECT_EQ(got, 0u);
        // The count pointer is required.
        EXPECT_EQ(DosRead(file, piece, sizeof piece, nullptr), ERROR_INVALID_PARAMETER);
        DosClose(file);
    }
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(path("read.bin").c_str(), &file, &action, 0, FILE_NORMAL, openExisting,
                      OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, nullptr),
              NO_ERROR);
    char piece[16];
    // Preset to 1 so the check shows that the failing read sets the count to 0.
    ULONG got = 1;
    EXPECT_EQ(DosRead(file, piece, sizeof piece, &got), ERROR_INVALID_HANDLE);
    EXPECT_EQ(got, 0u);
    DosClose(file);
}

TEST_F(FileOperations, ProtectThroughAHandleAndUnprotectByPathKeepTheLastWriteTime)
{
    const timespec before = mtimeOf(dir.host("file.txt"));
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(path("file.txt").c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, nullptr),
              NO_ERROR);
    FILESTATUS3 status;
    ASSERT_EQ(DosQueryFileInfo(file, FIL_STANDARD, &status, sizeof status), NO_ERROR);
    // 7 bytes, the length of "content".
    EXPECT_EQ(status.cbFile, 7u);
    // Setting the bit through the handle must clear every write bit of the host mode without
    // touching the write time.
    status.attrFile |= FILE_READONLY;
    ASSERT_EQ(DosSetFileInfo(file, FIL_STANDARD, &status, sizeof status), NO_ERROR);
    DosClose(file);
    EXPECT_EQ(modeOf(dir.host("file.txt")) & 0222, 0u);
    EXPECT_TRUE(sameTime(mtimeOf(dir.host("file.txt")), before));
    // Once read-only, the file refuses a delete.
    EXPECT_EQ(DosDelete(path("file.txt").c_str()), ERROR_ACCESS_DENIED);

    ASSERT_EQ(DosQueryPathInfo(path("file.txt").c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR);
    // A query by path sees this bit set, and only this bit.
    EXPECT_EQ(status.attrFile, FILE_READONLY);
    status.attrFile &= ~FILE_READONLY;
    ASSERT_EQ(DosSetPathInfo(path("file.txt").c_str(), FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
    // Unprotecting by path gives the owner write back, still without a time change.
    EXPECT_NE(modeOf(dir.host("file.txt")) & 0200, 0u);
    EXPECT_TRUE(sameTime(mtimeOf(dir.host("file.txt")), before));
}

TEST_F(FileOperations, UnprotectGivesWriteBackToEachClassThatMayRead)
{
    umask(002);  // read once, at the first unprotect of this process
    struct Case {
        mode_t before, after;
    };
    int n = 0;
    // With umask 002: 0640 is protected to 0440, and write goes back to owner and group, who may
    // read, giving 0660. 0444 gives 0664 because the umask strips others' write. 0600 and 0664
    // come back as they were.
    for (Case c : {Case{0664, 0664}, Case{0640, 0660}, Case{0600, 0600}, Case{0444, 0664}}) {
        std::string name = "mode" + std::to_string(n++);
        dir.writeFile(name, "x", c.before);
        FILESTATUS3 status;
        ASSERT_EQ(DosQueryPathInfo(path(name).c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR);
        // Protects and then unprotects by path, so only the unprotect decides the final mode.
        status.attrFile |= FILE_READONLY;
        ASSERT_EQ(DosSetPathInfo(path(name).c_str(), FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
        status.attrFile &= ~FILE_READONLY;
        ASSERT_EQ(DosSetPathInfo(path(name).c_str(), FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
        EXPECT_EQ(modeOf(dir.host(name)) & 0777, c.after) << std::oct << c.before;
    }
}

TEST_F(FileOperations, WrittenDatesSetTheLastWriteTime)
{
    FILESTATUS3 status;
    ASSERT_EQ(DosQueryPathInfo(path("file.txt").c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR);
    // The date packs day, month and years since 1980, so this is 15 March 1996.
    status.fdateLastWrite = FDATE{15, 3, 1996 - 1980};
    // The time counts seconds in two-second units, so 29 gives 58 seconds, at 13:45.
    status.ftimeLastWrite = FTIME{29, 45, 13};
    ASSERT_EQ(DosSetPathInfo(path("file.txt").c_str(), FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
    time_t written = mtimeOf(dir.host("file.txt")).tv_sec;
    struct tm local;
    // The stamp carries no zone, so it is read back in local time; tm_year counts from 1900 and
    // tm_mon from 0, giving 96 and 2.
    localtime_r(&written, &local);
    EXPECT_EQ(local.tm_year, 96);
    EXPECT_EQ(local.tm_mon, 2);
    EXPECT_EQ(local.tm_mday, 15);
    EXPECT_EQ(local.tm_hour, 13);
    EXPECT_EQ(local.tm_min, 45);
    EXPECT_EQ(local.tm_sec, 58);
}

TEST_F(FileOperations, ALinkMovesAsTheFileItNamesAndNeverDangles)
{
    const struct stat named = lstatOf(dir.host("file.txt"));
    const timespec namedTime = mtimeOf(dir.host("file.txt"));
    struct Case {
        const char* what;
        const char* pointsTo;
        const char* to;
        APIRET expected;
    };
    // Moving a link makes a regular file with the named file's data. Onto an existing file the
    // move is refused and the link stays. A link that names nothing is refused as not found and
    // nothing is made.
    const Case cases[] = {
        {"into a subdirectory", "file.txt", "sub\\moved.txt", NO_ERROR},
        {"onto an existing file", "file.txt", "other.txt", ERROR_ACCESS_DENIED},
        {"a link that names nothing", "missing.txt", "sub\\dangling.txt", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's link if it is still there.
        unlink(dir.host("link.txt").c_str());
        ASSERT_EQ(symlink(c.pointsTo, dir.host("link.txt").c_str()), 0);
        EXPECT_EQ(DosMove(path("link.txt").c_str(), path(c.to).c_str()), c.expected);
        std::string to = c.to;
        // Host paths use slashes where the platform path uses backslashes.
        std::replace(to.begin(), to.end(), '\\', '/');
        if (c.expected == NO_ERROR) {
            EXPECT_FALSE(exists(dir.host("link.txt")));
            EXPECT_TRUE(S_ISREG(lstatOf(dir.host(to)).st_mode));
            EXPECT_EQ(readFile(dir.host(to)), "content");
        } else {
            EXPECT_TRUE(S_ISLNK(lstatOf(dir.host("link.txt")).st_mode));
        }
        EXPECT_EQ(readFile(dir.host("other.txt")), "other");
        EXPECT_FALSE(exists(dir.host("sub/dangling.txt")));
        // The named file keeps its inode, data and time in every case, so no move took it away or
        // wrote to it.
        EXPECT_EQ(lstatOf(dir.host("file.txt")).st_ino, named.st_ino);
        EXPECT_EQ(readFile(dir.host("file.txt")), "content");
        EXPECT_TRUE(sameTime(mtimeOf(dir.host("file.txt")), namedTime));
    }
}

TEST_F(FileOperations, AttributesAreReadButNeverSetThroughALink)
{
    TempDir elsewhere;
    ASSERT_EQ(symlink(elsewhere.host("outside.txt").c_str(), dir.host("link.txt").c_str()), 0);
    const ULONG openExisting = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
    // Two passes: a writable file gets the read-only bit set through the link, and a read-only
    // file gets it cleared.
    for (mode_t mode : {mode_t{0644}, mode_t{0444}}) {
        SCOPED_TRACE(mode == 0644 ? "protecting" : "unprotecting");
        elsewhere.writeFile("outside.txt", "outside", mode);
        const timespec before = mtimeOf(elsewhere.host("outside.txt"));
        FILESTATUS3 status;
        ASSERT_EQ(DosQueryPathInfo(path("link.txt").c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR);
        EXPECT_EQ(status.cbFile, 7u);
        // XOR flips the bit for the pass: set on 0644, cleared on 0444.
        status.attrFile ^= FILE_READONLY;

        HFILE file = 0;
        ULONG action = 0;
        // On the 0644 pass only the link can be the reason for this refusal, since on 0444 the
        // file is read-only anyway.
        EXPECT_EQ(DosOpen(path("link.txt").c_str(), &file, &action, 0, FILE_NORMAL, openExisting,
                          OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, nullptr),
                  ERROR_ACCESS_DENIED);
        ASSERT_EQ(DosOpen(path("link.txt").c_str(), &file, &action, 0, FILE_NORMAL, openExisting,
                          OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr),
                  NO_ERROR);
        // A read-only handle through the link may read attributes but not set them.
        EXPECT_EQ(DosSetFileInfo(file, FIL_STANDARD, &status, sizeof status), ERROR_ACCESS_DENIED);
        DosClose(file);
        EXPECT_EQ(DosSetPathInfo(path("link.txt").c_str(), FIL_STANDARD, &status, sizeof status, 0),
                  ERROR_ACCESS_DENIED);

        EXPECT_EQ(modeOf(elsewhere.host("outside.txt")), mode);
        EXPECT_TRUE(sameTime(mtimeOf(elsewhere.host("outside.txt")), before));
        EXPECT_TRUE(S_ISLNK(lstatOf(dir.host("link.txt")).st_mode));
    }
}

// A source on the host's file system and a target directory on a tmpfs of
// its own: two file systems under drive C:.
class MoveAcrossFileSystems : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        // Tests skip when no tmpfs can be mounted; dir stays on the host's file system.
        if (!other.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        dir.writeFile("file.txt", "content", 0640);
        // A fixed older time, so a move that rewrote it would show.
        setLocalMtime(dir.host("file.txt"), 2020, 2, 3, 4, 5, 6);
        dir.writeFile("other.txt", "other");
    }
    // Moves a name in dir to a name on the tmpfs, both under the same drive.
    APIRET move(const std::string& from = "file.txt", const std::string& to = "file.txt")
    {
        return DosMove(dir.platform(from).c_str(), other.platform(to).c_str());
    }

    TempDir dir;
    ScratchMount other{"tmpfs"};
};

TEST_F(MoveAcrossFileSystems, MovesWithTimeModeOwnerAndAttributes)
{
    const timespec before = mtimeOf(dir.host("file.txt"));
    // Only root can give the file to user 65534 to show that the owner travels.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(dir.host("file.txt").c_str(), 65534, 65534), 0);
    }
    // The attribute is checked only where the source's file system took it.
    const bool attributes = setxattr(dir.host("file.txt").c_str(), "user.note", "kept", 4, 0) == 0;

    ASSERT_EQ(move(), NO_ERROR);
    EXPECT_FALSE(exists(dir.host("file.txt")));
    EXPECT_EQ(readFile(other.host("file.txt")), "content");
    EXPECT_TRUE(sameTime(mtimeOf(other.host("file.txt")), before));
    EXPECT_EQ(modeOf(other.host("file.txt")), 0640u);
    if (root) {
        EXPECT_EQ(lstatOf(other.host("file.txt")).st_uid, 65534u);
    }
    char note[8] = {};
    if (attributes) {
        EXPECT_EQ(getxattr(other.host("file.txt").c_str(), "user.note", note, sizeof note), 4);
    }
    // Only file.txt is on the tmpfs, so no working file was left behind.
    EXPECT_EQ(entriesOf(other.path()), std::vector<std::string>{"file.txt"});
}

TEST_F(MoveAcrossFileSystems, NeverReplacesAnExistingTarget)
{
    {
        std::ofstream newer(other.host("file.txt"));
        newer << "newer";
    }
    setLocalMtime(other.host("file.txt"), 2030, 1, 1, 0, 0, 0);
    const timespec newerTime = mtimeOf(other.host("file.txt"));
    ASSERT_EQ(symlink("other.txt", dir.host("link.txt").c_str()), 0);

    // Both a plain file and a link are refused onto the existing target, even across file systems.
    EXPECT_EQ(move(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(move("link.txt", "file.txt"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile(dir.host("file.txt")), "content");
    EXPECT_TRUE(S_ISLNK(lstatOf(dir.host("link.txt")).st_mode));
    EXPECT_EQ(readFile(other.host("file.txt")), "newer");
    // The existing target keeps its 2030 time.
    EXPECT_TRUE(sameTime(mtimeOf(other.host("file.txt")), newerTime));
    EXPECT_EQ(entriesOf(other.path()), std::vector<std::string>{"file.txt"});
}

TEST_F(MoveAcrossFileSystems, ALinkMovesAsTheFileItNames)
{
    ASSERT_EQ(symlink("other.txt", dir.host("link.txt").c_str()), 0);
    // As on one file system, the link's named file arrives as a regular file and the link goes.
    ASSERT_EQ(move("link.txt", "moved.txt"), NO_ERROR);
    EXPECT_FALSE(exists(dir.host("link.txt")));
    EXPECT_EQ(readFile(dir.host("other.txt")), "other");
    EXPECT_TRUE(S_ISREG(lstatOf(other.host("moved.txt")).st_mode));
    EXPECT_EQ(readFile(other.host("moved.txt")), "other");
}

TEST_F(MoveAcrossFileSystems, BetweenDrivesTheCallerCopiesAndDeletes)
{
    // Mapping M onto the tmpfs makes it a different drive, not just a different file system.
    ASSERT_EQ(platformMapDrive('M', other.path().c_str()), NO_ERROR);
    EXPECT_EQ(DosMove(dir.platform("file.txt").c_str(), "M:\\file.txt"), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(readFile(dir.host("file.txt")), "content");
    // Nothing was copied there either.
    EXPECT_TRUE(entriesOf(other.path()).empty());
}

}  // namespace

namespace {

// Where links are entries of their own, a move takes the link itself, also
// onto another file system of the drive, and never the file it names.
TEST(LinksAsEntries, AMoveTakesTheLinkItselfAlsoToAnotherFileSystem)
{
    // The link mode is process-wide; it is switched below and set back to LINKS_FOLLOWED at the
    // end.
    platformResetDrives();
    ScratchMount other("tmpfs");
    if (!other.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    TempDir dir;
    dir.writeFile("named.txt", "named");
    ASSERT_EQ(symlink(dir.host("named.txt").c_str(), dir.host("here").c_str()), 0);
    // A link that names nothing, which as an entry must still move.
    ASSERT_EQ(symlink("nowhere", dir.host("dangling").c_str()), 0);
    ASSERT_EQ(DosSetLinkMode(LINKS_AS_ENTRIES), NO_ERROR);
    for (const char* name : {"here", "dangling"}) {
        SCOPED_TRACE(name);
        // Room for the absolute link text.
        char before[300], after[300];
        ASSERT_EQ(DosQueryLinkText(dir.platform(name).c_str(), before, sizeof before), NO_ERROR);
        EXPECT_EQ(DosMove(dir.platform(name).c_str(), other.platform(name).c_str()), NO_ERROR);
        // symlink_status looks at the link itself, so this shows that the link, not only its
        // target, is gone from dir.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.host(name))));
        ASSERT_EQ(DosQueryLinkText(other.platform(name).c_str(), after, sizeof after), NO_ERROR);
        // Same text: the link moved as a link, not as the file it names.
        EXPECT_STREQ(after, before);
    }
    EXPECT_EQ(readFile(dir.host("named.txt")), "named");
    EXPECT_EQ(entriesOf(other.path()), (std::vector<std::string>{"dangling", "here"}));
    char text[8];
    // A regular file has no link text to give.
    EXPECT_EQ(DosQueryLinkText(dir.platform("named.txt").c_str(), text, sizeof text), ERROR_INVALID_PARAMETER);
    // Back to following links, which the other tests in this document rely on.
    DosSetLinkMode(LINKS_FOLLOWED);
}

}  // namespace
