// A compare run of two trees: what neither walk could read is named in one
// message for the whole run, and the rest is compared.
#include "engine/CompareRun.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempDir.h"
#include "view/ContainerOperations.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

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
