#include "DirectoryPath.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Adds the names of `text` to `parts`: blanks between separators and "."
// are skipped, ".." takes the last name off but never climbs above the root.
void addNames(std::vector<std::string>& parts, const char* text)
{
    std::string name;
    for (const char* c = text;; ++c) {
        if (*c && !isSeparator(*c)) {
            name += *c;
            continue;
        }
        if (name == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!name.empty() && name != ".") {
            parts.push_back(name);
        }
        name.clear();
        if (!*c) return;
    }
}

}  // namespace

bool absoluteDirectory(PCSZ directory, PSZ path)
{
    path[0] = '\0';
    char letter = 'C';
    const char* rest = directory;
    if (directory[0] && directory[1] == ':') {
        letter = directory[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
        rest = directory + 2;
    }

    std::vector<std::string> parts;
    if (!isSeparator(rest[0])) {
        // Relative to the drive's current directory, which for C: is where
        // the program was started; a drive that does not exist has none, so
        // its root stands and the scan reports it.
        char current[CCHMAXPATH + 1] = "";
        ULONG length = sizeof current;
        APIRET rc = DosQueryCurrentDir(static_cast<ULONG>(static_cast<unsigned char>(letter)) - 64,
                                       reinterpret_cast<PBYTE>(current), &length);
        if (rc == ERROR_FILENAME_EXCED_RANGE) return false;
        if (rc == NO_ERROR) addNames(parts, current);
    }
    addNames(parts, rest);

    std::string result{letter, ':', '\\'};
    for (size_t i = 0; i < parts.size(); ++i) result += (i ? "\\" : "") + parts[i];
    // Room for a name within it: "\" and one character.
    if (result.size() + 2 > CCHMAXPATH) return false;
    std::memcpy(path, result.c_str(), result.size() + 1);
    return true;
}
