// Whole trees: the order of paths, the walk of the listing (levels, mask,
// links, loops, hidden names, what cannot be read), and the pairing of the
// rows by path.
#include "engine/DirectoryListing.h"
#include "engine/PairList.h"
#include "platform/PlatformDrives.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/engine/ListedNames.h"
#include "tests/engine/ShownRows.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowFixture.h"
#include "ui/PairView.h"
#include "view/ContainerOperations.h"

#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

int signOf(int value) { return (value > 0) - (value < 0); }

TEST(PathOrder, FilesOfADirectoryComeFirstAndEachSubtreeStandsTogether)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"a.b", "a\\b", -1},        // a file of the top directory before anything below it
        {"a b", "a\\b", -1},
        {"z", "a\\b", -1},
        {"a\\z", "a\\b\\x", -1},    // a's own file before its subdirectory's
        {"a\\x", "a b\\y", -1},     // directory "a" before "a b": the separator is below ' '
        {"a\\x", "a.b\\y", -1},     // and below '.'
        {"a\\x", "a\x01\\y", -1},   // and below every byte a name can hold
        {"a-b\\q", "a.b\\w", -1},   // other names at a level as compareNames orders them
        {"d\\f", "dx\\f", -1},
        {"a\\b\\x", "a\\c\\x", -1},
        {"Sub\\a", "sub\\a", 0},    // letter case folds in directory names too
        {"sub\\a", "Sub\\b", -1},
        {"a_b", "ab", -1},          // names without a separator: as compareNames
        {"README.TXT", "readme.txt", 0},
        {"abc", "abcd", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(signOf(comparePaths(c.a, c.b)), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(signOf(comparePaths(c.b, c.a)), -c.expected) << c.b << " / " << c.a;
        if (!std::strchr(c.a, '\\') && !std::strchr(c.b, '\\')) {
            EXPECT_EQ(signOf(comparePaths(c.a, c.b)), signOf(compareNames(c.a, c.b))) << c.a << " / " << c.b;
        }
    }

    std::vector<std::string> paths{"a\\b\\x", "a\\z", "a b", "a.b", "a b\\y",
                                   "a.b\\w", "a\\a", "z", "a\\b\\c\\d", "a-b\\q"};
    std::sort(paths.begin(), paths.end(),
              [](const std::string& x, const std::string& y) { return comparePaths(x.c_str(), y.c_str()) < 0; });
    EXPECT_EQ(paths, (std::vector<std::string>{"a b", "a.b", "z", "a\\a", "a\\z", "a\\b\\x", "a\\b\\c\\d", "a b\\y",
                                               "a-b\\q", "a.b\\w"}));
    // The files of each directory stand together.
    std::map<std::string, std::pair<size_t, size_t>> runs;  // first and last place of each directory's files
    for (size_t i = 0; i < paths.size(); ++i) {
        size_t cut = paths[i].rfind('\\');
        std::string directory = cut == std::string::npos ? "" : paths[i].substr(0, cut);
        auto found = runs.find(directory);
        if (found == runs.end())
            runs[directory] = {i, i};
        else
            found->second.second = i;
    }
    size_t files = 0;
    for (const auto& [directory, run] : runs) files += run.second - run.first + 1;
    EXPECT_EQ(files, paths.size());
}

// A listing as a test reads it.
struct Listed {
    ULONG ok = 0;
    std::vector<std::string> names;
    ULONG count = 0;
    ULONGLONG bytes = 0;
    ListingGaps gaps;
};

class TreeListing : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        createFrame(&client);
        appState.hwndClient = client;
        std::strcpy(mask, "*");
        appState.fileMask = mask;
        appState.includeSubdirectories = 1;
        appState.showHiddenFiles = 0;
    }
    void TearDown() override
    {
        freeList(appState.sourceList);
        for (auto at = mounts.rbegin(); at != mounts.rend(); ++at) umount2(at->c_str(), MNT_DETACH);
        WindowTest::TearDown();
    }

    Listed scan(const std::string& directory, const ExcludePatterns* exclude = nullptr)
    {
        Listed listed;
        freeList(appState.sourceList);
        listed.ok =
            ScanDirectory(&appState.sourceList, directory.c_str(), &listed.count, &listed.bytes, &listed.gaps, exclude);
        listed.names = namesOf(appState.sourceList);
        return listed;
    }

    // Binds `from` onto `onto` (both host paths); false when this system
    // does not let the test mount.
    bool bind(const std::string& from, const std::string& onto)
    {
        if (mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        mounts.push_back(onto);
        return true;
    }

    HWND client = 0;
    char mask[261];
    TempDir dir;
    std::vector<std::string> mounts;
};

