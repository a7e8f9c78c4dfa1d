// The worker and the Trash: while the setting is on, what Delete takes and what Copy and
// Move replace goes to the Trash of the file's own file system: the home
// Trash for the home's, the one at the top of any other (here a tmpfs).
#include "operations/OperationWorker.h"
#include "platform/PlatformDrives.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/FileTestHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrashInfoFields.h"
#include "tests/support/WorkerFixture.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Points the home Trash into a directory of its own for one case.
class PrivateTrash {
public:
    PrivateTrash()
    {
        const char* before = std::getenv("XDG_DATA_HOME");
        saved_ = before ? before : "";
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    }
    ~PrivateTrash() { setenv("XDG_DATA_HOME", saved_.c_str(), 1); }
    std::string trash() const { return data.host("Trash"); }

    TempDir data;

private:
    std::string saved_;
};

// A directory the command sees, by its host and its platform path.
struct Side {
    std::string host, platform;
    std::string hostFile(const std::string& name) const { return host + "/" + name; }
};

// A blank, a '%' and bytes that are no UTF-8: the info file keeps them all.
const std::string TRASHED_NAME = "old report 100% \xE9t\xE9.txt";

std::vector<std::string> infoNames(const std::vector<std::string>& names)
{
    std::vector<std::string> info;
    for (const std::string& name : names) info.push_back(name + ".trashinfo");
    return info;
}

class TrashCommands : public OperationWorker {
protected:
    void SetUp() override
    {
        OperationWorker::SetUp();
        appState.keepInTrash = 1;
    }

    // The source file "new" and, when asked, the target file "old".
    static void lay(const Side& from, const Side& to, bool target)
    {
        writeTo(from.hostFile(TRASHED_NAME), "new");
        if (target) writeTo(to.hostFile(TRASHED_NAME), "old");
    }

    static void writeTo(const std::string& host, const std::string& content)
    {
        FILE* file = std::fopen(host.c_str(), "wb");
        ASSERT_TRUE(file) << host;
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }

    void useSides(const Side& from, const Side& to)
    {
        setText(appState.sourceDir, from.platform);
        setText(appState.targetDir, to.platform);
        setBatchOf(from);
    }

    static void setBatchOf(const Side& side)
    {
        TempDir none;
        setBatch({TRASHED_NAME}, none);
        struct stat st;
        if (stat(side.hostFile(TRASHED_NAME).c_str(), &st) == 0) {
            appState.batch.next->fileSize = static_cast<ULONGLONG>(st.st_size);
            appState.batch.fileSize = appState.batch.next->fileSize;
        }
    }

    // What a file on one side holds; empty when it is not there.
    static std::string contentOf(const Side& side)
    {
        return exists(side.hostFile(TRASHED_NAME)) ? readFile(side.hostFile(TRASHED_NAME)) : "<none>";
    }
};

