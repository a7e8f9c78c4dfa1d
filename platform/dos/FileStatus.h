// Host file status in the platform's terms: dates, times and attributes.
#pragma once

#include "../DosFiles.h"

#include <sys/stat.h>

#include <ctime>

namespace dos {

// Local date and time words of a host time, two-second resolution. Times
// before 1980 show as 1 January 1980, times after 2107 as its last day.
void toDateTime(const timespec& time, FDATE& date, FTIME& clock);
// The stamps of one directory read, converted as toDateTime does; the zone
// is looked at once, when this is made, instead of for every stamp (reading
// the zone's globals costs more than converting a stamp). Used on the
// thread that made it.
class DirectoryStamps {
public:
    DirectoryStamps();
    void toDateTime(const timespec& time, FDATE& date, FTIME& clock) const;
};

// The host time of local date and time words; false when they name no time.
bool fromDateTime(FDATE date, FTIME clock, timespec& time);

// A size for the 32-bit fields: past 4 GiB - 1 it shows as 4 GiB - 1.
ULONG clampedSize(long long size);

// Read-only: no write permission bit set, whoever asks.
inline bool isReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// The platform attributes of an entry; the name decides hidden.
ULONG attributesOf(const struct stat& st, const char* name);

void fillFileStatus(const struct stat& st, const char* name, FILESTATUS3& status);

}  // namespace dos
