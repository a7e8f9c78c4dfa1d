/*
 * Matches a name against a wildcard mask, with letters folded to lower case and backtracking only
 * to the last '*' met; a mask ending in ".*" is tried again without it.
 */
#include "FileMask.h"

namespace dos {

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool wildcardMatches(std::string_view mask, std::string_view name)
{
    size_t m = 0, n = 0;
    size_t starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || fold(mask[m]) == fold(name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            // No match here, so the last star takes one more name character and matching resumes
            // just after that star.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace

bool maskMatches(std::string_view mask, std::string_view name)
{
    if (wildcardMatches(mask, name)) return true;
    // For example, "README" fails "*.*" because it has no dot, then matches the "*" left after
    // removing the ".*".
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*")
        return wildcardMatches(mask.substr(0, mask.size() - 2), name);
    return false;
}

}  // namespace dos