TEST_F(TrashCommands, WhatACommandTakesGoesToTheTrashOfItsFileSystem)
{
    enum Fs { HOME, OTHER };
    enum Drive { C, D };  // the target directory named through C: or through drive D:
    struct Case {
        const char* what;
        USHORT command;
        ULONG moveByCopy, keep;
        Fs targetFs;
        Drive targetDrive;
        bool targetBefore;
        std::string sourceAfter, targetAfter;
        const char* trashed;  // the content kept in the Trash of the target's file system; none when null
        bool fromSource;      // the kept file was the source file
        ULONG processed;
    };
    const Case cases[] = {
        {"delete", CMD_SOURCE_DELETE, 0, 1, HOME, C, true, "<none>", "old", "new", true, 1},
        {"delete on another file system", CMD_TARGET_DELETE, 0, 1, OTHER, C, true, "new", "<none>", "old", false, 1},
        {"delete for good", CMD_SOURCE_DELETE, 0, 0, HOME, C, true, "<none>", "old", nullptr, false, 1},
        {"copy replaces", CMD_COPY_TO_TARGET, 0, 1, HOME, C, true, "new", "new", "old", false, 1},
        {"copy replaces on another file system", CMD_COPY_TO_TARGET, 0, 1, OTHER, C, true,
         "new", "new", "old", false, 1},
        {"copy to a new name", CMD_COPY_TO_TARGET, 0, 1, OTHER, C, false, "new", "new", nullptr, false, 1},
        {"copy replaces for good", CMD_COPY_TO_TARGET, 0, 0, HOME, C, true, "new", "new", nullptr, false, 1},
        {"move by copy replaces on one file system", CMD_SOURCE_MOVE, 1, 1, HOME, D, true, "<none>", "new", "old",
         false, 1},
        // The move between drives is refused as another device: copied, then deleted.
        {"move replaces between drives on two file systems", CMD_SOURCE_MOVE, 0, 1, OTHER, D, true, "<none>", "new",
         "old", false, 1},
        {"move by copy replaces for good", CMD_SOURCE_MOVE, 1, 0, OTHER, D, true, "<none>", "new", nullptr, false, 1},
        {"move renames on one file system", CMD_SOURCE_MOVE, 0, 1, HOME, C, false, "<none>", "new", nullptr, false, 1},
        {"move copies across file systems on one drive", CMD_SOURCE_MOVE, 0, 1, OTHER, C, false, "<none>", "new",
         nullptr, false, 1},
        {"move onto a file on one drive fails", CMD_SOURCE_MOVE, 0, 1, HOME, C, true, "new", "old", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateTrash home;
        TempDir homeSide, homeOther;
        ScratchMount other("tmpfs");
        if (!other.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        mkdir(other.host("tgt").c_str(), 0755);
        const Side from{homeSide.path(), homeSide.platform()};
        const std::string targetHost = c.targetFs == HOME ? homeOther.path() : other.host("tgt");
        ASSERT_EQ(platformMapDrive('D', targetHost.c_str()), NO_ERROR);
        const Side to{targetHost, c.targetDrive == D ? std::string("D:\\") : platformPathOf(targetHost)};
        lay(from, to, c.targetBefore);
        useSides(from, to);
        if (c.command == CMD_TARGET_DELETE) setBatchOf(to);
        appState.moveByCopy = c.moveByCopy;
        appState.keepInTrash = c.keep;
        size_t boxesBefore = desktop::messageBoxes().size();

        run(c.command);

        EXPECT_EQ(contentOf(from), c.sourceAfter);
        EXPECT_EQ(contentOf(to), c.targetAfter);
        EXPECT_EQ(appState.processedCount, c.processed);
        EXPECT_EQ(boxTextsFrom(boxesBefore).size(), c.processed == 1 ? 0u : 1u);
        // The kept file in the Trash of its own file system, with where it was;
        // nothing in the other Trash, nothing left beside the files.
        const std::string otherTrash = other.host(".Trash-0");
        const std::string keptIn = c.targetFs == HOME || c.fromSource ? home.trash() : otherTrash;
        for (const std::string& trash : {home.trash(), otherTrash}) {
            SCOPED_TRACE(trash);
            const bool holds = c.trashed && trash == keptIn;
            const std::vector<std::string> names = holds ? std::vector<std::string>{TRASHED_NAME}
                                                         : std::vector<std::string>{};
            EXPECT_EQ(entriesOf(trash + "/files"), names);
            EXPECT_EQ(entriesOf(trash + "/info"), infoNames(names));
            if (!holds) continue;
            EXPECT_EQ(readFile(trash + "/files/" + TRASHED_NAME), c.trashed);
            const std::string path = decode(infoFields(trash + "/info/" + TRASHED_NAME + ".trashinfo")["Path"]);
            if (trash == otherTrash)
                EXPECT_EQ(path, "tgt/" + TRASHED_NAME) << "relative to the top of its file system";
            else
                EXPECT_EQ(path, (c.fromSource ? from : to).hostFile(TRASHED_NAME));
        }
        for (const Side& side : {from, to})
            EXPECT_EQ(entriesOf(side.host).size(), exists(side.hostFile(TRASHED_NAME)) ? 1u : 0u) << side.host;
        if (c.keep == 0) {
            EXPECT_FALSE(exists(home.trash()));
            EXPECT_FALSE(exists(otherTrash));
        }
        platformResetDrives();
    }
}

// Makes every further file on the tmpfs at `top` fail for want of inodes,
// but `spare` of them; true when it could.
bool useUpInodes(const std::string& top, int spare)
{
    const std::string fill = top + "/fill";
    if (mount(nullptr, top.c_str(), nullptr, MS_REMOUNT, "nr_inodes=64") != 0 || mkdir(fill.c_str(), 0755) != 0)
        return false;
    int made = 0;
    for (;; ++made) {
        int fd = open((fill + "/" + std::to_string(made)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if (errno != ENOSPC) return false;
            break;
        }
        close(fd);
    }
    for (int i = 1; i <= spare; ++i)
        if (unlink((fill + "/" + std::to_string(made - i)).c_str()) != 0) return false;
    return true;
}

// A file whose Trash cannot take it is neither deleted nor replaced: it
// stays whole where it was, the question comes, and nothing is left
// beside it or in the Trash.
TEST_F(TrashCommands, AFileTheTrashCannotTakeStaysWholeAndTheQuestionComes)
{
    enum class Unfit { NoTrash, TrashReadOnly, DiskFull };
    struct Fault {
        const char* what;
        Unfit unfit;
        bool targetOnOther;  // the target directory on the tmpfs, else on the home's file system
        const char* reason;  // the question's last line; $TRASH the Trash directory
    };
    const Fault faults[] = {
        {"no Trash may be used on its file system", Unfit::NoTrash, true,
         "The Trash $TRASH cannot be used: it is not a directory. To delete or replace it for good, clear \"Keep "
         "deleted and replaced files in the Trash\" under Configure"},
        {"the home Trash cannot be written", Unfit::TrashReadOnly, false, "Read-only file system"},
        {"its file system is full", Unfit::DiskFull, true, "No space left on device"},
    };
    struct Command {
        USHORT command;
        ULONG moveByCopy;
        const char* question;  // $S the source file, $T the target file
    };
    const Command commands[] = {
        {CMD_TARGET_DELETE, 0, "Couldn't delete $T"},
        {CMD_COPY_TO_TARGET, 0, "Couldn't copy $S to $T"},
        {CMD_SOURCE_MOVE, 1, "Couldn't move $S to $T"},
    };
    for (const Fault& f : faults) {
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(f.what) + ", command " + std::to_string(c.command));
            PrivateTrash home;
            TempDir homeSide, homeOther;
            ScratchMount other("tmpfs");
            if (!other.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
            mkdir(other.host("tgt").c_str(), 0755);
            const Side from{homeSide.path(), homeSide.platform()};
            const std::string targetHost = f.targetOnOther ? other.host("tgt") : homeOther.path();
            const Side to{targetHost, platformPathOf(targetHost)};
            lay(from, to, true);
            useSides(from, to);
            if (c.command == CMD_TARGET_DELETE) setBatchOf(to);
            appState.moveByCopy = c.moveByCopy;

            const std::string trash = f.targetOnOther ? other.host(".Trash-0") : home.trash();
            std::string readOnly;  // a read-only file system on the Trash's info/, private as a Trash's parts are
            if (f.unfit == Unfit::NoTrash) {
                writeTo(trash, "a file where the Trash would be");
            } else {
                for (const std::string& dir : {trash, trash + "/files", trash + "/info"}) mkdir(dir.c_str(), 0700);
            }
            if (f.unfit == Unfit::TrashReadOnly) {
                if (mount("none", (trash + "/info").c_str(), "tmpfs", MS_RDONLY, "mode=0700") != 0)
                    GTEST_SKIP() << "cannot mount a read-only tmpfs here";
                readOnly = trash + "/info";
            }
            // A copy takes one inode for itself before it keeps the old file.
            if (f.unfit == Unfit::DiskFull) {
                ASSERT_TRUE(useUpInodes(other.path(), c.command == CMD_TARGET_DELETE ? 0 : 1));
            }
            size_t boxesBefore = desktop::messageBoxes().size();

            run(c.command);

            if (!readOnly.empty()) umount2(readOnly.c_str(), MNT_DETACH);
            EXPECT_EQ(contentOf(from), "new");
            EXPECT_EQ(contentOf(to), "old");
            EXPECT_EQ(appState.processedCount, 0u);
            const std::string question = replaced(replaced(c.question, "$S", from.platform + "\\" + TRASHED_NAME), "$T",
                                                  to.platform + "\\" + TRASHED_NAME) + TAIL;
            const std::string reason = replaced(f.reason, "$TRASH", platformPathOf(trash));
            EXPECT_EQ(boxTextsFrom(boxesBefore), std::vector<std::string>{question + "\n" + reason});
            EXPECT_EQ(entriesOf(from.host), std::vector<std::string>{TRASHED_NAME});
            EXPECT_EQ(entriesOf(to.host), std::vector<std::string>{TRASHED_NAME}) << "no copy left beside it";
            EXPECT_TRUE(entriesOf(trash + "/files").empty());
            EXPECT_TRUE(entriesOf(trash + "/info").empty());
        }
    }
}

// Two files of one name, and a third, taken one after the other: each is
// kept under a name of its own, with where it was.
TEST_F(TrashCommands, FilesOfOneNameAreKeptSideBySide)
{
    PrivateTrash home;
    const Side from{source.path(), source.platform()}, to{target.path(), target.platform()};
    lay(from, to, true);
    useSides(from, to);
    run(CMD_COPY_TO_TARGET);  // keeps the old target
    setBatchOf(to);
    run(CMD_TARGET_DELETE);   // keeps its copy
    setBatchOf(from);
    run(CMD_SOURCE_DELETE);   // keeps the source
    EXPECT_TRUE(entriesOf(from.host).empty());
    EXPECT_TRUE(entriesOf(to.host).empty());
    struct Kept {
        std::string name, content, path;
    };
    const Kept kept[] = {{TRASHED_NAME, "old", to.hostFile(TRASHED_NAME)},
                         {TRASHED_NAME + ".2", "new", to.hostFile(TRASHED_NAME)},
                         {TRASHED_NAME + ".3", "new", from.hostFile(TRASHED_NAME)}};
    EXPECT_EQ(entriesOf(home.trash() + "/files").size(), 3u);
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(readFile(home.trash() + "/files/" + k.name), k.content);
        EXPECT_EQ(decode(infoFields(home.trash() + "/info/" + k.name + ".trashinfo")["Path"]), k.path);
    }
}


}  // namespace
