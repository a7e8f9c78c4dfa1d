// The Trash on a file system without hard links (FAT and exFAT: most USB
// sticks and SD cards). A copy that replaces a file keeps the old one in the
// stick's own Trash as Delete does, by moving it there, not by a second name.
#include "platform/DosFiles.h"
#include "platform/PlatformDrives.h"
#include "tests/support/FileTestHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrashInfoFields.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An exFAT image made by mkfs.exfat, on a loop device, mounted through FUSE
// (exfat-fuse), which needs no kernel driver of its own; the test skips
// where any of these is missing.
class FatStick : public testing::Test {
protected:
    void SetUp() override
    {
        platformResetDrives();
        const std::string image = work.host("stick.img"), point = work.host("stick");
        work.makeDir("stick");
        const std::string make = "truncate -s 16M '" + image + "' && mkfs.exfat '" + image + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) GTEST_SKIP() << "mkfs.exfat is missing";
        FILE* attach = popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r");
        char device[64] = "";
        if (!attach || !std::fgets(device, sizeof device, attach) || pclose(attach) != 0)
            GTEST_SKIP() << "no loop device here";
        loop = std::string(device, std::strcspn(device, "\n"));
        // As a desktop mounts a stick: closed to others' writes (a Trash
        // that others may write to is never used).
        const std::string mountIt = "mount.exfat-fuse -o umask=022 '" + loop + "' '" + point + "' >/dev/null 2>&1";
        if (std::system(mountIt.c_str()) != 0 || lstatOf(point).st_dev == lstatOf(work.path()).st_dev)
            GTEST_SKIP() << "an exFAT image cannot be mounted here";
        mounted = true;
        top = point;
        ASSERT_EQ(mkdir(host("sub").c_str(), 0755), 0);
        writeTo(host("sub/f"), "the old file");
        work.writeFile("new", "the new file");
    }
    void TearDown() override
    {
        if (mounted) std::system(("umount '" + top + "' >/dev/null 2>&1").c_str());
        if (!loop.empty()) std::system(("losetup -d '" + loop + "' >/dev/null 2>&1").c_str());
    }
    std::string host(const std::string& name) const { return top + "/" + name; }
    static void writeTo(const std::string& host, const std::string& content)
    {
        FILE* file = std::fopen(host.c_str(), "w");
        ASSERT_TRUE(file);
        std::fputs(content.c_str(), file);
        std::fclose(file);
    }

    TempDir work;
    std::string loop, top;
    bool mounted = false;
};

TEST_F(FatStick, ACopyOverAFileKeepsTheOldOneInTheTrashOfTheStick)
{
    ASSERT_NE(link(host("sub/f").c_str(), host("sub/second").c_str()), 0) << "this file system gives hard links";
    const std::string trash = host(".Trash-" + std::to_string(geteuid()));
    DosResetErrorText();
    const APIRET copied = DosCopy(work.platform("new").c_str(), platformPathOf(host("sub/f")).c_str(),
                                  DCPY_EXISTING | DCPY_KEEPREPLACED);
    char words[200];
    DosQueryErrorText(copied, words, sizeof words);
    ASSERT_EQ(copied, NO_ERROR) << words;
    EXPECT_EQ(readFile(host("sub/f")), "the new file");
    EXPECT_EQ(readFile(trash + "/files/f"), "the old file");
    EXPECT_EQ(infoFields(trash + "/info/f.trashinfo")["Path"], "sub/f");
    EXPECT_EQ(entriesOf(host("sub")), std::vector<std::string>{"f"}) << "no temporary file is left";

    // Delete on the same stick takes the new one beside it.
    ASSERT_EQ(DosTrash(platformPathOf(host("sub/f")).c_str()), NO_ERROR);
    EXPECT_FALSE(exists(host("sub/f")));
    EXPECT_EQ(readFile(trash + "/files/f.2"), "the new file");
    EXPECT_EQ(readFile(trash + "/files/f"), "the old file");
}

}  // namespace