TEST_F(TreeListing, ListsEveryLevelDepthFirstNamedByItsPathBelowTheDirectory)
{
    dir.writeFile("top.c", "1");
    dir.writeFile("a.b", "22");
    dir.makeDir("a");
    dir.writeFile("a/x.c", "333");
    dir.makeDir("a/b");
    dir.writeFile("a/b/y.c", "4444");
    dir.makeDir("a/b/empty");
    dir.makeDir("a b");
    dir.writeFile("a b/z.h", "55555");
    dir.makeDir("only-empty");

    Listed tree = scan(dir.platform());
    EXPECT_EQ(tree.ok, 1u);
    EXPECT_EQ(tree.names, (std::vector<std::string>{"a.b", "top.c", "a\\x.c", "a\\b\\y.c", "a b\\z.h"}));
    EXPECT_EQ(tree.count, 5u);
    EXPECT_EQ(tree.bytes, 15u);
    EXPECT_EQ(tree.gaps.count, 0u);
    EXPECT_TRUE(desktop::messageBoxes().empty());
    const FileEntry* deepest = appState.sourceList.next->next->next->next;
    EXPECT_EQ(deepest->find.cchName, std::strlen("a\\b\\y.c"));
    EXPECT_EQ(deepest->fileSize, 4u);

    // The mask chooses among the files only: the directories are walked.
    std::strcpy(mask, "*.c");
    EXPECT_EQ(scan(dir.platform()).names, (std::vector<std::string>{"top.c", "a\\x.c", "a\\b\\y.c"}));

    // Off, the directory alone, as always.
    std::strcpy(mask, "*");
    appState.includeSubdirectories = 0;
    Listed flat = scan(dir.platform());
    EXPECT_EQ(flat.names, (std::vector<std::string>{"a.b", "top.c"}));
    EXPECT_EQ(flat.count, 2u);
}

// In a tree a link is a row of its own, whatever it names, a dangling one
// too; none is followed, so no loop is walked and nothing outside is listed.
TEST_F(TreeListing, LinksAreListedAsThemselvesAndNeverFollowed)
{
    dir.writeFile("top.c", "1");
    dir.makeDir("a");
    dir.writeFile("a/x.c", "333");
    ASSERT_EQ(symlink(dir.host("a").c_str(), dir.host("la").c_str()), 0);
    ASSERT_EQ(symlink("..", dir.host("a/up").c_str()), 0);  // a loop, if it were followed
    ASSERT_EQ(symlink(dir.host("top.c").c_str(), dir.host("a/lf").c_str()), 0);
    ASSERT_EQ(symlink(dir.host("nowhere").c_str(), dir.host("dangling").c_str()), 0);
    TempDir elsewhere;  // reached by a link alone
    elsewhere.writeFile("far.c", "");
    ASSERT_EQ(symlink(elsewhere.path().c_str(), dir.host("out").c_str()), 0);

    Listed tree = scan(dir.platform());
    EXPECT_EQ(tree.names, (std::vector<std::string>{"dangling", "la", "out", "top.c", "a\\lf", "a\\up", "a\\x.c"}));
    EXPECT_EQ(tree.gaps.count, 0u);
    for (const FileEntry* entry = appState.sourceList.next; entry; entry = entry->next) {
        const bool link =
            std::strcmp(entry->find.achName, "top.c") != 0 && std::strcmp(entry->find.achName, "a\\x.c") != 0;
        EXPECT_EQ((entry->find.attrFile & FILE_LINK) != 0, link) << entry->find.achName;
        if (std::strcmp(entry->find.achName, "dangling") == 0) {
            EXPECT_EQ(entry->fileSize, dir.host("nowhere").size())
                << "a link's size is the length of the path it holds";
        }
    }
}

