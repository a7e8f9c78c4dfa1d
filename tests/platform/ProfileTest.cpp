/*
 * Exercises the user profile calls, which keep applications, keys and values in a text file named
 * by USER_INI, against real files in temporary directories. The fixture points USER_INI at
 * config/user.ini but never makes the config directory, so the first write must create it. Helpers
 * read metadata and link text, redirect this process's standard error into a file, run profile
 * calls in a forked child under an alarm, and count opens of the profile through inotify. The
 * tests cover round trips of values, replacing the file whole on each change, setting aside
 * unreadable or oversized files, paths that are no regular file, writes through symbolic links,
 * and reading the file once until another writer changes it.
 */
#include "platform/Profile.h"
#include "platform/prf/ProfileFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

class Profile : public testing::Test {
protected:
    void SetUp() override { setenv("USER_INI", file.c_str(), 1); }

    // Falls back to "default" in a 261-byte buffer and passes back the call's result. That result
    // counts the terminator and is 0 for a missing key, even though the buffer then holds the
    // default.
    std::string queryString(const char* app, const char* key, ULONG* length = nullptr)
    {
        char buffer[261];
        ULONG result = PrfQueryProfileString(HINI_USERPROFILE, app, key, "default", buffer, sizeof buffer);
        if (length) *length = result;
        return buffer;
    }
    // A missing file leaves st zeroed, so the inode reads as 0. Tests compare inodes to tell
    // whether the file was replaced.
    ino_t inode()
    {
        struct stat st {};
        stat(file.c_str(), &st);
        return st.st_ino;
    }

    TempDir dir;
    std::string file = dir.host("config/user.ini");
};

std::set<std::string> namesIn(const std::string& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename());
    return names;
}

