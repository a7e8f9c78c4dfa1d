// A compare run of two trees: what neither walk could read is named in one
// message for the whole run, and the rest is compared.
#include "engine/CompareRun.h"
#include "platform/qt/QtContainerView.h"
#include "platform/win/Presentation.h"
#include "platform/win/WindowRecord.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "view/ContainerOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int SOURCE_NAME = 0, MARK = 4;

win::WindowRecord& container() { return *win::findWindow(appState.hwndContainer); }

class TreeCompareRun : public MainWindowTest {
protected:
    // A subdirectory that the platform cannot search: its search pattern
    // would pass 260 characters. Even root cannot read it.
    static std::string unreadable(const TempDir& side, char last)
    {
        std::string name(260 - side.platform().size() - 1, 'L');
        name += last;
        side.makeDir(name);
        side.writeFile(name + "/lost.c", "");
        return side.platform(name);
    }

    std::vector<desktop::MessageBoxSeen> warnings()
    {
        std::vector<desktop::MessageBoxSeen> seen;
        for (const desktop::MessageBoxSeen& box : desktop::messageBoxes())
            if (box.caption == "Tandrel") seen.push_back(box);
        return seen;
    }

    TempDir source, target;
};

TEST_F(TreeCompareRun, NamesWhatCouldNotBeReadInOneMessageAndComparesTheRest)
{
    std::vector<std::string> lost;
    for (char last : {'1', '2', '3', '4'}) lost.push_back(unreadable(source, last));
    for (char last : {'1', '2', '3', '4'}) lost.push_back(unreadable(target, last));
    source.writeFile("a.c", "1");
    target.writeFile("a.c", "1");
    setLocalMtime(source.host("a.c"), 2025, 6, 1, 12, 0, 0);
    setLocalMtime(target.host("a.c"), 2025, 6, 1, 12, 0, 0);
    source.makeDir("sub");
    source.writeFile("sub/b.c", "22");
    appState.includeSubdirectories = 1;

    compare(source.platform(), target.platform());
    auto boxes = warnings();
    ASSERT_EQ(boxes.size(), 1u);
    std::string expected = "These are left out of the comparison:";
    for (size_t i = 0; i < 5; ++i)
        expected += "\n" + lost[i] + " (could not be read: The path would pass 260 characters)";
    expected += "\nand 3 more.";
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
    EXPECT_EQ(itemText(ID_SOURCE_SUMMARY), source.platform() + "\n2 files\n3 bytes");
    ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 2);
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 1, 0), "sub\\b.c");
    EXPECT_EQ(appState.differences.load(), 1u);
    EXPECT_EQ(directoriesShown, 0);

    // Each run reports afresh; the directory alone has nothing to report.
    compare(source.platform(), target.platform());
    EXPECT_EQ(warnings().size(), 2u);
    appState.includeSubdirectories = 0;
    compare(source.platform(), target.platform());
    EXPECT_EQ(warnings().size(), 2u);
    EXPECT_EQ(desktop::shownRowCount(appState.hwndContainer), 1);
}

