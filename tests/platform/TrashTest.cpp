/*
 * Tests the Trash behind dos::trashFile, dos::keepInTrash and dos::forgetTrashEntry, and the
 * DosTrash and DosCopy calls built on them. Both trashes are covered: the home one under the data
 * directory and the one at the top of another mounted file system. PrivateHome points HOME and
 * XDG_DATA_HOME at a fresh directory for each test and puts the environment back afterwards; the
 * HomeTrash and TopdirTrash fixtures build on it. Results are read back from disk through the
 * support helpers readFile, entriesOf and infoFields. Cases that need another user (NOBODY through
 * asUser), a mount, or the desktop's gio tool are skipped where that cannot be had.
 */
#include "platform/DosFiles.h"
#include "platform/dos/Trash.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrashInfoFields.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Handed to posix_spawn, so a script inherits HOME and the other variables the test has set.
extern char** environ;

namespace {

// Every test points HOME and XDG_DATA_HOME at a directory of its own, so the
// running user's trash is never touched.
class PrivateHome {
public:
    PrivateHome()
    {
        // TZ is saved although it is not changed here, because some tests set it and must get the
        // old value back.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "TZ"}) {
            const char* value = std::getenv(name);
            // nullopt records that the variable was absent, so the destructor unsets it instead of
            // setting it to an empty value.
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        setenv("HOME", dir.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    }
    ~PrivateHome()
    {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        // After TZ is restored, tzset makes later local-time conversions in this process use the
        // restored zone instead of the one a test set.
        tzset();
    }
    // The home trash as it follows from the XDG_DATA_HOME set above. A test that unsets that
    // variable looks under .local/share instead.
    std::string trash() const { return dir.path() + "/data/Trash"; }

    TempDir dir;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Uses lstat, not stat, so a link is seen as itself whether or not its target exists.
bool isLink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

struct Owner {
    uid_t uid;
    mode_t mode;
};

Owner ownerOf(const std::string& path)
{
    // st is zero-initialised, so a path that cannot be read reports uid 0 and mode 0.
    struct stat st {};
    lstat(path.c_str(), &st);
    // The 07777 mask drops the file-type bits and keeps the permissions together with the setuid,
    // setgid and sticky bits.
    return {st.st_uid, st.st_mode & 07777};
}

class HomeTrash : public testing::Test {
protected:
    // Reads the Linux sysctl. Anything other than exactly "1" and a newline counts as not
    // protected.
    static bool hardLinksProtected() { return readFile("/proc/sys/fs/protected_hardlinks") == "1\n"; }

    // The home's data directory and work/shared belong to user 65534, who
    // can reach them: what he may write there, and what root's is not his.
    void shareWithNobody()
    {
        // Both the home and work are opened to 0755 so that NOBODY can pass through them to data
        // and shared.
        chmod(home.dir.path().c_str(), 0755);
        chmod(work.path().c_str(), 0755);
        home.dir.makeDir("data", 0755);
        // data is handed to NOBODY, so a home trash he makes there is his own.
        chown((home.dir.path() + "/data").c_str(), NOBODY, NOBODY);
        work.makeDir("shared", 0755);
        // shared is NOBODY's, so he may create and rename entries in it, while files root writes
        // into it stay root's.
        chown(work.host("shared").c_str(), NOBODY, NOBODY);
    }

    PrivateHome home;
    TempDir work;
};

TEST_F(HomeTrash, TakesAFileOnItsFileSystemWithItsAbsolutePathAndTheLocalTime)
{
    setenv("TZ", "Asia/Kolkata", 1);  // a zone away from UTC, so local time shows
    tzset();
    work.makeDir("sub");
    work.writeFile("sub/report.txt", "the report");
    time_t before = std::time(nullptr);
    dos::TrashEntry entry;
    // trashFile returns 0 or an errno value, and fills entry with the files/ and info/ paths it
    // used.
    ASSERT_EQ(dos::trashFile(work.host("sub/report.txt"), &entry), 0);
    time_t after = std::time(nullptr);

    EXPECT_FALSE(exists(work.host("sub/report.txt")));
    EXPECT_EQ(entry.filesPath, home.trash() + "/files/report.txt");
    EXPECT_EQ(entry.infoPath, home.trash() + "/info/report.txt.trashinfo");
    EXPECT_EQ(readFile(entry.filesPath), "the report");
    auto fields = infoFields(entry.infoPath);
    // Exactly three fields: the group line, Path and DeletionDate.
    EXPECT_EQ(fields.size(), 3u) << readFile(entry.infoPath);
    EXPECT_EQ(fields["[group]"], "[Trash Info]");
    EXPECT_EQ(fields["Path"], work.path() + "/sub/report.txt");
    struct tm local {};
    // DeletionDate carries no zone. It is parsed as a local time and turned back into a time_t, so
    // it matches only if it was written in local time.
    const char* end = strptime(fields["DeletionDate"].c_str(), "%Y-%m-%dT%H:%M:%S", &local);
    ASSERT_TRUE(end && *end == '\0') << fields["DeletionDate"];
    // -1 lets mktime work out daylight saving time itself.
    local.tm_isdst = -1;
    time_t when = mktime(&local);
    // before and after bracket the call to the second, so a date written in UTC would land about
    // five and a half hours off and fail.
    EXPECT_GE(when, before);
    EXPECT_LE(when, after);
    // The trash was made, private to its user.
    for (const std::string& dir : {home.trash(), home.trash() + "/files", home.trash() + "/info"})
        EXPECT_EQ(ownerOf(dir).mode, 0700u) << dir;
}

TEST_F(HomeTrash, IsUnderDotLocalShareWhenNoDataHomeIsSet)
{
    // An empty or relative XDG_DATA_HOME is expected to count as unset as well.
    for (const char* unset : {"unset", "", "relative/data"}) {
        SCOPED_TRACE(unset);
        if (std::string(unset) == "unset") unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", unset, 1);
        work.writeFile("a", "a");
        dos::TrashEntry entry;
        ASSERT_EQ(dos::trashFile(work.host("a"), &entry), 0);
        // rfind with position 0 is a prefix test. "a" is trashed on every pass into the same
        // trash, so the second and third passes get a number appended.
        EXPECT_EQ(entry.filesPath.rfind(home.dir.path() + "/.local/share/Trash/files/a", 0), 0u) << entry.filesPath;
        EXPECT_EQ(readFile(entry.filesPath), "a");
    }
}

TEST_F(HomeTrash, PathIsEncodedByteForByte)
{
    struct Case {
        std::string name, encoded;
    };
    // Unreserved marks pass unchanged, while reserved signs, blanks, controls, the percent sign,
    // the backslash and every non-ASCII byte become upper-case %XX, one byte at a time, whether or
    // not the bytes form UTF-8.
    const Case cases[] = {
        {"two words.txt", "two%20words.txt"},
        {"100%", "100%25"},
        {"caf\xC3\xA9", "caf%C3%A9"},            // UTF-8
        {"\xE9t\xE9", "%E9t%E9"},                // Latin-1: no UTF-8 at all
        {"new\nline", "new%0Aline"},             // would break the info file's lines
        {"tab\tand\\back", "tab%09and%5Cback"},
        {"marks-_.!~*'()", "marks-_.!~*'()"},
        {"#?;&=+$,[]:@", "%23%3F%3B%26%3D%2B%24%2C%5B%5D%3A%40"},
    };
    // Each name is also its file's content, so the read from files/ under the plain name shows
    // that only Path is encoded, not the name in files/.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        work.writeFile(c.name, c.name);
        dos::TrashEntry entry;
        ASSERT_EQ(dos::trashFile(work.host(c.name), &entry), 0);
        auto fields = infoFields(entry.infoPath);
        EXPECT_EQ(fields["Path"], work.path() + "/" + c.encoded);
        // Decoding gives back the exact host path, byte for byte.
        EXPECT_EQ(decode(fields["Path"]), work.host(c.name));
        EXPECT_EQ(fields.size(), 3u);
        EXPECT_EQ(readFile(home.trash() + "/files/" + c.name), c.name);
    }
}

TEST_F(HomeTrash, ANameTakenInFilesOrInfoGoesToTheNextFreeName)
{
    // Three files of the same name: the first keeps the bare name, and the later ones get .2 and
    // .3 in turn.
    for (const char* content : {"first", "second", "third"}) {
        work.writeFile("a.txt", content);
        ASSERT_EQ(dos::trashFile(work.host("a.txt")), 0);
    }
    EXPECT_EQ(readFile(home.trash() + "/files/a.txt"), "first");
    EXPECT_EQ(readFile(home.trash() + "/files/a.txt.2"), "second");
    EXPECT_EQ(readFile(home.trash() + "/files/a.txt.3"), "third");
    for (const char* name : {"a.txt", "a.txt.2", "a.txt.3"})
        EXPECT_EQ(infoFields(home.trash() + "/info/" + name + ".trashinfo")["Path"], work.host("a.txt"));

    // A file without info in files/, and an info file without its file:
    // both are left as they are and the names are not used.
    home.dir.writeFile("data/Trash/files/b", "stray file");
    // A stray info file without its file blocks the name c just as the stray file blocks b.
    // Neither stray is removed or overwritten.
    home.dir.writeFile("data/Trash/info/c.trashinfo", "stray info");
    work.writeFile("b", "new b");
    work.writeFile("c", "new c");
    ASSERT_EQ(dos::trashFile(work.host("b")), 0);
    ASSERT_EQ(dos::trashFile(work.host("c")), 0);
    EXPECT_EQ(readFile(home.trash() + "/files/b"), "stray file");
    EXPECT_EQ(readFile(home.trash() + "/files/b.2"), "new b");
    EXPECT_EQ(readFile(home.trash() + "/info/c.trashinfo"), "stray info");
    EXPECT_EQ(readFile(home.trash() + "/files/c.2"), "new c");
    EXPECT_FALSE(exists(home.trash() + "/files/c"));
    // info/ gains an entry only for each name actually chosen. b has no info of its own, and
    // c.trashinfo is still the stray one.
    EXPECT_EQ(entriesOf(home.trash() + "/info"),
              (std::vector<std::string>{"a.txt.2.trashinfo", "a.txt.3.trashinfo", "a.txt.trashinfo", "b.2.trashinfo",
                                        "c.2.trashinfo", "c.trashinfo"}));
}

TEST_F(HomeTrash, ProcessesTrashingTheSameNameAtOnceNeverShareAnEntry)
{
    // Each process trashes files named "x" from its own directory, all
    // starting together; every entry must hold the file its info names.
    constexpr int PROCESSES = 6, ROUNDS = 25;
    // A pipe used as a start gate. Each child blocks in read until the parent has closed both
    // ends; read then returns 0, end of file, and all children start together.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < PROCESSES; ++p) {
        std::string dir = "p" + std::to_string(p);
        work.makeDir(dir);
        pid_t child = fork();
        if (child == 0) {
            // The child closes its own copy of the write end; otherwise its read could never reach
            // end of file.
            close(gate[1]);
            char go;
            // Exit codes tell the failures apart: 2 for the gate, 3 for writing the file, 1 for
            // the trash. The parent expects 0.
            if (read(gate[0], &go, 1) != 0) _exit(2);  // wait for the gate to close
            for (int round = 0; round < ROUNDS; ++round) {
                std::string file = work.host(dir + "/x");
                int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                std::string content = dir + " " + std::to_string(round);
                if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
                    _exit(3);
                close(fd);
                if (dos::trashFile(file) != 0) _exit(1);
            }
            // _exit rather than exit, so the child runs none of the static destructors it
            // inherited from the test process.
            _exit(0);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::vector<std::string> files = entriesOf(home.trash() + "/files");
    // 6 × 25 = 150 entries: no entry overwrote another.
    EXPECT_EQ(files.size(), static_cast<size_t>(PROCESSES * ROUNDS));
    std::set<std::string> contents;
    for (const std::string& name : files) {
        std::string content = readFile(home.trash() + "/files/" + name);
        contents.insert(content);
        std::string dir = content.substr(0, content.find(' '));
        // The first word of the content names the child's directory, so each entry's info must
        // point at that directory's x. An info file paired with another process's file fails here.
        EXPECT_EQ(infoFields(home.trash() + "/info/" + name + ".trashinfo")["Path"], work.host(dir + "/x")) << name;
    }
    // Every content is distinct (directory plus round), so equal counts mean no file was stored
    // twice or lost.
    EXPECT_EQ(contents.size(), files.size());
    EXPECT_EQ(entriesOf(home.trash() + "/info").size(), files.size());
}

TEST_F(HomeTrash, ALongNameIsCutForTheTrashButKeptWholeInThePath)
{
    struct Case {
        const char* what;
        std::string name;
    };
    std::string accents;
    while (accents.size() < 254) accents += "\xC3\xA9";  // é, two bytes each
    const Case cases[] = {{"255 bytes", std::string(255, 'n')}, {"UTF-8 of 254 bytes", accents}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int copy = 1; copy <= 2; ++copy) {
            work.writeFile(c.name, "long");
            dos::TrashEntry entry;
            ASSERT_EQ(dos::trashFile(work.host(c.name), &entry), 0);
            std::string inFiles = entry.filesPath.substr(entry.filesPath.rfind('/') + 1);
            // The info file's name is the files/ name plus .trashinfo and must fit in 255 bytes,
            // so the files/ name may hold at most 245.
            EXPECT_LE(inFiles.size() + std::strlen(".trashinfo"), 255u);
            // The second copy carries a two-byte ".2", which is dropped before checking that the
            // rest is a prefix of the full name.
            EXPECT_EQ(c.name.rfind(inFiles.substr(0, inFiles.size() - (copy == 1 ? 0 : 2)), 0), 0u);
            if (c.name[0] != 'n') {
                // Every character is two bytes and so is the ".2", so an odd length would mean a
                // cut inside a character.
                EXPECT_EQ(inFiles.size() % 2, 0u) << "a character was split";
            }
            EXPECT_EQ(decode(infoFields(entry.infoPath)["Path"]), work.host(c.name));
            EXPECT_EQ(readFile(entry.filesPath), "long");
        }
    }
}

TEST_F(HomeTrash, ALinkIsTrashedAsTheLinkAndItsTargetStays)
{
    work.writeFile("target", "target stays");
    ASSERT_EQ(symlink("target", work.host("link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", work.host("dangling").c_str()), 0);
    for (const char* name : {"link", "dangling"}) {
        dos::TrashEntry entry;
        ASSERT_EQ(dos::trashFile(work.host(name), &entry), 0) << name;
        // The entry is the link itself, moved into the trash, not a copy of its target. For the
        // dangling link there is no target at all.
        EXPECT_TRUE(isLink(entry.filesPath)) << name;
        EXPECT_FALSE(exists(work.host(name)));
        EXPECT_EQ(infoFields(entry.infoPath)["Path"], work.host(name));
    }
    EXPECT_EQ(readFile(work.host("target")), "target stays");
    char target[64] = {};
    // readlink does not add a terminator; the buffer is zeroed and read with one byte to spare.
    ASSERT_GT(readlink((home.trash() + "/files/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "target");
}

TEST_F(HomeTrash, ThePathIsWhereTheFileReallyIsBehindALinkedDirectory)
{
    work.makeDir("real");
    work.writeFile("real/f", "f");
    ASSERT_EQ(symlink("real", work.host("alias").c_str()), 0);
    dos::TrashEntry entry;
    ASSERT_EQ(dos::trashFile(work.host("alias/f"), &entry), 0);
    // The linked directory in the middle of the path is resolved to real. The last component is
    // not followed, as the link test above shows.
    EXPECT_EQ(infoFields(entry.infoPath)["Path"], work.host("real/f"));
}

TEST_F(HomeTrash, WhatCannotBeTrashedStaysAndLeavesNoInfo)
{
    work.makeDir("dir");
    work.writeFile("dir/inside", "inside");
    // A directory is refused with or without a trailing slash.
    EXPECT_EQ(dos::trashFile(work.host("dir")), EISDIR);
    EXPECT_EQ(dos::trashFile(work.host("dir/")), EISDIR);
    EXPECT_EQ(dos::trashFile(work.host("missing")), ENOENT);
    work.writeFile("file", "file");
    // A trailing slash after a plain file gives ENOTDIR, and the file stays.
    EXPECT_EQ(dos::trashFile(work.host("file/")), ENOTDIR);
    EXPECT_EQ(readFile(work.host("file")), "file");
    EXPECT_EQ(readFile(work.host("dir/inside")), "inside");
    EXPECT_TRUE(entriesOf(home.trash() + "/info").empty());

    // files/ is no directory: no trash to put the file in.
    work.writeFile("f", "f");
    home.dir.makeDir("data");
    home.dir.makeDir("data/Trash", 0700);
    // files/ is a plain file, so this trash cannot take the file. No info entry may be written
    // before that is found.
    home.dir.writeFile("data/Trash/files", "not a directory");
    EXPECT_NE(dos::trashFile(work.host("f")), 0);
    EXPECT_EQ(readFile(work.host("f")), "f");
    EXPECT_TRUE(entriesOf(home.trash() + "/info").empty());
}

TEST_F(HomeTrash, AUserWhoCannotWriteTheTrashGetsAnErrorAndKeepsTheFile)
{
    // The user's own file in the user's own directory; the home trash is
    // root's (as when HOME names another's home), or files/ is root's.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int expected;
    };
    const Case cases[] = {
        {"the home is not writable", [] {}, EACCES},
        // Not the user's own: refused before anything is written.
        {"files/ is root's",
         [&] {
             home.dir.makeDir("data", 0755);
             home.dir.makeDir("data/Trash", 0700);
             home.dir.makeDir("data/Trash/info", 0700);
             home.dir.makeDir("data/Trash/files", 0755);
             // Trash and info/ are handed to NOBODY but files/ stays root's. The trash is
             // therefore not wholly his, and it is refused with EXDEV before anything is written.
             chown(home.trash().c_str(), NOBODY, NOBODY);
             chown((home.trash() + "/info").c_str(), NOBODY, NOBODY);
         },
         EXDEV},
    };
    // The directories are opened so NOBODY can reach mine. mine and each f are his, so only the
    // trash stands in his way.
    chmod(home.dir.path().c_str(), 0755);
    chmod(work.path().c_str(), 0755);
    work.makeDir("mine", 0755);
    chown(work.host("mine").c_str(), NOBODY, NOBODY);
    // Cases run in order. In the first, the home is still root's at 0755 and has no data
    // directory, so NOBODY cannot create one there and gets EACCES. The second case's prepare then
    // lays out the trash itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        work.writeFile("mine/f", "mine");
        chown(work.host("mine/f").c_str(), NOBODY, NOBODY);
        // asUser returns NOT_THAT_USER when it cannot switch to the given user; otherwise it
        // returns the lambda's result.
        const APIRET rc = asUser(NOBODY, NOBODY, {}, [&] { return dos::trashFile(work.host("mine/f")); });
        if (rc == NOT_THAT_USER) GTEST_SKIP() << "cannot become user 65534";
        EXPECT_EQ(rc, c.expected);
        EXPECT_EQ(readFile(work.host("mine/f")), "mine");
        EXPECT_TRUE(entriesOf(home.trash() + "/info").empty());
        EXPECT_TRUE(entriesOf(home.trash() + "/files").empty());
    }
}

// The home Trash, files/ and info/ are used only when they are the user's
// own and no one else may write to them: root with another user's HOME
// would otherwise put a file only root may read where that user takes it.
TEST_F(HomeTrash, IsUsedOnlyWhenItIsTheUsersOwnAndClosedToOthers)
{
    struct Case {
        const char* what;
        const char* part;  // below the Trash
        bool another;      // owned by user 65534
        mode_t mode;
        int expected;
    };
    // Read access for others is allowed. Any other owner, or a write bit for group or others, on
    // the Trash, files/ or info/ gives EXDEV.
    const Case cases[] = {
        {"all the user's own", "", false, 0700, 0},
        {"others may read it", "", false, 0755, 0},
        {"the Trash another user's", "", true, 0700, EXDEV},
        {"files/ another user's", "/files", true, 0700, EXDEV},
        {"info/ another user's", "/info", true, 0700, EXDEV},
        {"the Trash writable by its group", "", false, 0770, EXDEV},
        {"files/ writable by all", "/files", false, 0777, EXDEV},
        {"info/ writable by others", "/info", false, 0703, EXDEV},
    };
    home.dir.makeDir("data", 0700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        // Each case starts from a fresh Trash, files/ and info/ at 0700. Only the part the case
        // names is then changed.
        std::filesystem::remove_all(home.trash(), ignored);
        for (const char* dir : {"", "/files", "/info"}) home.dir.makeDir("data/Trash" + std::string(dir), 0700);
        const std::string part = home.trash() + c.part;
        ASSERT_EQ(chmod(part.c_str(), c.mode), 0);
        // Giving a directory away needs privilege; the test skips where chown fails.
        if (c.another && chown(part.c_str(), NOBODY, NOBODY) != 0) GTEST_SKIP() << "cannot give a directory away";
        // 0600 makes the file readable by its owner only. Such a file must not land in a trash
        // that another user controls.
        work.writeFile("secret", "root's only", 0600);

        dos::TrashEntry entry;
        EXPECT_EQ(dos::trashFile(work.host("secret"), &entry), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(readFile(home.trash() + "/files/secret"), "root's only");
            continue;
        }
        EXPECT_EQ(readFile(work.host("secret")), "root's only");
        EXPECT_TRUE(entriesOf(home.trash() + "/files").empty());
        EXPECT_TRUE(entriesOf(home.trash() + "/info").empty());
        // The unfit directory is left as it was found; its mode is not repaired.
        EXPECT_EQ(ownerOf(part).mode, c.mode) << "left as it was";
    }
}

const std::string TRASH_FAILED = " (the Trash failed)";

// The code of a call, the words the platform gives for it and whether it
// tells that the Trash failed rather than the file, as one text.
std::string codeAndWords(APIRET rc)
{
    char words[600];
    DosQueryErrorText(rc, words, sizeof words);
    BOOL trash = FALSE;
    // DosQueryTrashFailure tells whether rc came from the Trash rather than the file. Only then is
    // the suffix added.
    DosQueryTrashFailure(rc, &trash);
    return std::to_string(rc) + " " + words + (trash ? TRASH_FAILED : "");
}

// Where no Trash can be made or opened, the words name the Trash and why,
// and the platform tells that the Trash failed, not the file (the program
// then says how to delete for good: FailureWordsTest); a failure of the
// file itself keeps its own words.
TEST_F(HomeTrash, WhereNoTrashCanBeUsedTheWordsNameItAndWhy)
{
    TempDir top;
    // The tmpfs is optional. Only the case that needs it is passed over when mounting fails.
    const bool mounted = mount("tmpfs", top.path().c_str(), "tmpfs", 0, "size=4m,mode=0755") == 0;
    struct Case {
        const char* what;
        bool asOther;
        std::function<void()> prepare;
        std::function<APIRET()> act;
        std::string expected;
        std::string untouched;  // the file that stays as it was
    };
    const auto trashOf = [&] { return DosTrash(work.platform("shared/f").c_str()); };
    const Case cases[] = {
        {"a file where the home Trash should be", false, [&] { home.dir.writeFile("data/Trash", "a file"); }, trashOf,
         std::to_string(ERROR_NO_TRASH) + " The Trash " + platformPathOf(home.trash()) +
             " cannot be used: Not a directory." + TRASH_FAILED,
         "shared/f"},
        {"the same for a copy that keeps what it replaces", false,
         [&] {
             home.dir.writeFile("data/Trash", "a file");
             work.writeFile("shared/new", "new");
         },
         [&] {
             return DosCopy(work.platform("shared/new").c_str(), work.platform("shared/f").c_str(),
                            DCPY_EXISTING | DCPY_KEEPREPLACED);
         },
         std::to_string(ERROR_NO_TRASH) + " The Trash " + platformPathOf(home.trash()) +
             " cannot be used: Not a directory." + TRASH_FAILED,
         "shared/f"},
        {"another user's home Trash", false,
         [&] {
             home.dir.makeDir("data/Trash", 0700);
             chown(home.trash().c_str(), NOBODY, NOBODY);
         },
         trashOf,
         std::to_string(ERROR_NO_TRASH) + " The Trash " + platformPathOf(home.trash()) +
             " cannot be used: it belongs to another user." + TRASH_FAILED,
         "shared/f"},
        {"a mount top the user cannot write", true,
         [&] {
             // The tmpfs top stays root's at 0755. NOBODY can own mine, but he cannot create
             // .Trash-65534 at the top, so the Trash fails with Permission denied.
             top.makeDir("mine", 0755);
             top.writeFile("mine/f", "on the other file system");
             chown(top.host("mine").c_str(), NOBODY, NOBODY);
             chown(top.host("mine/f").c_str(), NOBODY, NOBODY);
         },
         [&] { return DosTrash(top.platform("mine/f").c_str()); },
         std::to_string(ERROR_ACCESS_DENIED) + " The Trash " + top.platform(".Trash-65534") +
             " cannot be used: Permission denied." + TRASH_FAILED,
         ""},
        {"the file's own directory the user cannot write", true,
         [&] { work.writeFile("roots", "root's", 0644); },
         [&] { return DosTrash(work.platform("roots").c_str()); },
         std::to_string(ERROR_ACCESS_DENIED) + " Permission denied",
         "roots"},
    };
    // roots lies directly in work, which stays root's. NOBODY cannot move it anywhere, so the
    // failure is the file's own and carries no Trash suffix.
    shareWithNobody();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases with no untouched file are the ones that work on the tmpfs.
        if (c.untouched.empty() && !mounted) continue;  // needs the tmpfs
        std::error_code ignored;
        // Every case removes the home Trash and gives shared/f back to NOBODY, so nothing one case
        // prepares carries over into the next.
        std::filesystem::remove_all(home.dir.host("data/Trash"), ignored);
        work.writeFile("shared/f", "stays");
        chown(work.host("shared/f").c_str(), NOBODY, NOBODY);
        c.prepare();
        const auto tell = [&] {
            DosResetErrorText();
            return codeAndWords(c.act());
        };
        // asOther cases run tell as NOBODY; the rest go through textFromChild. A text that begins
        // with "SKIP " carries the reason it could not run.
        const std::string told = c.asOther ? textAsNobody(tell) : textFromChild(tell);
        if (told.starts_with("SKIP ")) GTEST_SKIP() << told.substr(5);
        EXPECT_EQ(told, c.expected);
        if (!c.untouched.empty()) {
            EXPECT_EQ(readFile(work.host(c.untouched)), c.untouched == "roots" ? "root's" : "stays");
        } else {
            EXPECT_EQ(readFile(top.host("mine/f")), "on the other file system");
        }
    }
    // MNT_DETACH unmounts lazily, even if something still has the mount in use.
    if (mounted) umount2(top.path().c_str(), MNT_DETACH);
}

// Many files of one name: the numbers that tell them apart go on from the
// highest that info/ holds, each taken once; a number taken in files/ by a
// file without its info is passed over.
TEST_F(HomeTrash, NamesakesTakeTheNumbersAfterThoseTheTrashHolds)
{
    home.dir.makeDir("data", 0700);
    for (const char* dir : {"data/Trash", "data/Trash/files", "data/Trash/info"}) home.dir.makeDir(dir, 0700);
    // info/ holds a.txt, a.txt.2 and a.txt.7 (3 to 6 are free); files/ a
    // stray a.txt.9 without info.
    for (const std::string taken : {"a.txt", "a.txt.2", "a.txt.7"}) {
        home.dir.writeFile("data/Trash/info/" + taken + ".trashinfo", "[Trash Info]\nPath=/elsewhere/a.txt\n");
        home.dir.writeFile("data/Trash/files/" + taken, "earlier " + taken);
    }
    home.dir.writeFile("data/Trash/files/a.txt.9", "stray");

    constexpr int NAMESAKES = 40;
    std::vector<std::string> taken, expected;
    for (int i = 0; i < NAMESAKES; ++i) {
        const std::string dir = "d" + std::to_string(i);
        work.makeDir(dir);
        work.writeFile(dir + "/a.txt", "file " + std::to_string(i));
        dos::TrashEntry entry;
        ASSERT_EQ(dos::trashFile(work.host(dir + "/a.txt"), &entry), 0) << i;
        taken.push_back(entry.filesPath.substr(entry.filesPath.rfind('/') + 1));
        EXPECT_EQ(readFile(entry.filesPath), "file " + std::to_string(i));
        EXPECT_EQ(infoFields(entry.infoPath)["Path"], work.host(dir + "/a.txt"));
        // The first takes 8, one above the highest number info/ holds (7). The next would be 9,
        // but the stray holds that in files/, so the second takes 10; from then on file i takes i
        // + 9.
        expected.push_back("a.txt." + std::to_string(i == 0 ? 8 : i + 9));
    }
    EXPECT_EQ(taken, expected);
    for (const std::string earlier : {"a.txt", "a.txt.2", "a.txt.7"})
        EXPECT_EQ(readFile(home.trash() + "/files/" + earlier), "earlier " + earlier);
    EXPECT_EQ(readFile(home.trash() + "/files/a.txt.9"), "stray");
    EXPECT_FALSE(exists(home.trash() + "/info/a.txt.9.trashinfo"));
    // files/ holds the three earlier files, the stray and the 40 new ones; info/ holds the three
    // earlier entries and the 40 new ones.
    EXPECT_EQ(entriesOf(home.trash() + "/files").size(), 4u + NAMESAKES);
    EXPECT_EQ(entriesOf(home.trash() + "/info").size(), 3u + NAMESAKES);
}

TEST_F(HomeTrash, KeptInTheTrashTheOldFileSurvivesItsReplacement)
{
    work.writeFile("f", "old");
    dos::TrashEntry entry;
    // keepInTrash leaves the file under its name and gives the trash a second name for it. A later
    // rename over the name therefore leaves the trash holding the old content.
    ASSERT_EQ(dos::keepInTrash(work.host("f"), entry), 0);
    // At every moment the name holds a file: the old one, then the new.
    EXPECT_EQ(readFile(work.host("f")), "old");
    work.writeFile("f.new", "new");
    ASSERT_EQ(rename(work.host("f.new").c_str(), work.host("f").c_str()), 0);
    EXPECT_EQ(readFile(work.host("f")), "new");
    EXPECT_EQ(readFile(entry.filesPath), "old");
    EXPECT_EQ(infoFields(entry.infoPath)["Path"], work.host("f"));

    // The caller's rename failed: the entry goes, the file stays.
    dos::TrashEntry undone;
    ASSERT_EQ(dos::keepInTrash(work.host("f"), undone), 0);
    // A second keep of the same name takes a different entry, by the naming rule.
    EXPECT_NE(undone.filesPath, entry.filesPath);
    // forgetTrashEntry removes both halves of the entry and leaves the file at its name untouched,
    // for a caller whose own rename failed.
    dos::forgetTrashEntry(undone);
    EXPECT_FALSE(exists(undone.filesPath));
    EXPECT_FALSE(exists(undone.infoPath));
    EXPECT_EQ(readFile(work.host("f")), "new");
    // Only the first entry stays; the forgotten one left nothing behind.
    EXPECT_EQ(entriesOf(home.trash() + "/files"), std::vector<std::string>{"f"});
    EXPECT_EQ(entriesOf(home.trash() + "/info"), std::vector<std::string>{"f.trashinfo"});
}

TEST_F(HomeTrash, WhereNoHardLinkMayBeMadeNothingIsKeptAndNothingLeft)
{
    // With protected hard links a user may not link another's file that he
    // cannot write: the caller learns it and must not replace the file.
    if (!hardLinksProtected()) GTEST_SKIP() << "hard links are not protected here";
    shareWithNobody();
    // root's 0644 file in NOBODY's directory: NOBODY may rename it, but under protected hard links
    // he may not link it.
    work.writeFile("shared/roots", "root's", 0644);
    const APIRET rc = asUser(NOBODY, NOBODY, {}, [&] {
        dos::TrashEntry entry;
        return dos::keepInTrash(work.host("shared/roots"), entry);
    });
    if (rc == NOT_THAT_USER) GTEST_SKIP() << "cannot become user 65534";
    // The link's EPERM comes back as it is, and neither files/ nor info/ keeps anything.
    EXPECT_EQ(rc, EPERM);
    EXPECT_EQ(readFile(work.host("shared/roots")), "root's");
    EXPECT_TRUE(entriesOf(home.trash() + "/info").empty());
    EXPECT_TRUE(entriesOf(home.trash() + "/files").empty());
}

// DosTrash takes what DosDelete would take, and refuses what it would
// refuse (read-only files and directories, even for root), with the same
// codes: side by side on two like directories.
TEST_F(HomeTrash, DosTrashFollowsTheRulesOfDosDelete)
{
    TempDir deleted;
    // Both directories get the same layout: DosDelete works on one and DosTrash on the other.
    for (const TempDir* dir : {&work, &deleted}) {
        dir->writeFile("plain", "plain");
        dir->writeFile("read-only", "kept", 0444);
        dir->makeDir("dir");
        // The link targets are relative, so each link names the file in its own directory.
        symlink("read-only", dir->host("link to read-only").c_str());
        symlink("dir", dir->host("link to dir").c_str());
        symlink("nowhere", dir->host("dangling").c_str());
    }
    struct Case {
        const char* name;
        APIRET expected;
    };
    const Case cases[] = {
        {"plain", NO_ERROR},
        {"read-only", ERROR_ACCESS_DENIED},
        {"dir", ERROR_ACCESS_DENIED},
        {"link to read-only", ERROR_ACCESS_DENIED},
        {"link to dir", ERROR_ACCESS_DENIED},
        {"dangling", NO_ERROR},  // the link itself goes
        {"missing", ERROR_FILE_NOT_FOUND},
    };
    std::vector<std::string> trashed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DosDelete(deleted.platform(c.name).c_str()), c.expected);
        EXPECT_EQ(DosTrash(work.platform(c.name).c_str()), c.expected);
        struct stat st;
        // The name is gone from both directories or from neither.
        EXPECT_EQ(lstat(work.host(c.name).c_str(), &st) == 0, lstat(deleted.host(c.name).c_str(), &st) == 0);
        if (c.expected == NO_ERROR) trashed.push_back(c.name);
    }
    EXPECT_EQ(entriesOf(work.path()), entriesOf(deleted.path()));
    std::sort(trashed.begin(), trashed.end());
    EXPECT_EQ(entriesOf(home.trash() + "/files"), trashed);
    EXPECT_EQ(readFile(home.trash() + "/files/plain"), "plain");
    EXPECT_TRUE(isLink(home.trash() + "/files/dangling"));
    // read-only survives: it was refused directly, and the link to it was refused too.
    EXPECT_EQ(readFile(work.host("read-only")), "kept");
}

// DosCopy keeps the file it replaces only when asked, and keeps it as it
// was: a link as the link. What it does not replace is not kept.
TEST_F(HomeTrash, ACopyKeepsTheFileItReplacesWhenAsked)
{
    struct Case {
        const char* what;
        std::function<void()> lay;
        ULONG option;
        APIRET expected;
        const char* kept;  // what the Trash holds under "t": the old content, "link", or nothing
    };
    // DCPY_KEEPREPLACED is always given together with DCPY_EXISTING. Only replacing an existing
    // target leaves anything to keep.
    const ULONG keep = DCPY_EXISTING | DCPY_KEEPREPLACED;
    const Case cases[] = {
        {"replaces a file", [&] { work.writeFile("t", "old"); }, keep, NO_ERROR, "old"},
        {"replaces a file, not asked to keep it", [&] { work.writeFile("t", "old"); }, DCPY_EXISTING, NO_ERROR,
         nullptr},
        {"replaces a link", [&] { symlink("named", work.host("t").c_str()); }, keep, NO_ERROR, "link"},
        {"makes a new file", [] {}, keep, NO_ERROR, nullptr},
        {"onto a read-only file", [&] { work.writeFile("t", "old", 0444); }, keep, ERROR_ACCESS_DENIED, nullptr},
        {"onto itself", [&] { link(work.host("s").c_str(), work.host("t").c_str()); }, keep, NO_ERROR, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        std::filesystem::remove_all(home.trash(), ignored);
        // remove, not remove_all: t is a file or a link, and a link is removed as itself, not its
        // target.
        std::filesystem::remove(work.host("t"), ignored);
        work.writeFile("s", "new");
        work.writeFile("named", "the file a link names");
        // In the onto-itself case t is a hard link to s, so there is nothing to replace and
        // nothing to keep.
        c.lay();
        EXPECT_EQ(DosCopy(work.platform("s").c_str(), work.platform("t").c_str(), c.option), c.expected);
        if (c.expected == NO_ERROR) {
            EXPECT_EQ(readFile(work.host("t")), "new");
        }
        EXPECT_EQ(readFile(work.host("named")), "the file a link names");
        EXPECT_EQ(entriesOf(work.path()), (std::vector<std::string>{"named", "s", "t"})) << "nothing left beside them";
        if (!c.kept) {
            EXPECT_TRUE(entriesOf(home.trash() + "/files").empty());
            EXPECT_TRUE(entriesOf(home.trash() + "/info").empty());
            continue;
        }
        const std::string kept = home.trash() + "/files/t";
        if (std::string(c.kept) == "link") {
            EXPECT_TRUE(isLink(kept));
        } else {
            EXPECT_EQ(readFile(kept), c.kept);
        }
        // The kept entry's Path names the copy's target.
        EXPECT_EQ(infoFields(home.trash() + "/info/t.trashinfo")["Path"], work.host("t"));
    }
}

// A user who may not link the file he replaces (another's, under protected
// hard links) cannot keep it: the copy fails as one without a Trash, and
// the file stays.
TEST_F(HomeTrash, ACopyOverAFileThatCannotBeLinkedLeavesItWhole)
{
    if (!hardLinksProtected()) GTEST_SKIP() << "hard links are not protected here";
    shareWithNobody();
    work.writeFile("shared/new", "new");
    chown(work.host("shared/new").c_str(), NOBODY, NOBODY);
    work.writeFile("shared/roots", "root's", 0644);  // not read-only, yet not the user's to link
    const std::string from = work.platform("shared/new"), to = work.platform("shared/roots");
    const APIRET rc = asUser(NOBODY, NOBODY, {}, [&] {
        APIRET copied = DosCopy(from.c_str(), to.c_str(), DCPY_EXISTING | DCPY_KEEPREPLACED);
        // The outcome is folded into 0, 1 or 2, so the message below can tell the outcomes apart;
        // asUser passes the value back.
        return copied == ERROR_NO_TRASH ? 0 : copied == NO_ERROR ? 1 : 2;
    });
    if (rc == NOT_THAT_USER) GTEST_SKIP() << "cannot become user 65534";
    EXPECT_EQ(rc, 0) << "1: replaced, 2: another failure";
    EXPECT_EQ(readFile(work.host("shared/roots")), "root's");
    EXPECT_EQ(entriesOf(work.host("shared")), (std::vector<std::string>{"new", "roots"}));
    EXPECT_TRUE(entriesOf(home.trash() + "/info").empty());
    EXPECT_TRUE(entriesOf(home.trash() + "/files").empty());
}

// A second file system: a small tmpfs mounted in the test's directory is
// the top directory of its own trash.
class TopdirTrash : public testing::Test {
protected:
    void SetUp() override
    {
        // Mounting needs privilege, so the test skips where it fails. mode=0755 leaves the top
        // root's and closed to others' writes.
        if (mount("tmpfs", top.path().c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0)
            GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
        mounted = true;
        top.makeDir("sub");
        top.writeFile("sub/f", "on the other file system");
    }
    void TearDown() override
    {
        if (mounted) umount2(top.path().c_str(), MNT_DETACH);
    }
    void expectUntouched()
    {
        EXPECT_EQ(readFile(top.host("sub/f")), "on the other file system");
        // A file on the tmpfs must never send anything to the home trash.
        EXPECT_FALSE(exists(home.trash())) << "a file was taken across file systems";
    }

    PrivateHome home;
    TempDir top;
    bool mounted = false;
};

TEST_F(TopdirTrash, IsTheAdministratorsStickyTrashOrElseOneOfTheUsersOwn)
{
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> prepare;
        const char* trash;
    };
    const Case cases[] = {
        {"nothing there", [](const TempDir&) {}, ".Trash-0"},
        {"sticky .Trash",
         [](const TempDir& top) {
             top.makeDir(".Trash");
             chmod(top.host(".Trash").c_str(), 01777);
         },
         ".Trash/0"},
        {"sticky .Trash with our own directory in it",
         [](const TempDir& top) {
             top.makeDir(".Trash");
             chmod(top.host(".Trash").c_str(), 01777);
             top.makeDir(".Trash/0", 0700);
         },
         ".Trash/0"},
        {".Trash without the sticky bit",
         [](const TempDir& top) {
             top.makeDir(".Trash");
             chmod(top.host(".Trash").c_str(), 0777);
         },
         ".Trash-0"},
        {".Trash a link to a sticky directory",
         [](const TempDir& top) {
             top.makeDir("elsewhere");
             chmod(top.host("elsewhere").c_str(), 01777);
             symlink("elsewhere", top.host(".Trash").c_str());
         },
         ".Trash-0"},
        {".Trash a file", [](const TempDir& top) { top.writeFile(".Trash", ""); }, ".Trash-0"},
        {"our directory in .Trash another's",
         [](const TempDir& top) {
             top.makeDir(".Trash");
             chmod(top.host(".Trash").c_str(), 01777);
             top.makeDir(".Trash/0", 0700);
             chown(top.host(".Trash/0").c_str(), NOBODY, NOBODY);
         },
         ".Trash-0"},
        {".Trash-0 already there", [](const TempDir& top) { top.makeDir(".Trash-0", 0700); }, ".Trash-0"},
    };
    // Cases run as root (uid 0, as the owner check shows). .Trash/0 is used only inside a real
    // sticky .Trash, not through a link, and only when any existing 0 in it is root's own.
    // Otherwise .Trash-0 is made or reused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(top);
        dos::TrashEntry entry;
        ASSERT_EQ(dos::trashFile(top.host("sub/f"), &entry), 0);
        const std::string trash = top.host(c.trash);
        EXPECT_EQ(entry.filesPath, trash + "/files/f");
        EXPECT_EQ(readFile(trash + "/files/f"), "on the other file system");
        EXPECT_EQ(infoFields(trash + "/info/f.trashinfo")["Path"], "sub/f") << "relative to the top directory";
        // Whichever directory is chosen, it is root's at 0700.
        EXPECT_EQ(ownerOf(trash).uid, 0u);
        EXPECT_EQ(ownerOf(trash).mode, 0700u);
        // Nothing may be created inside the directory that the .Trash link names.
        EXPECT_FALSE(exists(top.host("elsewhere/0")));
        EXPECT_FALSE(exists(home.trash()));

        // Clean up for the next case; a file at the top itself is stored by its bare name.
        top.writeFile("top-file", "t");
        ASSERT_EQ(dos::trashFile(top.host("top-file"), &entry), 0);
        // Path is relative to the top, so a file at the top itself is stored by its bare name.
        EXPECT_EQ(infoFields(entry.infoPath)["Path"], "top-file");
        std::error_code ignored;
        for (const char* name : {".Trash", ".Trash-0", "elsewhere"})
            std::filesystem::remove_all(top.host(name), ignored);
        top.writeFile("sub/f", "on the other file system");
    }
}

TEST_F(TopdirTrash, AnUnfitTrashIsAnErrorAndTheFileStays)
{
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> prepare;
        int expected;
    };
    const Case cases[] = {
        {".Trash-0 a link to a directory",
         [](const TempDir& top) {
             top.makeDir("elsewhere", 0700);
             symlink("elsewhere", top.host(".Trash-0").c_str());
         },
         EXDEV},
        {".Trash-0 another user's",
         [](const TempDir& top) {
             top.makeDir(".Trash-0", 0700);
             chown(top.host(".Trash-0").c_str(), NOBODY, NOBODY);
         },
         EXDEV},
        {".Trash-0 a file", [](const TempDir& top) { top.writeFile(".Trash-0", ""); }, EXDEV},
        {"files/ a file",
         [](const TempDir& top) {
             top.makeDir(".Trash-0", 0700);
             top.writeFile(".Trash-0/files", "");
         },
         EXDEV},
        {"info/ a link",
         [](const TempDir& top) {
             top.makeDir(".Trash-0", 0700);
             top.makeDir("elsewhere", 0700);
             symlink("../elsewhere", top.host(".Trash-0/info").c_str());
         },
         EXDEV},
    };
    // Where the choice above passed over an unfit .Trash, a .Trash-0 that exists but is unfit is
    // an error. It is not replaced or repaired.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(top);
        EXPECT_EQ(dos::trashFile(top.host("sub/f")), c.expected);
        expectUntouched();
        // Nothing may be written through a link into elsewhere.
        EXPECT_TRUE(entriesOf(top.host("elsewhere")).empty());
        EXPECT_TRUE(entriesOf(top.host(".Trash-0/info")).empty());
        std::error_code ignored;
        for (const char* name : {".Trash-0", "elsewhere"}) std::filesystem::remove_all(top.host(name), ignored);
    }
}