struct stat lstatOf(const std::string& path)
{
    // lstat describes a symbolic link itself rather than its target. A failed call yields an
    // all-zero stat.
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

std::string linkText(const std::string& path)
{
    char text[4096];
    // readlink does not add a terminator, so the returned length bounds the string. A path that is
    // not a link gives an empty result.
    ssize_t length = readlink(path.c_str(), text, sizeof text);
    return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
}

// Whatever this process writes to stderr while it lives goes to `file`.
class StderrCapture {
public:
    explicit StderrCapture(const std::string& file) : file_(file)
    {
        // Flushing first sends anything already buffered to the old standard error. The duplicate
        // of descriptor 2 is kept so it can be put back.
        std::fflush(stderr);
        saved_ = dup(2);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { restore(); }
    std::string text()
    {
        // Restoring first flushes and undoes the redirect, so everything written so far is in the
        // file before it is read.
        restore();
        return readFile(file_);
    }

private:
    void restore()
    {
        // The guard lets text() and the destructor both call this while the saved descriptor is
        // put back only once.
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::string file_;
    int saved_ = -1;
};

struct ChildRun {
    bool ended = false;   // false: killed, by the alarm if it hung
    std::string faults;   // what `work` found wrong
    std::string errors;   // its stderr
};

// Runs `work` in a child process with a fresh alarm, so that a call which
// blocks ends the child instead of the test; `work` returns what it found
// wrong, and the test sees that and the child's stderr.
ChildRun runInChild(const TempDir& scratch, const std::function<std::string()>& work)
{
    std::string faults = scratch.host("faults"), errors = scratch.host("errors");
    // Flushing every stream before fork keeps text buffered in the parent from being written a
    // second time by the child.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // If work is still running after 10 seconds, SIGALRM's default action ends the child and
        // ended comes back false.
        alarm(10);
        std::string found;
        {
            // The scope ends the capture, restoring standard error and completing its file, before
            // the faults file is written.
            StderrCapture capture(errors);
            found = work();
        }
        int fd = open(faults.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        (void)!write(fd, found.data(), found.size());
        close(fd);
        // _exit skips exit handlers and stream flushing, so the child does none of the cleanup it
        // inherited from the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Only a normal exit with status 0 counts as ended. Faults and errors are read from their
    // files either way.
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, readFile(faults), readFile(errors)};
}

// Opens of the file `name` in `directory`, counted from inotify events.
class OpenCounter {
public:
    OpenCounter(const std::string& directory, std::string name) : name_(std::move(name))
    {
        // Non-blocking, so opens() can drain the queued events and stop once a read finds none
        // left.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Closes come between opens, so that no two opens merge into one event.
        inotify_add_watch(fd_, directory.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE);
    }
    ~OpenCounter() { close(fd_); }
    int opens()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                // Only events for entries inside the watched directory carry a name. Opens of the
                // directory itself have len 0 and are skipped. The count grows across calls.
                if ((event->mask & IN_OPEN) && event->len && name_ == event->name) ++opens_;
                // Each record is the fixed header followed by len bytes of name, so this steps to
                // the next record.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opens_;
    }

private:
    std::string name_;
    int fd_;
    int opens_ = 0;
};

TEST_F(Profile, StringsAndBytesComeBackAsWritten)
{
    const std::string strings[] = {"E.EXE", "", "a=b [c] 100% \t tab", "C:\\Program Files\\x.exe", "\xc3\xa9t\xc3\xa9"};
    for (const std::string& value : strings) {
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", value.c_str()));
        ULONG length = 0;
        EXPECT_EQ(queryString("Tandrel", "Editor", &length), value);
        // The length counts the terminator, so even the empty string gives 1.
        EXPECT_EQ(length, value.size() + 1);
    }
    const unsigned char bytes[6] = {0x38, 0, 0xff, '\n', '=', '%'};
    // The data holds a zero byte, a newline, '=' and '%', and the application and key names hold
    // brackets, '=', '%' and a newline. All of them must survive a trip through the text file.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Odd [app]=", "k=%\n", (PVOID)bytes, sizeof bytes));
    unsigned char back[56] = {};
    ULONG length = sizeof back;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "Odd [app]=", "k=%\n", back, &length));
    // The length goes in as the buffer size and comes back as the stored size, 6.
    EXPECT_EQ(length, sizeof bytes);
    EXPECT_EQ(std::string((char*)back, length), std::string((const char*)bytes, sizeof bytes));
    // Too long for the buffer is no value.
    length = 2;
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "Odd [app]=", "k=%\n", back, &length));
}

TEST_F(Profile, AMissingKeyGivesTheDefaultAndNoValue)
{
    ULONG length = 99;
    EXPECT_EQ(queryString("Tandrel", "Editor", &length), "default");
    // The length is set to 0 although the buffer holds the default.
    EXPECT_EQ(length, 0u);
    ULONG size = 2;
    SHORT pointSize = 0;
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &pointSize, &size));
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "K.EXE");
    // Writing another key under the same application must not make Editor appear.
    EXPECT_EQ(queryString("Tandrel", "Editor", &length), "default");
    EXPECT_EQ(length, 0u);
    // A long value is cut to the buffer, terminator included.
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Long", std::string(300, 'x').c_str());
    // Of 300 characters, the 261-byte buffer keeps 260 plus the terminator, and the reported
    // length is 261, not 301.
    EXPECT_EQ(queryString("Tandrel", "Long", &length), std::string(260, 'x'));
    EXPECT_EQ(length, 261u);
}

TEST_F(Profile, RemovingAnApplicationTakesAllItsKeysAndNothingElse)
{
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE");
    USHORT size = 10;
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, 2);
    PrfWriteProfileString(HINI_USERPROFILE, "Other", "Key", "kept");
    // A null key with null data removes the whole application.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", nullptr, nullptr, 0));
    EXPECT_EQ(queryString("Tandrel", "Editor"), "default");
    ULONG length = 2;
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, &length));
    EXPECT_EQ(queryString("Other", "Key"), "kept");

    // A null string value removes just that one key.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Other", "Key", nullptr));
    EXPECT_EQ(queryString("Other", "Key"), "default");
}

