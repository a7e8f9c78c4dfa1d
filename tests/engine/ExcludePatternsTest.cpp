// The exclude patterns: how a shell pattern matches one name, and how the
// text of patterns is read.
#include "engine/ExcludePatterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ExcludePatterns, AShellPatternMatchesTheWholeName)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {".git", ".git", true},
        {".git", ".github", false},   // the whole name, not a part
        {".git", "x.git", false},
        {"*.o", "main.o", true},
        {"*.o", ".o", true},          // '*' takes a leading dot too, and nothing
        {"*.o", "main.obj", false},
        {"*.O", "main.o", true},      // letters without regard to case, as the pairing
        {"CVS", "cvs", true},
        {"a*b*c", "aXbYbZc", true},   // '*' gives back what the rest needs
        {"a*b*c", "aXbYbZ", false},
        {"*", "anything", true},
        {"**x", "x", true},
        {"?", "a", true},
        {"?", "ab", false},
        {"??.c", "ab.c", true},
        {"[abc].c", "b.c", true},
        {"[abc].c", "d.c", false},
        {"[a-c]1", "B1", true},       // a range folds as well
        {"[!a-c]1", "d1", true},
        {"[!a-c]1", "a1", false},
        {"[^x]", "y", true},
        {"[]]", "]", true},           // a ']' first is a member
        {"[x", "[x", true},           // never closed: the '[' stands for itself
        {"[x", "x", false},
        {"build", "build", true},
        {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(patternMatches(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
}

TEST(ExcludePatterns, ATextIsSplitAtSpacesAndAFinalSlashMeansDirectoriesOnly)
{
    ExcludePatterns exclude;
    EXPECT_TRUE(addExcludeText(exclude, "  .git *.o   build/ "));
    ASSERT_EQ(exclude.patterns.size(), 3u);
    EXPECT_EQ(exclude.patterns[0].name, ".git");
    EXPECT_FALSE(exclude.patterns[0].directoriesOnly);
    EXPECT_EQ(exclude.patterns[2].name, "build");
    EXPECT_TRUE(exclude.patterns[2].directoriesOnly);

    EXPECT_TRUE(isExcluded(exclude, ".git", true));
    EXPECT_TRUE(isExcluded(exclude, ".git", false));
    EXPECT_TRUE(isExcluded(exclude, "build", true));
    EXPECT_FALSE(isExcluded(exclude, "build", false));  // a file named build stays
    EXPECT_TRUE(isExcluded(exclude, "x.o", false));
    EXPECT_FALSE(isExcluded(exclude, "x.c", false));

    ExcludePatterns none;
    EXPECT_TRUE(addExcludeText(none, ""));
    EXPECT_TRUE(addExcludeText(none, "   "));
    EXPECT_TRUE(addExcludeText(none, nullptr));
    EXPECT_TRUE(none.patterns.empty());
    EXPECT_FALSE(isExcluded(none, "anything", true));
}

// A pattern holds one name: a path in it, or nothing, is refused with why,
// and the rest of the text is kept.
TEST(ExcludePatterns, APatternThatNamesAPathOrNothingIsRefused)
{
    struct Case {
        const char* pattern;
        bool usable;
    };
    const Case cases[] = {
        {"build/", true}, {"a/b", false}, {"a/b/", false}, {"/", false},
        {"//", false},    {"a\\b", false}, {"sub\\", false}, {"a//", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(excludePatternFault(c.pattern).empty(), c.usable);
        ExcludePatterns exclude;
        EXPECT_EQ(addExcludePattern(exclude, c.pattern), c.usable);
        EXPECT_EQ(exclude.patterns.size(), c.usable ? 1u : 0u);
    }
    ExcludePatterns exclude;
    std::string refused;
    EXPECT_FALSE(addExcludeText(exclude, "*.o src/gen *.tmp x/y", &refused));
    EXPECT_EQ(refused, "\"src/gen\": a pattern is matched against one name, which holds no / or \\");
    ASSERT_EQ(exclude.patterns.size(), 2u);
    EXPECT_EQ(exclude.patterns[1].name, "*.tmp");
}

TEST(ExcludePatterns, VersionControlDirectoriesAreDirectoriesOnly)
{
    ExcludePatterns exclude;
    EXPECT_TRUE(addExcludeText(exclude, VERSION_CONTROL_PATTERNS));
    for (const char* name : {".git", ".hg", ".svn", ".bzr", "CVS"}) {
        EXPECT_TRUE(isExcluded(exclude, name, true)) << name;
        EXPECT_FALSE(isExcluded(exclude, name, false)) << name;  // a worktree's .git file is listed
    }
    EXPECT_FALSE(isExcluded(exclude, ".gitignore", false));
    EXPECT_FALSE(isExcluded(exclude, ".github", true));
}

}  // namespace
