#include "FileStatus.h"

#include <cstring>
#include <limits>
#include <vector>

namespace dos {

ULONG clampedSize(long long size)
{
    if (size < 0) return 0;
    if (size > static_cast<long long>(std::numeric_limits<ULONG>::max()))
        return std::numeric_limits<ULONG>::max();
    return static_cast<ULONG>(size);
}

namespace {

// `value` / `by`, rounded down also below zero.
constexpr long long floorDivide(long long value, long long by)
{
    return value >= 0 ? value / by : (value - by + 1) / by;
}

// The offset of local time from UTC at `seconds`, as localtime_r gives it,
// kept per thread so that a directory's stamps cost arithmetic instead of a
// time-zone lookup each, in whatever order the directory gives them.
// Offsets change only at quarter hours, in every zone, and at most once
// within a UTC day (so in the zone data for every zone from 1980 to 2037):
// a day whose first and last seconds have the same offset has it all day. Such days are kept for the last 4,096 days
// seen; the few days with a change are kept by the quarter hour, for the
// last 1,024 quarters seen (a slot is a day's or quarter's number modulo
// the count).
class ZoneOffsets {
public:
    // The zone may be changed meanwhile (TZ and tzset): start again then.
    void lookAtZone()
    {
        const Zone zone{tzname[0], tzname[1], timezone, daylight};
        if (zone == zone_ && !days_.empty()) return;
        zone_ = zone;
        days_.assign(DAYS, DaySlot{});
        quarters_.assign(QUARTERS, QuarterSlot{});
    }

    // The offset in the zone lookAtZone last saw.
    bool at(time_t seconds, long& offset)
    {
        const time_t day = floorDivide(seconds, DAY);
        DaySlot& daySlot = days_[static_cast<size_t>(day) % DAYS];
        if (daySlot.day != day) {
            long first, last;
            if (!lookUp(day * DAY, first) || !lookUp(day * DAY + DAY - 1, last)) return false;
            daySlot = {day, first, first == last};
        }
        if (daySlot.uniform) {
            offset = daySlot.offset;
            return true;
        }
        const time_t quarter = floorDivide(seconds, QUARTER);
        QuarterSlot& quarterSlot = quarters_[static_cast<size_t>(quarter) % QUARTERS];
        if (quarterSlot.quarter != quarter) {
            long found;
            if (!lookUp(quarter * QUARTER, found)) return false;
            quarterSlot = {quarter, found};
        }
        offset = quarterSlot.offset;
        return true;
    }

private:
    static constexpr time_t DAY = 86400;
    static constexpr time_t QUARTER = 15 * 60;
    static constexpr size_t DAYS = 4096;
    static constexpr size_t QUARTERS = 1024;
    static constexpr time_t NONE = std::numeric_limits<time_t>::min();

    struct DaySlot {
        time_t day = NONE;
        long offset = 0;
        bool uniform = false;
    };
    struct QuarterSlot {
        time_t quarter = NONE;
        long offset = 0;
    };
    // What tzset left of the zone. Two zones may share their names' stored
    // copies (Europe/Berlin and CET-1 both name "CET"), so the offset from
    // UTC and the summer-time flag are part of it.
    struct Zone {
        const char* standardName = nullptr;
        const char* summerName = nullptr;
        long secondsWest = 0;
        int summerTime = 0;
        bool operator==(const Zone&) const = default;
    };

    static bool lookUp(time_t seconds, long& offset)
    {
        struct tm probe;
        if (!localtime_r(&seconds, &probe)) return false;
        offset = probe.tm_gmtoff;
        return true;
    }