TEST_F(Profile, EveryChangeReplacesTheFileWholeAndNoChangeWritesNothing)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE"));
    ino_t first = inode();
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE"));
    EXPECT_EQ(inode(), first) << "the same value was written again";
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "VI"));
    EXPECT_NE(inode(), first) << "the file was rewritten in place";
    // After the replacement only user.ini may remain in config, so any temporary file the write
    // used is gone.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.host("config"))) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left";
}

TEST_F(Profile, AnUnreadableFileIsKeptAsideNotOverwritten)
{
    dir.makeDir("config");
    const std::string garbage = "this is\nnot [a profile\n\x01\x02";
    dir.writeFile("config/user.ini", garbage);
    // The garbage is read as an empty profile, not reported as an error.
    EXPECT_EQ(queryString("Tandrel", "Editor"), "default");
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE"));
    // The write moves the garbage aside byte for byte before writing a fresh profile.
    EXPECT_EQ(readFile(dir.host("config/user.ini.unreadable")), garbage);
    EXPECT_EQ(queryString("Tandrel", "Editor"), "E.EXE");
}

TEST_F(Profile, APathThatIsNoRegularFileIsLeftAloneAndReadAsEmpty)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;
    };
    // Opening a pipe that has no writer can block, and neither a link to itself nor a link into a
    // missing directory can be followed to a file.
    const Case cases[] = {
        // A device of /dev/null's numbers, so that the real one is never at stake.
        {"a character device",
         [](const std::string& path) { return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
        {"a pipe with no writer", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
        {"a directory", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }},
        {"a link into a missing directory",
         [](const std::string& path) { return symlink("missing/user.ini", path.c_str()) == 0; }},
        {"a link to itself", [](const std::string& path) { return symlink("user.ini", path.c_str()) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir scratch;
        scratch.makeDir("config");
        const std::string path = scratch.host("config/user.ini");
        if (!c.make(path)) {
            ADD_FAILURE() << "could not make " << c.what << ": " << std::strerror(errno);
            continue;
        }
        // Each case sets its own USER_INI in place of the fixture's.
        setenv("USER_INI", path.c_str(), 1);
        // The path's own metadata and link text are taken first, to show afterwards that nothing
        // was created, replaced or re-pointed.
        struct stat before = lstatOf(path);
        std::string linkBefore = linkText(path);

        // The calls run in a child so that a blocking open ends only the child. Two rounds of
        // every call give the one-message check below something to repeat.
        ChildRun run = runInChild(scratch, [] {
            std::string faults;
            char text[32];
            for (int round = 0; round < 2; ++round) {
                // A query must return 0 and leave the default in the buffer. Each write and each
                // data query must fail.
                if (PrfQueryProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "default", text, sizeof text) != 0 ||
                    std::string(text) != "default")
                    faults += "a value was read; ";
                if (PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE"))
                    faults += "a string write succeeded; ";
                USHORT size = 10;
                if (PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, sizeof size))
                    faults += "a data write succeeded; ";
                ULONG length = sizeof size;
                if (PrfQueryProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, &length))
                    faults += "data was read; ";
            }
            return faults;
        });
        EXPECT_TRUE(run.ended) << "the profile calls did not return";
        EXPECT_EQ(run.faults, "");
        // One line naming the path, however often the profile was used.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_NE(run.errors.find(path), std::string::npos) << run.errors;

        struct stat after = lstatOf(path);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(linkText(path), linkBefore);
        // No temporary or set-aside file may appear beside the path.
        EXPECT_EQ(namesIn(scratch.host("config")), std::set<std::string>{"user.ini"});
    }
}

TEST_F(Profile, AWriteGoesThroughLinksToTheNamedFileAndKeepsItsModeAndOwner)
{
    const std::string profileText = "[Other]\nKey=s:kept\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it names
        std::string named;  // the file written
        bool exists;
    };
    // ABSOLUTE becomes the scratch directory's path. The chain case shows that links are followed
    // one after another, and the last two cases start with no file at all.
    const Case cases[] = {
        {"the file itself", {}, "config/user.ini", true},
        {"a relative link", {{"config/user.ini", "../store/profile.ini"}}, "store/profile.ini", true},
        {"an absolute link", {{"config/user.ini", "ABSOLUTE/store/profile.ini"}}, "store/profile.ini", true},
        {"a chain of links", {{"config/user.ini", "hop"}, {"config/hop", "../store/profile.ini"}}, "store/profile.ini",
         true},
        {"a link to a file yet to be made", {{"config/user.ini", "../store/new.ini"}}, "store/new.ini", false},
        {"a new profile", {}, "config/user.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir scratch;
        scratch.makeDir("config");
        scratch.makeDir("store");
        const std::string named = scratch.host(c.named);
        if (c.exists) {
            scratch.writeFile(c.named, profileText, 0640);
            // The write must carry over this mode and owner to the file it replaces.
            ASSERT_EQ(chown(named.c_str(), 1234, 1235), 0);
        }
        for (const auto& [link, target] : c.links) {
            std::string text = target;
            // "ABSOLUTE" is 8 characters, so substr(8) keeps the rest, starting with its slash.
            if (text.rfind("ABSOLUTE", 0) == 0) text = scratch.path() + text.substr(8);
            ASSERT_EQ(symlink(text.c_str(), scratch.host(link).c_str()), 0);
        }
        setenv("USER_INI", scratch.host("config/user.ini").c_str(), 1);
        std::set<std::string> namesBefore = namesIn(scratch.host("config"));

        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "VI"));
        EXPECT_EQ(queryString("Tandrel", "Editor"), "VI");

        // Every link must still be a link, which shows the write went through it instead of
        // replacing it with a file.
        for (const auto& [link, target] : c.links) EXPECT_TRUE(S_ISLNK(lstatOf(scratch.host(link)).st_mode)) << link;
        std::string written = readFile(named);
        EXPECT_NE(written.find("Editor=s:VI"), std::string::npos) << written;
        // The old key survives only where an existing file was there to be merged.
        EXPECT_EQ(written.find("Key=s:kept") != std::string::npos, c.exists) << written;
        struct stat st = lstatOf(named);
        ASSERT_TRUE(S_ISREG(st.st_mode));
        // A file made fresh gets mode 0600.
        EXPECT_EQ(st.st_mode & 07777, c.exists ? 0640u : 0600u);
        if (c.exists) {
            EXPECT_EQ(st.st_uid, 1234u);
            EXPECT_EQ(st.st_gid, 1235u);
        }
        // Nothing left beside the file, nothing new beside the link.
        std::set<std::string> stored = namesIn(scratch.host("store"));
        for (const std::string& name : stored) EXPECT_EQ(name.find(".ini."), std::string::npos) << name;
        std::set<std::string> namesAfter = namesIn(scratch.host("config"));
        // When the file lives in store, config must be exactly as before and hold only the links.
        // When the file is config/user.ini, that name alone remains.
        if (c.named.rfind("config/", 0) != 0) EXPECT_EQ(namesAfter, namesBefore);
        else EXPECT_EQ(namesAfter, std::set<std::string>{"user.ini"});
    }
}

