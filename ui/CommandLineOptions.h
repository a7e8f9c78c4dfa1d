// The options of the command line, taken before any window exists: what a
// Linux user types first (--help, --version) works without a display.
#pragma once

#include <string>
#include <vector>

// What the options chose of the comparisons: -r (--recursive) walks the
// subdirectories, -a (--all) lists hidden files too. Short ones may go
// together (-ra).
struct ComparisonOptions {
    bool includeSubdirectories = false;
    bool showHiddenFiles = false;
    bool readContents = false;  // --contents: the first listing is followed by a content compare
    // --exclude PATTERN (or --exclude=PATTERN), as often as wanted: names
    // every comparison leaves out, in the order given.
    std::vector<std::string> excludePatterns;
};

// Takes the options in front of the arguments: --help and --version print to
// standard output, an unknown option prints the usage to standard error.
// Returns the exit status when the program is to end there, or -1 to go on;
// `first` is then the index of the first argument that is not an option
// ("--" ends the options, so a directory may begin with "-"), and `chosen`
// holds the comparison options met on the way.
int takeOptions(int argc, char** argv, int& first, ComparisonOptions& chosen);

// The usage text, as --help prints it.
const char* usageText();
