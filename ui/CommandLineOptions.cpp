/*
 * Reads the leading options of the command line into a ComparisonOptions, stopping at the first
 * word that is not an option or just after "--". takeOptions walks argv once and hands each word
 * to helpers: short letter groups, the long choices, and --exclude with its pattern. The pattern
 * is checked with excludePatternFault before it is kept. --help, -h and --version print and end
 * the run with status 0. Any unknown or unusable option prints to standard error and yields status
 * 2.
 */
#include "CommandLineOptions.h"

#include "engine/ExcludePatterns.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* USAGE =
    "Usage: tandrel [SOURCE TARGET]\n"
    "       tandrel DIRECTORY\n"
    "       tandrel [-r] [-a] [--contents] [--exclude PATTERN]...\n"
    "               [SOURCE TARGET | DIRECTORY]\n"
    "       tandrel REMOVE_TANDREL_NOW\n"
    "       tandrel --help | --version\n"
    "\n"
    "Compares two directories side by side and brings them into line.\n"
    "\n"
    "  SOURCE TARGET       compare the two directories at once\n"
    "  DIRECTORY           open Select Directories with DIRECTORY as the source\n"
    "  (no argument)       open Select Directories\n"
    "  REMOVE_TANDREL_NOW  ask whether to remove the settings (any letter case)\n"
    "  -r, --recursive     compare the subdirectories too, the whole trees\n"
    "  -a, --all           list hidden files (names beginning with .) too\n"
    "  --contents          after listing, read the pairs of one size and mark\n"
    "                      which hold the same bytes (Esc stops the reading)\n"
    "  --exclude PATTERN   leave out the names PATTERN matches (*, ?, [...]) at\n"
    "                      any depth, a directory with all below it; PATTERN/\n"
    "                      matches directories only; may be given again\n"
    "  --help              print this text and exit\n"
    "  --version           print the name and version and exit\n"
    "  --                  end of the options: a directory may begin with -\n"
    "\n"
    "A directory is a host path (/home/me/work) or a drive path (D:\\data); a\n"
    "relative one is taken from the current directory. The settings are kept in\n"
    "$USER_INI, else $XDG_CONFIG_HOME/tandrel/user.ini, else\n"
    "~/.config/tandrel/user.ini. More in the manual: man tandrel\n";

// Takes a word of short options (-r, -a, -ra); false when it holds another.
bool takeShortOptions(const char* word, ComparisonOptions& chosen)
{
    // Works on a copy so that a word such as "-rx" leaves `chosen` as it was: "-ra" sets both
    // flags, while "-rx" sets none and is reported as unknown.
    ComparisonOptions taken = chosen;
    for (const char* letter = word + 1; *letter; ++letter) {
        if (*letter == 'r')
            taken.includeSubdirectories = true;
        else if (*letter == 'a')
            taken.showHiddenFiles = true;
        else
            return false;
    }
    // Only reached when every letter was r or a.
    chosen = taken;
    return true;
}

// Takes a long option that is a choice of its own (--recursive, --all,
// --contents); false when `word` is none of them.
bool takeLongChoice(const char* word, ComparisonOptions& chosen)
{
    if (std::strcmp(word, "--recursive") == 0)
        chosen.includeSubdirectories = true;
    else if (std::strcmp(word, "--all") == 0)
        chosen.showHiddenFiles = true;
    else if (std::strcmp(word, "--contents") == 0)
        chosen.readContents = true;
    else
        return false;
    return true;
}

// Takes the pattern of --exclude PATTERN (the next word, moving `at` on to
// it) or of --exclude=PATTERN; false, after the message, when there is none
// or it cannot be used.
bool takeExclude(int argc, char** argv, int& at, ComparisonOptions& chosen)
{
    const char* word = argv[at];
    const char* pattern = nullptr;
    // 10 is the length of "--exclude=", so the pattern begins right after the equals sign.
    if (std::strncmp(word, "--exclude=", 10) == 0)
        pattern = word + 10;
    else if (at + 1 < argc)
        pattern = argv[++at];
    // Null only for a trailing --exclude with no word after it; "--exclude=" gives an empty
    // pattern, which still goes to the check below.
    if (!pattern) {
        std::fprintf(stderr, "tandrel: --exclude needs a pattern\n\n%s", USAGE);
        return false;
    }
    if (std::string fault = excludePatternFault(pattern); !fault.empty()) {
        std::fprintf(stderr, "tandrel: --exclude \"%s\": %s\n", pattern, fault.c_str());
        return false;
    }
    // Patterns are kept in the order given, and repeats are not merged.
    chosen.excludePatterns.push_back(pattern);
    return true;
}

}  // namespace

const char* usageText() { return USAGE; }

int takeOptions(int argc, char** argv, int& first, ComparisonOptions& chosen)
{
    // `first` is the loop index itself, so on a normal end it is argc and on a break it points at
    // the first argument.
    for (first = 1; first < argc; ++first) {
        const char* word = argv[first];
        if (std::strcmp(word, "--") == 0) {
            ++first;
            break;
        }
        // A bare word, or a lone "-", stops the options there, so options after the first argument
        // are taken as arguments.
        if (word[0] != '-' || word[1] == '\0') break;  // an argument; "-" alone is a name
        // "-h" is accepted here too, although the usage text does not list it.
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (std::strcmp(word, "--version") == 0) {
            std::printf("Tandrel %s\n", TANDREL_VERSION);
            return 0;
        }
        // The long choices are tried before --exclude and the short letters; a word that matches
        // none of them falls through to the checks below.
        if (takeLongChoice(word, chosen)) continue;
        if (std::strcmp(word, "--exclude") == 0 || std::strncmp(word, "--exclude=", 10) == 0) {
            if (!takeExclude(argc, argv, first, chosen)) return 2;
            continue;
        }
        // A word beginning "--" is never read as short letters, so "--ra" is reported as unknown.
        if (word[1] != '-' && takeShortOptions(word, chosen)) continue;
        std::fprintf(stderr, "tandrel: unknown option %s\n\n%s", word, USAGE);
        return 2;
    }
    // -1 tells the caller to go on with the arguments from `first`.
    return -1;
}
