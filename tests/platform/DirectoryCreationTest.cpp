/*
 * Checks DosCreateDir and DosFinishDir, which make a directory in two steps: creation takes its
 * look from a model directory and reports through a BOOL whether it made anything, and finishing
 * later gives the directory that look once its files are in. The stamp filled at creation is what
 * finishing applies, because the model's own times change in between and the finished directory
 * still gets the earlier ones. So DosCreateDir must run before DosFinishDir on the same stamp. The
 * fixture builds a model with fixed times in one TempDir and creates targets in another, and each
 * test compares modes, times, attributes and the entries left on disk.
 */
#include "platform/DosFiles.h"
#include "platform/PlatformDrives.h"
#include "tests/support/FileTestHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

namespace {

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Sets the access time 100 seconds and half the nanoseconds below the write time, so a mix-up of
// the two shows; 1234567891 and 987654321 give access 1234567791.493827160 and write
// 1234567891.987654321. AT_SYMLINK_NOFOLLOW makes a link get its own times rather than its
// target's.
void setTimes(const std::string& host, time_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds - 100, nanoseconds / 2}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class DirectoryCreation : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        from.makeDir("model", 0750);
        setTimes(from.host("model"), 1234567891, 987654321);
    }

    // Creates a name in `to` modelled on a name in `from`, writing into the stamp and created
    // fields that the tests then inspect.
    APIRET create(const std::string& name, const std::string& model = "model")
    {
        return DosCreateDir(to.platform(name).c_str(), from.platform(model).c_str(), &stamp, &created);
    }

    TempDir from, to;
    DIRSTAMP stamp{};
    // 2 is neither TRUE nor FALSE, so a test can tell that the call really wrote the flag.
    BOOL created = 2;
};

// A missing directory is made like its model: private, and open to its
// owner, while the run's files go in; the model's rights and exact times
// once it is finished, whatever the files and the model did meanwhile.
TEST_F(DirectoryCreation, MakesTheDirectoryLikeItsModelAndFinishesItLater)
{
    struct Case {
        mode_t model;
        mode_t whileFilling;
    };
    // While filling, the owner gets read, write and search and every other bit stays, so 0555
    // becomes 0755 and 0311 becomes 0711; 0750 and 02775 already give the owner all three.
    const Case cases[] = {{0750, 0750}, {0555, 0755}, {02775, 02775}, {0311, 0711}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // A fresh target per case, so "new" never exists beforehand.
        TempDir target;
        ASSERT_EQ(chmod(from.host("model").c_str(), c.model), 0);
        const timespec modelWrite = lstatOf(from.host("model")).st_mtim;
        const timespec modelAccess = lstatOf(from.host("model")).st_atim;
        created = 2;

        ASSERT_EQ(DosCreateDir(platformPathOf(target.host("new")).c_str(), from.platform("model").c_str(), &stamp,
                               &created),
                  NO_ERROR);
        EXPECT_EQ(created, static_cast<BOOL>(TRUE));
        struct stat made = lstatOf(target.host("new"));
        ASSERT_TRUE(S_ISDIR(made.st_mode));
        EXPECT_EQ(made.st_mode & 07777, c.whileFilling);

        // Files go in, and the model changes (a move takes files out of it).
        std::string file = target.host("new/file.txt");
        { std::ofstream(file) << "data"; }
        // The model's times change after creation, so a finished directory that still matches
        // modelWrite shows the times came from the stamp and not from a new look at the model.
        setTimes(from.host("model"), 1500000000, 5);
        ASSERT_EQ(DosFinishDir(platformPathOf(target.host("new")).c_str(), &stamp), NO_ERROR);

        made = lstatOf(target.host("new"));
        EXPECT_EQ(made.st_mode & 07777, c.model);
        EXPECT_TRUE(sameTime(made.st_mtim, modelWrite)) << made.st_mtim.tv_sec << "." << made.st_mtim.tv_nsec;
        EXPECT_TRUE(sameTime(made.st_atim, modelAccess));
        EXPECT_EQ(readFile(file), "data");
        chmod(target.host("new").c_str(), 0755);  // for the clean-up
        // Restores the fixture's times so each case starts from the same model.
        setTimes(from.host("model"), 1234567891, 987654321);
    }
}

