#include "ui/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Taken {
    int status;
    int first;
    ComparisonOptions chosen;
};

Taken take(std::vector<std::string> words)
{
    words.insert(words.begin(), "tandrel");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    Taken taken{0, 0, {}};
    testing::internal::CaptureStderr();
    taken.status = takeOptions(static_cast<int>(words.size()), argv.data(), taken.first, taken.chosen);
    testing::internal::GetCapturedStderr();
    return taken;
}

// -r and -a (--recursive, --all) in front of the directories choose whole
// trees and hidden files; after "--", or after the first directory, they
// are names; anything else that looks like an option is refused.
TEST(CommandLineOptions, RecursiveAndAllChooseTreesAndHiddenFiles)
{
    struct Case {
        std::vector<std::string> words;
        int status;
        int first;  // of the directories, when the program goes on
        bool subdirectories, hidden;
    };
    const Case cases[] = {
        {{"A", "B"}, -1, 1, false, false},
        {{"-r", "A", "B"}, -1, 2, true, false},
        {{"--recursive", "A", "B"}, -1, 2, true, false},
        {{"-a", "A", "B"}, -1, 2, false, true},
        {{"--all", "A", "B"}, -1, 2, false, true},
        {{"-r", "-a", "A", "B"}, -1, 3, true, true},
        {{"--all", "--recursive"}, -1, 3, true, true},
        {{"-ra", "A"}, -1, 2, true, true},
        {{"-ar", "-r", "A", "B"}, -1, 3, true, true},
        {{"--", "-r", "-a"}, -1, 2, false, false},
        {{"-r", "--", "-a", "B"}, -1, 3, true, false},
        {{"A", "-r", "B"}, -1, 1, false, false},
        {{"-r", "-"}, -1, 2, true, false},
        {{"-rx", "A", "B"}, 2, 0, false, false},
        {{"-R", "A", "B"}, 2, 0, false, false},
        {{"--recursive=yes", "A", "B"}, 2, 0, false, false},
        {{"--al", "A", "B"}, 2, 0, false, false},
        {{"-r", "--bogus"}, 2, 0, false, false},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& word : c.words) words += word + " ";
        SCOPED_TRACE(words);
        const Taken taken = take(c.words);
        EXPECT_EQ(taken.status, c.status);
        if (c.status < 0) {
            EXPECT_EQ(taken.first, c.first);
            EXPECT_EQ(taken.chosen.includeSubdirectories, c.subdirectories);
            EXPECT_EQ(taken.chosen.showHiddenFiles, c.hidden);
        }
    }
}

// --contents, among the other options, asks for a content compare after
// the first listing; a near miss is refused.
TEST(CommandLineOptions, ContentsAsksForAContentCompare)
{
    struct Case {
        std::vector<std::string> words;
        int status;
        bool contents;
    };
    const Case cases[] = {
        {{"--contents", "A", "B"}, -1, true},
        {{"-r", "--contents", "-a", "A", "B"}, -1, true},
        {{"A", "B"}, -1, false},
        {{"--", "--contents", "B"}, -1, false},
        {{"--content", "A", "B"}, 2, false},
    };
    for (const Case& c : cases) {
        const Taken taken = take(c.words);
        EXPECT_EQ(taken.status, c.status) << c.words[0];
        EXPECT_EQ(taken.chosen.readContents, c.contents) << c.words[0];
    }
}

// --exclude takes the next word (or what follows "="), as often as given,
// in order; a missing pattern, or one that names a path, is refused with
// why and nothing runs.
TEST(CommandLineOptions, ExcludeTakesOnePatternEachTime)
{
    struct Case {
        std::vector<std::string> words;
        int status;
        int first;
        std::vector<std::string> patterns;
        const char* message;  // the start of what standard error says
    };
    const Case cases[] = {
        {{"--exclude", ".git", "A", "B"}, -1, 3, {".git"}, ""},
        {{"--exclude", "*.o", "-r", "--exclude=build/", "A", "B"}, -1, 5, {"*.o", "build/"}, ""},
        {{"--exclude", "-r", "A"}, -1, 3, {"-r"}, ""},  // the next word, whatever it looks like
        {{"--exclude=[ab]*", "A"}, -1, 2, {"[ab]*"}, ""},
        {{"A", "--exclude", "x"}, -1, 1, {}, ""},
        {{"--", "--exclude", "x"}, -1, 2, {}, ""},
        {{"--exclude"}, 2, 0, {}, "tandrel: --exclude needs a pattern\n"},
        {{"--exclude="}, 2, 0, {}, "tandrel: --exclude \"\": it names nothing\n"},
        {{"--exclude", "src/gen", "A", "B"}, 2, 0, {},
         "tandrel: --exclude \"src/gen\": a pattern is matched against one name, which holds no / or \\\n"},
        {{"--excludes", "x", "A"}, 2, 0, {}, "tandrel: unknown option --excludes\n"},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& word : c.words) words += word + " ";
        SCOPED_TRACE(words);
        std::vector<std::string> argv{"tandrel"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        std::vector<char*> pointers;
        for (std::string& word : argv) pointers.push_back(word.data());
        pointers.push_back(nullptr);
        int first = 0;
        ComparisonOptions chosen;
        testing::internal::CaptureStderr();
        const int status = takeOptions(static_cast<int>(argv.size()), pointers.data(), first, chosen);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message);
        if (c.status < 0) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(chosen.excludePatterns, c.patterns);
        }
    }
}

// The usage names both, long and short, the content compare and the
// exclude patterns.
TEST(CommandLineOptions, TheUsageListsTheTreeOptions)
{
    const std::string usage = usageText();
    for (const char* form :
         {"-r, --recursive", "-a, --all", "  --contents", "  --exclude PATTERN",
          "[-r] [-a] [--contents] [--exclude PATTERN]...\n               [SOURCE TARGET | DIRECTORY]"})
        EXPECT_NE(usage.find(form), std::string::npos) << form;
    // Every line fits a terminal of 80 columns.
    for (size_t at = 0, end; (end = usage.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_LE(end - at, 80u) << usage.substr(at, end - at);
}

}  // namespace