TEST_F(TopdirTrash, AReadOnlyFileSystemOrTopIsAnErrorAndTheFileStays)
{
    // A user who may not write the top directory cannot make a trash there.
    chown(top.host("sub").c_str(), NOBODY, NOBODY);
    chown(top.host("sub/f").c_str(), NOBODY, NOBODY);
    // NOBODY owns sub and f, but the top is root's at 0755, so no .Trash-65534 can be made there:
    // EACCES.
    const APIRET rc = asUser(NOBODY, NOBODY, {}, [&] { return dos::trashFile(top.host("sub/f")); });
    if (rc == NOT_THAT_USER) GTEST_SKIP() << "cannot become user 65534";
    EXPECT_EQ(rc, EACCES);
    EXPECT_FALSE(exists(top.host(".Trash-65534")));
    expectUntouched();

    // Remounted read-only, even root gets EROFS.
    ASSERT_EQ(mount(nullptr, top.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_EQ(dos::trashFile(top.host("sub/f")), EROFS);
    expectUntouched();
}

// Where the file's own file system has no Trash to take it, DosTrash says
// so with a code of its own, never the "other device" that callers answer
// by copying; a full or read-only file system keeps its usual codes.
TEST_F(TopdirTrash, DosTrashNamesWhyTheTrashCouldNotTakeTheFile)
{
    struct Case {
        const char* what;
        std::function<bool()> prepare;
        APIRET expected;
    };
    const Case cases[] = {
        {"no Trash may be used", [&] { top.writeFile(".Trash-0", ""); return true; }, ERROR_NO_TRASH},
        {"no inode left for the info file",
         [&] {
             // With 16 inodes the trash directories and fill are made, then files until creation
             // fails. prepare succeeds only if that failure is ENOSPC, which leaves no inode for
             // an info file.
             if (mount(nullptr, top.path().c_str(), nullptr, MS_REMOUNT, "nr_inodes=16") != 0) return false;
             for (const char* dir : {".Trash-0", ".Trash-0/files", ".Trash-0/info", "fill"}) top.makeDir(dir, 0700);
             for (int i = 0;; ++i) {
                 int fd = open(top.host("fill/" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                 if (fd < 0) return errno == ENOSPC;
                 close(fd);
             }
         },
         ERROR_DISK_FULL},
        {"a read-only file system",
         [&] { return mount(nullptr, top.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; },
         ERROR_WRITE_PROTECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case first remounts writable with room for inodes, so fill and .Trash-0 can be
        // removed. The same remount also undoes a read-only one.
        ASSERT_EQ(mount(nullptr, top.path().c_str(), nullptr, MS_REMOUNT, "nr_inodes=1024"), 0);
        std::error_code ignored;
        for (const char* name : {".Trash-0", "fill"}) std::filesystem::remove_all(top.host(name), ignored);
        if (!c.prepare()) GTEST_SKIP() << "cannot prepare the file system: " << std::strerror(errno);
        // A trash that cannot be used gives ERROR_NO_TRASH, not a cross-device code.
        EXPECT_EQ(DosTrash(top.platform("sub/f").c_str()), c.expected);
        expectUntouched();
        EXPECT_TRUE(entriesOf(top.host(".Trash-0/files")).empty());
        EXPECT_TRUE(entriesOf(top.host(".Trash-0/info")).empty());
    }
}

TEST_F(TopdirTrash, ABindMountIsAMountOfItsOwn)
{
    // A directory of the home's file system bound elsewhere: a rename cannot
    // leave it, so its trash is at its own top.
    TempDir bound;
    home.dir.makeDir("data");
    bound.makeDir("b");
    bound.makeDir("seen");
    bound.writeFile("b/f", "bound");
    if (mount(bound.host("b").c_str(), bound.host("seen").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind a directory here: " << std::strerror(errno);
    dos::TrashEntry entry;
    // The result is taken and the bind mount removed before any assertion, so an early return
    // leaves no mount behind.
    int rc = dos::trashFile(bound.host("seen/f"), &entry);
    umount2(bound.host("seen").c_str(), MNT_DETACH);
    struct statx sx;
    // Where statx reports no mount ids, the bind mount cannot be told from its source's file
    // system, so the rename is refused.
    if (statx(AT_FDCWD, "/", 0, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID)) {
        // Without mount ids the rename is refused and the file stays.
        EXPECT_EQ(rc, EXDEV);
        EXPECT_EQ(readFile(bound.host("b/f")), "bound");
        return;
    }
    ASSERT_EQ(rc, 0);
    // The entry is named by its path through the bound directory. Since seen is already unmounted,
    // the content is read through b, the same directory.
    EXPECT_EQ(entry.filesPath, bound.host("seen/.Trash-0/files/f"));
    EXPECT_EQ(readFile(bound.host("b/.Trash-0/files/f")), "bound");
    // Path is relative to the bind mount's top, so it is just f.
    EXPECT_EQ(infoFields(bound.host("b/.Trash-0/info/f.trashinfo"))["Path"], "f");
}

// Runs a shell script; its exit status, or -1.
int runScript(const std::string& script)
{
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    pid_t pid;
    // The shell is spawned by absolute path. The result is -1 if spawning or waitpid fails, or if
    // the shell did not exit normally, for example when a signal killed it.
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool haveDesktopTools()
{
    return access("/usr/bin/gio", X_OK) == 0 && access("/usr/bin/dbus-run-session", X_OK) == 0;
}

// Runs `commands` with the desktop's tools on a session bus of their own,
// everything they keep inside the private home; what they print goes to
// $HOME/out, their complaints to $HOME/errors. Their exit status.
int runDesktopTools(const PrivateHome& home, const std::string& commands)
{
    home.dir.makeDir("runtime", 0700);
    // DBUS_SESSION_BUS_ADDRESS is unset so the tools talk to the bus dbus-run-session starts, not
    // the caller's, and timeout bounds a hang at 60 seconds. commands are wrapped in single
    // quotes, so they must not contain one.
    return runScript("export XDG_RUNTIME_DIR=\"$HOME/runtime\" XDG_CONFIG_HOME=\"$HOME/config\" "
                     "XDG_CACHE_HOME=\"$HOME/cache\"\n"
                     "unset DBUS_SESSION_BUS_ADDRESS\n"
                     "exec timeout 60 dbus-run-session -- sh -c '" +
                     commands + "' > \"$HOME/out\" 2> \"$HOME/errors\"\n");
}

// The listing of the desktop's tool: URI, tab, original path; one a line.
std::map<std::string, std::string> listedByPath(const std::string& list)
{
    std::map<std::string, std::string> uris;
    for (size_t start = 0, end; start < list.size(); start = end + 1) {
        end = list.find('\n', start);
        std::string line = list.substr(start, end - start);
        // Lines without a tab are skipped. A later line with the same path replaces the URI an
        // earlier one gave.
        size_t tab = line.find('\t');
        if (tab != std::string::npos) uris[line.substr(tab + 1)] = line.substr(0, tab);
    }
    return uris;
}

// What the desktop's own tool makes of our trash: it lists each file with
// its original path and brings it back.
TEST_F(HomeTrash, TheDesktopListsAndRestoresWhatWasTrashed)
{
    if (!haveDesktopTools()) GTEST_SKIP() << "gio or dbus-run-session is not installed";
    // Names of ASCII only: the tool shows other bytes escaped, as it sees fit.
    for (const std::string name : {"plain.txt", "with blank", "100%"}) {
        work.writeFile(name, "content of " + name);
        ASSERT_EQ(dos::trashFile(work.host(name)), 0);
    }
    // The URIs carry the names percent-encoded: a blank as %20 and the percent sign as %25.
    ASSERT_EQ(runDesktopTools(home, "gio trash --list && gio trash --restore trash:///with%20blank && "
                                    "gio trash --restore trash:///100%25"),
              0)
        << readFile(home.dir.host("errors"));
    const std::map<std::string, std::string> expected = {{work.host("plain.txt"), "trash:///plain.txt"},
                                                         {work.host("with blank"), "trash:///with%20blank"},
                                                         {work.host("100%"), "trash:///100%25"}};
    // Trashes on other mounted disks may be listed too.
    std::map<std::string, std::string> listed = listedByPath(readFile(home.dir.host("out")));
    for (const auto& [path, uri] : expected) EXPECT_EQ(listed[path], uri) << path;
    EXPECT_EQ(readFile(work.host("with blank")), "content of with blank");
    EXPECT_EQ(readFile(work.host("100%")), "content of 100%");
    // Only the file that was not restored is left in the trash.
    EXPECT_EQ(entriesOf(home.trash() + "/files"), std::vector<std::string>{"plain.txt"});
    EXPECT_EQ(entriesOf(home.trash() + "/info"), std::vector<std::string>{"plain.txt.trashinfo"});
}

// The same for a trash at the top of another disk's file system (the tool
// leaves memory file systems out, so this one is an image on a loop device).
TEST_F(HomeTrash, TheDesktopListsAndRestoresFromTheTopOfAnotherDisk)
{
    if (!haveDesktopTools()) GTEST_SKIP() << "gio or dbus-run-session is not installed";
    TempDir top, image;
    const std::string disk = image.host("disk.img");
    if (runScript("truncate -s 16M '" + disk + "' && mkfs.ext4 -q -F '" + disk + "' && mount -o loop '" + disk +
                  "' '" + top.path() + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "no ext4 image can be mounted here";
    top.makeDir("sub");
    top.writeFile("sub/f x", "on another disk");
    dos::TrashEntry entry;
    int rc = dos::trashFile(top.host("sub/f x"), &entry);
    // Each step runs only if the one before it succeeded, otherwise it gives -1 or an empty URI.
    // Everything is gathered before the unmount and the assertions, so a failed check leaves no
    // image mounted.
    int tools = rc == 0 ? runDesktopTools(home, "gio trash --list") : -1;
    std::map<std::string, std::string> listed = listedByPath(readFile(home.dir.host("out")));
    std::string uri = listed.count(top.host("sub/f x")) ? listed[top.host("sub/f x")] : "";
    int restored = uri.empty() ? -1 : runDesktopTools(home, "gio trash --restore \"" + uri + "\"");
    std::string back = readFile(top.host("sub/f x"));
    bool trashEmpty = entriesOf(top.host(".Trash-0/files")).empty();
    umount2(top.path().c_str(), MNT_DETACH);

    ASSERT_EQ(rc, 0);
    // The ext4 top has no .Trash of its own, so root's trash there is .Trash-0.
    EXPECT_EQ(entry.filesPath, top.host(".Trash-0/files/f x"));
    EXPECT_EQ(tools, 0) << readFile(home.dir.host("errors"));
    EXPECT_FALSE(uri.empty()) << "not listed with its original path";
    EXPECT_EQ(restored, 0) << readFile(home.dir.host("errors"));
    EXPECT_EQ(back, "on another disk");
    EXPECT_TRUE(trashEmpty);
}

}  // namespace