// A user's extended attribute of the model goes with it, as with a copied file.
TEST_F(DirectoryCreation, KeepsTheModelsExtendedAttributes)
{
    if (setxattr(from.host("model").c_str(), "user.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_EQ(create("new"), NO_ERROR);
    char value[16] = "";
    EXPECT_EQ(getxattr(to.host("new").c_str(), "user.note", value, sizeof value), 4);
    EXPECT_EQ(std::string(value, 4), "kept");
}

// A directory already in place is taken as it stands.
TEST_F(DirectoryCreation, TakesADirectoryThatIsThere)
{
    to.makeDir("there", 0700);
    setTimes(to.host("there"), 1000000000, 1);
    const struct stat before = lstatOf(to.host("there"));
    EXPECT_EQ(create("there"), NO_ERROR);
    EXPECT_EQ(created, static_cast<BOOL>(FALSE));
    const struct stat after = lstatOf(to.host("there"));
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_TRUE(sameTime(after.st_mtim, before.st_mtim));
}

// Anything else in the place, or in the way of, the directory is neither
// replaced nor followed, and nothing is made.
TEST_F(DirectoryCreation, RefusesWhatElseIsInThePlace)
{
    to.makeDir("elsewhere");
    to.writeFile("elsewhere/file", "f");
    struct Case {
        const char* what;
        std::function<void()> lay;
        std::string name;
        APIRET rc;
    };
    const Case cases[] = {
        {"a file", [&] { to.writeFile("in-the-way", "keep"); }, "in-the-way", ERROR_ACCESS_DENIED},
        {"a link to a directory", [&] { symlink(to.host("elsewhere").c_str(), to.host("in-the-way").c_str()); },
         "in-the-way", ERROR_ACCESS_DENIED},
        {"a link to a file", [&] { symlink(to.host("elsewhere/file").c_str(), to.host("in-the-way").c_str()); },
         "in-the-way", ERROR_ACCESS_DENIED},
        {"a dangling link", [&] { symlink(to.host("gone").c_str(), to.host("in-the-way").c_str()); }, "in-the-way",
         ERROR_ACCESS_DENIED},
        {"a pipe", [&] { mkfifo(to.host("in-the-way").c_str(), 0644); }, "in-the-way", ERROR_ACCESS_DENIED},
        {"a file as the parent", [&] { to.writeFile("in-the-way", "keep"); }, "in-the-way\\new",
         ERROR_PATH_NOT_FOUND},
        {"a missing parent", [] {}, "missing\\new", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's entry; unlink removes a link itself and leaves what it names.
        unlink(to.host("in-the-way").c_str());
        c.lay();
        const struct stat before = lstatOf(to.host("in-the-way"));
        created = 2;
        EXPECT_EQ(create(c.name), c.rc);
        EXPECT_EQ(created, static_cast<BOOL>(FALSE));
        const struct stat after = lstatOf(to.host("in-the-way"));
        // Same inode and mode: the entry was neither replaced nor changed.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        // A followed link would show up as a new entry in elsewhere.
        EXPECT_EQ(entriesOf(to.host("elsewhere")), std::vector<std::string>{"file"});
        EXPECT_FALSE(exists(to.host("missing")));
    }
    unlink(to.host("in-the-way").c_str());
    // Once the last laid entry goes, only elsewhere remains, so no case made anything.
    EXPECT_EQ(entriesOf(to.path()), std::vector<std::string>{"elsewhere"});
}

// A model that cannot be read, or a path past 260 characters, makes nothing.
TEST_F(DirectoryCreation, MakesNothingWithoutItsModelOrPastTheLongestPath)
{
    EXPECT_EQ(create("new", "no-such-model"), ERROR_FILE_NOT_FOUND);
    from.writeFile("a-file", "x");
    EXPECT_EQ(create("new", "a-file"), ERROR_PATH_NOT_FOUND);
    // Sized from the directory's own platform path so the new path lands just past the
    // 260-character limit.
    const std::string longName(260 - to.platform().size(), 'n');
    EXPECT_EQ(create(longName), ERROR_FILENAME_EXCED_RANGE);
    // The fixture started created at 2, so FALSE here shows that the last failing call still set
    // it.
    EXPECT_EQ(created, static_cast<BOOL>(FALSE));
    EXPECT_EQ(entriesOf(to.path()), std::vector<std::string>{});
}

}  // namespace
