// What the benchmarks share: their clock, the spread of a column of timings,
// a host path in the platform's form, and a complete profile so that no first-run dialog waits for a user.
#pragma once

#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

// Seconds from `start` until now.
inline double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Spread {
    double min, median, max;
};

inline Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

// A host path as the platform names it, on drive C: with backslashes.
inline std::string platformPath(const std::filesystem::path& host)
{
    std::string path = "C:" + host.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

inline void seedProfile()
{
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Editor", "E.EXE");
    PrfWriteProfileString(HINI_USERPROFILE, "Tandrel", "Compare", "KERLWISE.EXE");
    FATTRS font{};
    font.usRecordLength = sizeof font;
    std::strcpy(font.szFacename, "DejaVu Sans");
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "FAttrs", &font, sizeof font);
    USHORT size = 9;
    PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "PSize", &size, sizeof size);
}
