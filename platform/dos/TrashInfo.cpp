// Writes the info file's text. Unreserved here are the letters, digits and
// the marks - _ . ! ~ * ' ( ); with '/' they stay as they are, everything
// else is escaped, so a name with a newline cannot break the file's lines.
#include "TrashInfo.h"

#include <cstring>

namespace dos {

namespace {

bool staysAsItIs(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::strchr("-_.!~*'()/", c) != nullptr;
}

}  // namespace

std::string percentEncodePath(const std::string& path)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size() + path.size() / 4);
    for (unsigned char c : path) {
        if (staysAsItIs(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 15];
        }
    }
    return encoded;
}

std::string trashInfoText(const std::string& originalPath, time_t when)
{
    struct tm local {};
    localtime_r(&when, &local);
    char date[32];
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + percentEncodePath(originalPath) + "\nDeletionDate=" + date + "\n";
}

}  // namespace dos
