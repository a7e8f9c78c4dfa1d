#include "ExcludePatterns.h"

#include <algorithm>
#include <cstring>

const char* const VERSION_CONTROL_PATTERNS = ".git/ .hg/ .svn/ .bzr/ CVS/";

namespace {

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool sameLetter(unsigned char a, unsigned char b) { return fold(a) == fold(b); }

// Where the set that opens at `open` ('[') closes, or npos when it never
// does (a lone '[' then stands for itself). A ']' first in the set is one
// of its members.
size_t setEnd(const std::string& pattern, size_t open)
{
    size_t at = open + 1;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) ++at;
    if (at < pattern.size() && pattern[at] == ']') ++at;
    return pattern.find(']', at);
}

bool inRange(unsigned char low, unsigned char high, unsigned char c)
{
    return (low <= c && c <= high) || (fold(low) <= fold(c) && fold(c) <= fold(high));
}

// Whether `c` is in the set pattern[open..close].
bool inSet(const std::string& pattern, size_t open, size_t close, unsigned char c)
{
    size_t at = open + 1;
    bool negated = pattern[at] == '!' || pattern[at] == '^';
    if (negated) ++at;
    bool found = false;
    while (at < close) {
        auto low = static_cast<unsigned char>(pattern[at]);
        if (at + 2 < close && pattern[at + 1] == '-') {
            found = found || inRange(low, static_cast<unsigned char>(pattern[at + 2]), c);
            at += 3;
        } else {
            found = found || sameLetter(low, c);
            at += 1;
        }
    }
    return found != negated;
}

// Matches one character of the name at pattern[p] (not '*'); the length of
// the pattern it took, or 0 when the character does not match.
size_t matchOne(const std::string& pattern, size_t p, unsigned char c)
{
    if (pattern[p] == '?') return 1;
    if (pattern[p] == '[') {
        size_t close = setEnd(pattern, p);
        if (close != std::string::npos) return inSet(pattern, p, close, c) ? close - p + 1 : 0;
    }
    return sameLetter(static_cast<unsigned char>(pattern[p]), c) ? 1 : 0;
}

}  // namespace

bool patternMatches(const std::string& pattern, const char* name)
{
    // One pass with a single way back: to the last '*', taking one more
    // character of the name into it. Never worse than pattern times name.
    size_t p = 0, n = 0;
    const size_t length = std::strlen(name);
    size_t starP = std::string::npos, starN = 0;
    while (n < length) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        size_t taken = p < pattern.size() ? matchOne(pattern, p, static_cast<unsigned char>(name[n])) : 0;
        if (taken) {
            p += taken;
            n += 1;
        } else if (starP != std::string::npos) {
            p = starP;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string excludePatternFault(const std::string& pattern)
{
    std::string name = pattern;
    if (!name.empty() && name.back() == '/') name.pop_back();
    if (name.empty()) return "it names nothing";
    if (name.find_first_of("/\\") != std::string::npos)
        return "a pattern is matched against one name, which holds no / or \\";
    return {};
}

bool addExcludePattern(ExcludePatterns& exclude, const std::string& pattern)
{
    if (!excludePatternFault(pattern).empty()) return false;
    const bool directoriesOnly = pattern.back() == '/';
    exclude.patterns.push_back({directoriesOnly ? pattern.substr(0, pattern.size() - 1) : pattern, directoriesOnly});
    return true;
}

bool addExcludeText(ExcludePatterns& exclude, const char* text, std::string* refused)
{
    bool all = true;
    const std::string whole = text ? text : "";
    for (size_t at = whole.find_first_not_of(' '); at != std::string::npos; at = whole.find_first_not_of(' ', at)) {
        size_t end = std::min(whole.find(' ', at), whole.size());
        const std::string pattern = whole.substr(at, end - at);
        if (!addExcludePattern(exclude, pattern) && all) {
            all = false;
            if (refused) *refused = "\"" + pattern + "\": " + excludePatternFault(pattern);
        }
        at = end;
    }
    return all;
}

bool isExcluded(const ExcludePatterns& exclude, const char* name, bool directory)
{
    for (const ExcludePattern& pattern : exclude.patterns)
        if ((directory || !pattern.directoriesOnly) && patternMatches(pattern.name, name)) return true;
    return false;
}