TEST_F(TreeListing, NoDirectoryIsEnteredTwiceThroughABindMount)
{
    dir.writeFile("top.c", "1");
    dir.makeDir("a");
    dir.writeFile("a/x.c", "333");
    dir.makeDir("a/loop");
    dir.makeDir("c");
    if (!bind(dir.path(), dir.host("a/loop")))
        GTEST_SKIP() << "mount --bind is not allowed here (" << std::strerror(errno) << ")";
    // A second name for "a" beside it: entered under its first name only.
    ASSERT_TRUE(bind(dir.host("a"), dir.host("c")));

    Listed tree = scan(dir.platform());
    EXPECT_EQ(tree.ok, 1u);
    EXPECT_EQ(tree.names, (std::vector<std::string>{"top.c", "a\\x.c"}));
    EXPECT_EQ(tree.count, 2u);
    EXPECT_EQ(tree.gaps.count, 0u);

    // From below the loop, the way back up through it is the one not taken.
    Listed below = scan(dir.platform("a"));
    ASSERT_GE(below.names.size(), 2u);
    EXPECT_EQ(below.names[0], "x.c");
    EXPECT_EQ(below.names[1], "loop\\top.c");
    for (const std::string& name : below.names) EXPECT_EQ(name.find("x.c", 1), std::string::npos) << name;
}

TEST_F(TreeListing, HiddenNamesAreListedAndWalkedOnlyWhenAskedFor)
{
    dir.writeFile(".h", "");
    dir.writeFile("v", "");
    dir.makeDir(".hd");
    dir.writeFile(".hd/f", "");
    dir.makeDir("d");
    dir.writeFile("d/.g", "");
    dir.writeFile("d/e", "");
    struct Case {
        ULONG hidden, subdirectories;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, 0, {"v"}},
        {1, 0, {".h", "v"}},
        {0, 1, {"v", "d\\e"}},
        {1, 1, {".h", "v", ".hd\\f", "d\\.g", "d\\e"}},
    };
    for (const Case& c : cases) {
        appState.showHiddenFiles = c.hidden;
        appState.includeSubdirectories = c.subdirectories;
        Listed listed = scan(dir.platform());
        EXPECT_EQ(listed.names, c.names) << "hidden " << c.hidden << ", subdirectories " << c.subdirectories;
        EXPECT_EQ(listed.count, c.names.size());
    }
}

TEST_F(TreeListing, DirectoriesWhoseNamesDifferInLetterCaseListInPathOrder)
{
    dir.makeDir("Sub");
    dir.makeDir("sub");
    dir.writeFile("Sub/b", "");
    dir.writeFile("Sub/a", "");
    dir.writeFile("sub/a", "");
    dir.writeFile("sub/C", "");
    Listed listed = scan(dir.platform());
    // Equal paths keep the walk's order (Sub before sub, as the search gives them).
    EXPECT_EQ(listed.names, (std::vector<std::string>{"Sub\\a", "sub\\a", "Sub\\b", "sub\\C"}));
}

TEST_F(TreeListing, ASubdirectoryThatCannotBeSearchedIsCountedOnceAndTheRestIsListed)
{
    // Its search pattern would pass 260 characters: the platform cannot read it.
    const std::string longName(260 - dir.platform().size(), 'L');
    ASSERT_LE(longName.size(), 255u);
    dir.makeDir(longName);
    dir.writeFile(longName + "/lost.c", "");
    dir.makeDir("ok");
    dir.writeFile("ok/kept.c", "");
    dir.writeFile("top.c", "");

    Listed listed = scan(dir.platform());
    EXPECT_EQ(listed.ok, 1u);
    EXPECT_EQ(listed.names, (std::vector<std::string>{"top.c", "ok\\kept.c"}));
    EXPECT_EQ(listed.gaps.count, 1u);
    EXPECT_EQ(listed.gaps.named, (std::vector<std::string>{dir.platform(longName)}));
    EXPECT_EQ(listed.gaps.reasons,
              (std::vector<std::string>{"could not be read: The path would pass 260 characters"}));
    // The listing itself shows no box: the compare run names them all in one.
    EXPECT_TRUE(desktop::messageBoxes().empty());
}

