#pragma once

#include <string_view>

namespace dos {

// Matches a name against a mask of '*' (any run of characters) and '?' (one
// character), letters without regard to case. A mask ending in ".*" also
// matches the name without that extension, so "*.*" matches every name.
bool maskMatches(std::string_view mask, std::string_view name);

}  // namespace dos