// In a tree a symbolic link is a row of its own: two links compare by the
// path they hold, a link against a file always differs, and the name cell's
// tool tip says what the link holds. The same with hidden files shown in
// the directory alone; without either, links are the files they name.
TEST_F(TreeCompareRun, LinksCompareByThePathTheyHold)
{
    struct Pair {
        const char* name;
        const char* sourceLink;  // the path the source's link holds, or none: a file
        const char* targetLink;
        int sourceYear, targetYear;
        const char* mark;
    };
    const Pair pairs[] = {
        {"a-same", "x", "x", 2020, 2024, "  "},
        {"b-other-one-time", "x", "y", 2024, 2024, "<>"},
        {"c-other-source-newer", "x", "y", 2024, 2020, ">>"},
        {"d-link-and-file", "x", nullptr, 2024, 2024, "<>"},
        {"e-file-and-link", nullptr, "x", 2020, 2024, "<<"},
        {"f-files", nullptr, nullptr, 2024, 2024, "  "},
    };
    auto make = [](const TempDir& side, const std::string& name, const char* link, int year) {
        if (link)
            ASSERT_EQ(symlink(link, side.host(name).c_str()), 0);
        else
            side.writeFile(name, "x");
        struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
        struct tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = 5;
        local.tm_mday = 1;
        local.tm_hour = 12;
        local.tm_isdst = -1;
        times[1].tv_sec = mktime(&local);
        ASSERT_EQ(utimensat(AT_FDCWD, side.host(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    for (const Pair& p : pairs) {
        make(source, p.name, p.sourceLink, p.sourceYear);
        make(target, p.name, p.targetLink, p.targetYear);
    }
    ASSERT_EQ(symlink("nowhere", source.host("g-dangling").c_str()), 0);

    for (bool tree : {true, false}) {
        SCOPED_TRACE(tree ? "subdirectories" : "hidden files");
        appState.includeSubdirectories = tree ? 1 : 0;
        appState.showHiddenFiles = tree ? 0 : 1;
        compare(source.platform(), target.platform());
        ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 7);
        ULONG differences = 1;  // the dangling link on one side
        for (int row = 0; row < 6; ++row) {
            SCOPED_TRACE(pairs[row].name);
            EXPECT_EQ(desktop::cellText(appState.hwndContainer, row, SOURCE_NAME), pairs[row].name);
            EXPECT_EQ(desktop::cellText(appState.hwndContainer, row, MARK), pairs[row].mark);
            differences += std::string(pairs[row].mark) != "  " ? 1 : 0;
            // The first line: a cut name follows on a line of its own.
            std::string sourceTip = present::containerCellToolTip(container(), row, SOURCE_NAME);
            sourceTip = sourceTip.substr(0, sourceTip.find('\n'));
            if (pairs[row].sourceLink)
                EXPECT_EQ(sourceTip, "Symbolic link to " + std::string(pairs[row].sourceLink));
            else
                EXPECT_EQ(sourceTip.rfind("Symbolic link", 0), std::string::npos) << sourceTip;
        }
        EXPECT_EQ(desktop::cellText(appState.hwndContainer, 6, SOURCE_NAME), "g-dangling");
        EXPECT_EQ(present::containerCellToolTip(container(), 6, SOURCE_NAME).rfind("Symbolic link to nowhere", 0), 0u);
        EXPECT_EQ(present::containerCellToolTip(container(), 1, MARK), "Two links holding other paths");
        EXPECT_EQ(present::containerCellToolTip(container(), 3, MARK), "A link against a file");
        EXPECT_EQ(appState.differences.load(), differences);
    }

    // Neither: a link is the file it names, and one naming nothing is not
    // listed (every link here names nothing): the files alone are rows.
    appState.includeSubdirectories = 0;
    appState.showHiddenFiles = 0;
    compare(source.platform(), target.platform());
    ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 3);
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 0, SOURCE_NAME), "");  // d's file in the target alone
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 1, SOURCE_NAME), "e-file-and-link");
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 2, SOURCE_NAME), "f-files");
}

// A pipe on one side and a directory whose name holds a backslash on the
// other are named in the same one message, and no row stands for them.
TEST_F(TreeCompareRun, NamesPipesAndNamesWithABackslashInTheSameMessage)
{
    for (const TempDir* side : {&source, &target}) {
        side->writeFile("a.c", "1");
        setLocalMtime(side->host("a.c"), 2025, 6, 1, 12, 0, 0);
    }
    ASSERT_EQ(mkfifo(source.host("pipe").c_str(), 0644), 0);
    target.makeDir("x\\y");
    target.writeFile("x\\y/hidden from paths.c", "2");
    appState.includeSubdirectories = 1;
    appState.showHiddenFiles = 1;

    compare(source.platform(), target.platform());
    auto boxes = warnings();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "These are left out of the comparison:\n" + source.platform("pipe") +
                                 " (a pipe, not a file)\n\"x\\y\" in " + target.platform() +
                                 " (a directory whose name holds a backslash, which no path can)");
    ASSERT_EQ(desktop::shownRowCount(appState.hwndContainer), 1);
    EXPECT_EQ(desktop::cellText(appState.hwndContainer, 0, 0), "a.c");
    EXPECT_EQ(appState.differences.load(), 0u);
}

}  // namespace