TEST_F(TreeListing, ASubdirectoryTheUserMayNotReadIsLeftOutAndNamed)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    for (std::string up = dir.path(); up.size() > 1; up.resize(up.rfind('/'))) {
        struct stat st;
        if (stat(up.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            GTEST_SKIP() << up << " is not traversable for other users";
    }
    dir.writeFile("top.c", "");
    dir.makeDir("locked", 0700);
    dir.writeFile("locked/secret.c", "");
    dir.makeDir("open");
    dir.writeFile("open/seen.c", "");
    dir.makeDir("open/locked too", 0700);

    std::string report = textAsNobody([&] {
        Listed listed = scan(dir.platform());
        std::string text = "OK " + std::to_string(listed.ok) + " " + std::to_string(listed.gaps.count) + "\n";
        for (const std::string& name : listed.names) text += name + "\n";
        for (size_t i = 0; i < listed.gaps.named.size(); ++i)
            text += "gap " + listed.gaps.named[i] + " (" + listed.gaps.reasons[i] + ")\n";
        return text;
    });
    if (report.rfind("SKIP", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "OK 1 2\ntop.c\nopen\\seen.c\ngap " + dir.platform("locked") +
                          " (could not be read: Permission denied)\ngap " + dir.platform("open/locked too") +
                          " (could not be read: Permission denied)\n");
}

// A pattern matches a name at any depth, a directory's whole subtree with
// it; a final "/" spares files. The compared directory is never matched,
// whatever its own name: only what is below it.
TEST_F(TreeListing, ExcludePatternsLeaveOutNamesAtAnyDepthButNeverTheComparedDirectory)
{
    dir.makeDir("build");  // the compared directory
    dir.writeFile("build/top.c", "1");
    dir.writeFile("build/top.o", "22");
    dir.makeDir("build/.git");
    dir.writeFile("build/.git/config", "");
    dir.makeDir("build/src");
    dir.writeFile("build/src/main.c", "");
    dir.writeFile("build/src/main.o", "");
    dir.makeDir("build/src/build");
    dir.writeFile("build/src/build/out.c", "");
    dir.makeDir("build/src/deep");
    dir.writeFile("build/src/deep/build", "");
    appState.showHiddenFiles = 1;
    struct Case {
        const char* what;
        const char* patterns;
        ULONG subdirectories;
        std::vector<std::string> names;
        ULONG excluded;
    };
    const Case cases[] = {
        {"none", "",
         1,
         {"top.c", "top.o", ".git\\config", "src\\main.c", "src\\main.o", "src\\build\\out.c",
          "src\\deep\\build"},
         0},
        {"a name at any depth", "*.O", 1,
         {"top.c", ".git\\config", "src\\main.c", "src\\build\\out.c", "src\\deep\\build"}, 2},
        {"a directory", ".git", 1,
         {"top.c", "top.o", "src\\main.c", "src\\main.o", "src\\build\\out.c", "src\\deep\\build"}, 1},
        {"a nested directory", "deep", 1,
         {"top.c", "top.o", ".git\\config", "src\\main.c", "src\\main.o", "src\\build\\out.c"}, 1},
        {"a final slash: directories only", "build/", 1,
         {"top.c", "top.o", ".git\\config", "src\\main.c", "src\\main.o", "src\\deep\\build"}, 1},
        {"without it, files too", "build", 1,
         {"top.c", "top.o", ".git\\config", "src\\main.c", "src\\main.o"}, 2},
        {"the compared directory's own name", "b* bui?d/", 1,
         {"top.c", "top.o", ".git\\config", "src\\main.c", "src\\main.o"}, 2},
        {"the directory alone", "*.o build", 0, {"top.c"}, 1},
        {"everything", "*", 1, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appState.includeSubdirectories = c.subdirectories;
        ExcludePatterns exclude;
        ASSERT_TRUE(addExcludeText(exclude, c.patterns));
        Listed listed = scan(dir.platform("build"), &exclude);
        EXPECT_EQ(listed.ok, 1u);
        EXPECT_EQ(listed.names, c.names);
        EXPECT_EQ(listed.count, c.names.size());
        EXPECT_EQ(listed.gaps.excluded, c.excluded);
        EXPECT_EQ(listed.gaps.count, 0u);
    }
}

// An excluded directory is not read at all: what below it could not be
// read is never met, so nothing is said of it.
TEST_F(TreeListing, AnExcludedDirectoryIsNotWalked)
{
    const std::string longName(260 - dir.platform("skip").size(), 'L');
    ASSERT_LE(longName.size(), 255u);
    dir.makeDir("skip");
    dir.makeDir("skip/" + longName);
    dir.writeFile("skip/" + longName + "/lost.c", "");
    dir.writeFile("skip/seen.c", "");
    dir.writeFile("top.c", "");

    Listed walked = scan(dir.platform());
    EXPECT_EQ(walked.names, (std::vector<std::string>{"top.c", "skip\\seen.c"}));
    EXPECT_EQ(walked.gaps.count, 1u) << "the deep directory cannot be read when walked";

    ExcludePatterns exclude;
    ASSERT_TRUE(addExcludeText(exclude, "skip/"));
    Listed excluded = scan(dir.platform(), &exclude);
    EXPECT_EQ(excluded.names, (std::vector<std::string>{"top.c"}));
    EXPECT_EQ(excluded.gaps.count, 0u);
    EXPECT_TRUE(excluded.gaps.named.empty());
    EXPECT_EQ(excluded.gaps.excluded, 1u);
}

TEST_F(TreeListing, APathTooLongForTheFindRecordIsLeftOutNotCut)
{
    // From a drive's root a path below it may reach the record's 255 characters.
    TempDir root;
    ASSERT_EQ(platformMapDrive('D', root.path().c_str()), NO_ERROR);
    const std::string fits(253, 'f');   // "fff...\a": 255 characters, the most a record holds
    const std::string over(253, 'o');   // "ooo...\ab": 256
    root.makeDir(fits);
    root.writeFile(fits + "/a", "1");
    root.makeDir(over);
    root.writeFile(over + "/ab", "22");
    root.writeFile(over + "/z", "333");  // beside it, 255: still listed
    root.writeFile("top", "4444");

    Listed listed = scan("D:\\");
    platformUnmapDrive('D');
    EXPECT_EQ(listed.ok, 1u);
    EXPECT_EQ(listed.names, (std::vector<std::string>{"top", fits + "\\a", over + "\\z"}));
    for (const FileEntry* e = appState.sourceList.next; e; e = e->next)
        EXPECT_EQ(e->find.cchName, std::strlen(e->find.achName));
    EXPECT_EQ(listed.count, 3u);
    EXPECT_EQ(listed.bytes, 4u + 1 + 3);  // the 2 bytes left out are not counted
    EXPECT_EQ(listed.gaps.count, 1u);
    EXPECT_EQ(listed.gaps.named, (std::vector<std::string>{"D:\\" + over}));
    EXPECT_EQ(listed.gaps.reasons,
              (std::vector<std::string>{"a name in it would make a path longer than 255 characters"}));
}

// Pipes, sockets and devices are never listed, nor names that hold a
// backslash (no path can): each is named, with why, for the one message.
TEST_F(TreeListing, WhatCannotBeARowIsNamedWithWhy)
{
    struct Case {
        const char* what;
        std::function<bool()> make;
        std::string named, why;
    };
    sockaddr_un address{};
    int listening = -1;
    const Case cases[] = {
        {"a directory with a backslash",
         [&] {
             dir.makeDir("a\\b");
             dir.writeFile("a\\b/inside.c", "");
             return true;
         },
         "\"a\\b\" in " + dir.platform(), "a directory whose name holds a backslash, which no path can"},
        {"a file with a backslash",
         [&] {
             dir.writeFile("back\\slash.c", "");
             return true;
         },
         "\"back\\slash.c\" in " + dir.platform(), "a file whose name holds a backslash, which no path can"},
        {"a device", [&] { return mknod(dir.host("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         dir.platform("null"), "a device, not a file"},
        {"a pipe", [&] { return mkfifo(dir.host("pipe").c_str(), 0644) == 0; }, dir.platform("pipe"),
         "a pipe, not a file"},
        {"a socket below",
         [&] {
             address.sun_family = AF_UNIX;
             const std::string path = dir.host("sub/socket");
             if (path.size() >= sizeof address.sun_path) return false;
             std::strcpy(address.sun_path, path.c_str());
             listening = socket(AF_UNIX, SOCK_STREAM, 0);
             return ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         },
         dir.platform("sub/socket"), "a socket, not a file"},
    };
    dir.writeFile("top.c", "1");
    dir.makeDir("sub");
    dir.writeFile("sub/kept.c", "22");
    std::vector<std::string> named, why;
    for (const Case& c : cases) {
        if (c.make()) {
            named.push_back(c.named);
            why.push_back(c.why);
        } else if (std::string(c.what) != "a device") {  // a container may forbid device nodes
            ADD_FAILURE() << "cannot make " << c.what;
        }
    }
    // A hidden pipe is neither listed nor named while hidden names are not shown.
    mkfifo(dir.host(".hidden pipe").c_str(), 0644);

    Listed listed = scan(dir.platform());
    if (listening >= 0) close(listening);
    EXPECT_EQ(listed.ok, 1u);
    EXPECT_EQ(listed.names, (std::vector<std::string>{"top.c", "sub\\kept.c"}));
    EXPECT_EQ(listed.count, 2u);
    EXPECT_EQ(listed.gaps.count, named.size());
    EXPECT_EQ(listed.gaps.named, named);
    EXPECT_EQ(listed.gaps.reasons, why);
    EXPECT_TRUE(desktop::messageBoxes().empty());

    // Flat, the directory alone lists its files as always and names nothing.
    appState.includeSubdirectories = 0;
    Listed flat = scan(dir.platform());
    EXPECT_EQ(flat.names, std::vector<std::string>{"top.c"});
    EXPECT_EQ(flat.gaps.count, 0u);
}

// The user's Trash directories are no part of a tree, as the desktop's file
// manager shows none: the home Trash wherever it is met, .Trash and
// .Trash-$uid at the top of a mount; what was deleted never comes back as a
// difference. Directories of those names elsewhere, or another user's, are
// walked as any other.
TEST_F(TreeListing, TheUsersTrashDirectoriesAreLeftOut)
{
    const std::string own = ".Trash-" + std::to_string(getuid());
    dir.makeDir("m");
    if (mount("tmpfs", dir.host("m").c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
    mounts.push_back(dir.host("m"));
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string before = saved ? saved : "";
    setenv("XDG_DATA_HOME", dir.host("data").c_str(), 1);
    const std::vector<std::string> directories = {"data", "data/Trash", "data/Trash/files", "m/" + own,
                                                  "m/" + own + "/files", "m/.Trash", "m/.Trash/0",
                                                  "m/.Trash/0/files", "m/sub", "m/sub/" + own, "m/.Trash-65534",
                                                  "m/.Trash-65534/files", "Trash", "elsewhere", "elsewhere/" + own};
    for (const std::string& path : directories) dir.makeDir(path);
    const std::vector<std::string> files = {"data/Trash/files/home.c", "m/" + own + "/files/mine.c",
                                            "m/.Trash/0/files/shared.c", "m/kept.c", "m/sub/" + own + "/below.c",
                                            "m/.Trash-65534/files/theirs.c", "Trash/not-home.c",
                                            "elsewhere/" + own + "/not-top.c", "top.c"};
    for (const std::string& file : files) dir.writeFile(file, "");
    appState.showHiddenFiles = 1;

    Listed whole = scan(dir.platform());
    Listed top = scan(dir.platform("m"));
    Listed data = scan(dir.platform("data"));
    setenv("XDG_DATA_HOME", before.c_str(), 1);
    if (!saved) unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(whole.names, (std::vector<std::string>{"top.c", "elsewhere\\" + own + "\\not-top.c", "m\\kept.c",
                                                     "m\\.Trash-65534\\files\\theirs.c",
                                                     "m\\sub\\" + own + "\\below.c", "Trash\\not-home.c"}));
    EXPECT_EQ(whole.gaps.count, 0u);
    EXPECT_EQ(top.names,
              (std::vector<std::string>{"kept.c", ".Trash-65534\\files\\theirs.c", "sub\\" + own + "\\below.c"}));
    EXPECT_TRUE(data.names.empty());
}

TEST(ListingGaps, OneMessageNamesTheFirstFiveOfBothSidesAndCountsTheRest)
{
    ListingGaps source, target;
    EXPECT_EQ(gapsMessage(source, target), "");
    for (const char* path : {"C:\\s\\1", "C:\\s\\1", "C:\\s\\2", "C:\\s\\3", "C:\\s\\4"}) source.add(path, "why");
    target.add("C:\\t\\1", "a pipe, not a file");
    EXPECT_EQ(source.count, 4u);  // the same directory twice in a row is one
    EXPECT_EQ(gapsMessage(source, target),
              "These are left out of the comparison:"
              "\nC:\\s\\1 (why)\nC:\\s\\2 (why)\nC:\\s\\3 (why)\nC:\\s\\4 (why)\nC:\\t\\1 (a pipe, not a file)");
    for (const char* path : {"C:\\t\\2", "C:\\t\\3", "C:\\t\\4"}) target.add(path, "why");
    EXPECT_EQ(gapsMessage(source, target),
              "These are left out of the comparison:"
              "\nC:\\s\\1 (why)\nC:\\s\\2 (why)\nC:\\s\\3 (why)\nC:\\s\\4 (why)\nC:\\t\\1 (a pipe, not a file)"
              "\nand 3 more.");
}

class TreePairs : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        appState.hwndFrame = createFrame(&client);
        appState.hwndClient = client;
        createPairView(client);
        std::strcpy(mask, "*");
        appState.fileMask = mask;
        appState.screenMode = SCREEN_ALL;
        appState.includeSubdirectories = 1;
    }
    void TearDown() override
    {
        ClearPairView(appState.hwndContainer);
        WindowTest::TearDown();
    }

    // Every file of both trees at one stamp, but those a test sets after.
    void sameStamps()
    {
        for (const TempDir* side : {&source, &target})
            for (const auto& e : std::filesystem::recursive_directory_iterator(side->path()))
                if (e.is_regular_file()) setLocalMtime(e.path().string(), 2025, 6, 1, 12, 0, 0);
    }

    std::vector<ShownRow> build()
    {
        ULONG count;
        ULONGLONG bytes;
        ListingGaps gaps;
        ScanDirectory(&appState.sourceList, source.platform().c_str(), &count, &bytes, &gaps);
        ScanDirectory(&appState.targetList, target.platform().c_str(), &count, &bytes, &gaps);
        differences = BuildPairList();
        return shownRows();
    }

    HWND client = 0;
    char mask[261];
    TempDir source, target;
    ULONG differences = 0;
};

TEST_F(TreePairs, RowsPairByTheWholePathInTreeOrder)
{
    for (const TempDir* side : {&source, &target}) {
        side->writeFile("a.b", "");
        side->makeDir("a");
        side->writeFile("a/x", "");
        side->makeDir("a/deep");
        side->writeFile("a/deep/y", "");
    }
    source.makeDir("a b");
    source.writeFile("a b/only-here", "");   // a directory on one side only
    target.writeFile("a/z", "");
    target.writeFile("x", "");                // the same name as a\x, a level up: no pair
    sameStamps();  // written a moment apart, the two sides' files could fall in two seconds
    setLocalMtime(source.host("a/deep/y"), 2026, 3, 15, 13, 45, 58);
    setLocalMtime(target.host("a/deep/y"), 2026, 3, 15, 13, 45, 56);

    EXPECT_EQ(build(), (std::vector<ShownRow>{{"a.b", "  ", "a.b"},
                                              {"-", "  ", "x"},
                                              {"a\\x", "  ", "a\\x"},
                                              {"-", "  ", "a\\z"},
                                              {"a\\deep\\y", ">>", "a\\deep\\y"},
                                              {"a b\\only-here", "  ", "-"}}));
    EXPECT_EQ(differences, 4u);
}

TEST_F(TreePairs, LetterCaseInDirectoryNamesPairsOnlyOneWithOne)
{
    source.makeDir("Sub");
    source.writeFile("Sub/a", "");
    target.makeDir("sub");
    target.writeFile("sub/a", "");
    target.makeDir("Two");
    target.writeFile("Two/f", "");
    target.makeDir("two");
    target.writeFile("two/f", "");
    source.makeDir("two");
    source.writeFile("two/f", "");
    sameStamps();

    EXPECT_EQ(build(), (std::vector<ShownRow>{{"Sub\\a", "  ", "sub\\a"},   // one with one: a pair
                                              {"-", "  ", "Two\\f"},        // two of a kind: the exact path only
                                              {"two\\f", "  ", "two\\f"}}));
    EXPECT_EQ(differences, 1u);
}

}  // namespace