TEST_F(Profile, TheFileIsReadOnceHoweverOftenItIsQueriedAndWritten)
{
    dir.makeDir("config");
    // PSize holds the bytes 0a 00, which give 10 when read into a USHORT on a little-endian host.
    dir.writeFile("config/user.ini", "[Tandrel]\nEditor=s:E.EXE\nPSize=x:0a00\n");
    // The counter starts after the file is made, so it sees only the profile's own opens.
    OpenCounter counter(dir.host("config"), "user.ini");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(queryString("Tandrel", "Editor"), "E.EXE");
        USHORT size = 0;
        ULONG length = sizeof size;
        EXPECT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, &length));
        EXPECT_EQ(size, 10);
        // Rounds 0, 1 and 2 write B, A and B, so B is the last value.
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", round % 2 ? "A" : "B"));
    }
    EXPECT_EQ(queryString("Tandrel", "Compare"), "B");
    // Three rounds of queries and writes open user.ini once, so the profile's own writes must keep
    // its copy current without reading the file back.
    EXPECT_EQ(counter.opens(), 1);
}

TEST_F(Profile, AnotherWritersChangeIsReadBeforeTheNextWrite)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE"));
    EXPECT_EQ(queryString("Tandrel", "Editor"), "E.EXE");
    // A second copy of the program replaces the file; then an editor rewrites it in place.
    dir.writeFile("config/other.ini", "[Tandrel]\nEditor=s:THEIRS\n");
    // rename gives user.ini a new inode, and the next query must notice it.
    ASSERT_EQ(rename(dir.host("config/other.ini").c_str(), file.c_str()), 0);
    EXPECT_EQ(queryString("Tandrel", "Editor"), "THEIRS");
    dir.writeFile("config/user.ini", "[Tandrel]\nEditor=s:EDITED BY HAND\n", 0600);
    EXPECT_EQ(queryString("Tandrel", "Editor"), "EDITED BY HAND");
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "MINE"));
    // The write starts from the hand-edited contents, so E.EXE is gone. Compare is written before
    // Editor although it was added after it, under a header comment line.
    EXPECT_EQ(readFile(file), "# Tandrel user profile. s: strings, x: bytes in hexadecimal.\n"
                              "[Tandrel]\nCompare=s:MINE\nEditor=s:EDITED BY HAND\n");
}

