// Reading a Trash's info files back, as the desktop's file manager reads
// them: the key=value lines, and the original path decoded byte for byte.
#pragma once

#include "TempDir.h"

#include <map>
#include <string>

// The key=value lines of an info file, and its first line under "[group]";
// a line without '=' under "[bad line]".
inline std::map<std::string, std::string> infoFields(const std::string& infoPath)
{
    std::map<std::string, std::string> fields;
    std::string text = readFile(infoPath);
    size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string row = text.substr(start, end - start);
        if (line++ == 0) fields["[group]"] = row;
        else if (size_t eq = row.find('='); eq != std::string::npos) fields[row.substr(0, eq)] = row.substr(eq + 1);
        else fields["[bad line]"] = row;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

// %XX decoded to the byte it stands for.
inline std::string decode(const std::string& encoded)
{
    std::string bytes;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            bytes += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += encoded[i];
        }
    }
    return bytes;
}