    Zone zone_;
    std::vector<DaySlot> days_;
    std::vector<QuarterSlot> quarters_;
};

thread_local ZoneOffsets zoneOffsets;

// The local time of `seconds` in the zone zoneOffsets last saw.
bool localTime(time_t seconds, struct tm& local)
{
    long offset;
    if (!zoneOffsets.at(seconds, offset)) return false;
    // Civil date of the local day, by days since 1970-01-01.
    const long long localSeconds = static_cast<long long>(seconds) + offset;
    long long days = floorDivide(localSeconds, 86400);
    const long long secondOfDay = localSeconds - days * 86400;
    days += 719468;
    const long long era = floorDivide(days, 146097);
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shifted = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const long long month = shifted < 10 ? shifted + 3 : shifted - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    local = {};
    local.tm_year = static_cast<int>(year - 1900);
    local.tm_mon = static_cast<int>(month - 1);
    local.tm_mday = static_cast<int>(day);
    local.tm_hour = static_cast<int>(secondOfDay / 3600);
    local.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    local.tm_sec = static_cast<int>(secondOfDay % 60);
    return true;
}

void toDateTimeInZoneSeen(const timespec& time, FDATE& date, FTIME& clock)
{
    struct tm local;
    time_t seconds = time.tv_sec;
    if (!localTime(seconds, local) || local.tm_year < 80) {
        date = FDATE{1, 1, 0};
        clock = FTIME{0, 0, 0};
        return;
    }
    if (local.tm_year > 80 + 127) {
        date = FDATE{31, 12, 127};
        clock = FTIME{29, 59, 23};
        return;
    }
    date.day = static_cast<USHORT>(local.tm_mday);
    date.month = static_cast<USHORT>(local.tm_mon + 1);
    date.year = static_cast<USHORT>(local.tm_year - 80);
    clock.hours = static_cast<USHORT>(local.tm_hour);
    clock.minutes = static_cast<USHORT>(local.tm_min);
    clock.twosecs = static_cast<USHORT>((local.tm_sec > 59 ? 59 : local.tm_sec) / 2);
}

}  // namespace

void toDateTime(const timespec& time, FDATE& date, FTIME& clock)
{
    zoneOffsets.lookAtZone();
    toDateTimeInZoneSeen(time, date, clock);
}

DirectoryStamps::DirectoryStamps() { zoneOffsets.lookAtZone(); }

void DirectoryStamps::toDateTime(const timespec& time, FDATE& date, FTIME& clock) const
{
    toDateTimeInZoneSeen(time, date, clock);
}

bool fromDateTime(FDATE date, FTIME clock, timespec& time)
{
    if (date.day < 1 || date.month < 1 || date.month > 12 || clock.hours > 23 ||
        clock.minutes > 59 || clock.twosecs > 29)
        return false;
    struct tm local {};
    local.tm_year = date.year + 80;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = clock.hours;
    local.tm_min = clock.minutes;
    local.tm_sec = clock.twosecs * 2;
    local.tm_isdst = -1;
    time_t seconds = mktime(&local);
    if (seconds == static_cast<time_t>(-1)) return false;
    time.tv_sec = seconds;
    time.tv_nsec = 0;
    return true;
}

ULONG attributesOf(const struct stat& st, const char* name)
{
    ULONG attributes = FILE_NORMAL;
    if (isReadOnly(st)) attributes |= FILE_READONLY;
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        attributes |= FILE_HIDDEN;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_DIRECTORY;
    else if (S_ISLNK(st.st_mode))
        attributes |= FILE_LINK;  // only ever seen where links are entries of their own
    else if (!S_ISREG(st.st_mode))
        attributes |= FILE_SYSTEM;
    return attributes;
}

void fillFileStatus(const struct stat& st, const char* name, FILESTATUS3& status)
{
    // The host keeps no creation time that every file system reports; the
    // last change of the file's data stands in for it.
    toDateTime(st.st_mtim, status.fdateLastWrite, status.ftimeLastWrite);
    status.fdateCreation = status.fdateLastWrite;
    status.ftimeCreation = status.ftimeLastWrite;
    toDateTime(st.st_atim, status.fdateLastAccess, status.ftimeLastAccess);
    status.cbFile = S_ISDIR(st.st_mode) ? 0 : clampedSize(st.st_size);
    status.cbFileAlloc = clampedSize(static_cast<long long>(st.st_blocks) * 512);
    status.attrFile = attributesOf(st, name);
}

}  // namespace dos