TEST_F(Profile, AFileLargerThanAnyProfileIsKeptAsideNotRead)
{
    const std::string start = "[Tandrel]\nEditor=s:STORED\n#";
    // A file of exactly LARGEST_PROFILE bytes is still read, and one byte more is not.
    for (off_t size : {prf::LARGEST_PROFILE, prf::LARGEST_PROFILE + 1}) {
        SCOPED_TRACE(size);
        TempDir scratch;
        scratch.makeDir("config");
        const std::string path = scratch.host("config/user.ini");
        setenv("USER_INI", path.c_str(), 1);
        // The rest of the file is one long comment (the zero bytes of a sparse file).
        scratch.writeFile("config/user.ini", start, 0600);
        // truncate extends the file with zeros to the wanted size without writing them.
        ASSERT_EQ(truncate(path.c_str(), size), 0);
        bool tooLarge = size > prf::LARGEST_PROFILE;

        // Both writes happen under the capture, so a second message about the same file would show
        // up.
        StderrCapture capture(scratch.host("errors"));
        EXPECT_EQ(queryString("Tandrel", "Editor"), tooLarge ? "default" : "STORED");
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "K.EXE"));
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "L.EXE"));
        std::string errors = capture.text();
        EXPECT_EQ(queryString("Tandrel", "Editor"), tooLarge ? "default" : "STORED");
        EXPECT_EQ(queryString("Tandrel", "Compare"), "L.EXE");
        if (tooLarge) {
            struct stat aside = lstatOf(path + ".unreadable");
            // The oversized file must be moved aside at its full size, not cut down.
            EXPECT_EQ(aside.st_size, size) << "the large file was not kept whole";
            // Two writes, yet only one line, and that line names the path.
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            EXPECT_NE(errors.find(path), std::string::npos) << errors;
        } else {
            EXPECT_FALSE(exists(path + ".unreadable"));
            EXPECT_EQ(errors, "");
        }
    }
}

}  // namespace
