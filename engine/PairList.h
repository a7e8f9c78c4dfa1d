// The rows of the pair view: two sorted listings merged by name (by the
// path below the compared directory when whole trees are listed), marked by
// which side is newer (or larger), screened, and counted.
#pragma once

#include "platform/Platform.h"
#include "state/FileEntry.h"

#include <string>

// Why a row is marked as it is: what the mark's tool tip says of it.
enum class RowReason : UCHAR {
    Same,                  // one stamp and one size (or, by size, one size and one stamp)
    SourceNewer,
    TargetNewer,
    SourceLarger,
    TargetLarger,
    SizesDifferUnderOneTime,  // by date: one stamp, other sizes ("<>")
    TimesDifferUnderOneSize,  // by size: one size, other stamps (not a difference)
    SourceOnly,
    TargetOnly,
    LinkAgainstFile,
    LinksDiffer,           // two links holding other paths
    SameLinks,             // two links holding the same path
};

// What a content compare found of a row's bytes. Only a row whose halves
// are two files (no link) of one size is ever read.
enum class RowContent : UCHAR {
    NotAsked,    // no content compare was asked for this listing, or the row is never read
    Waiting,     // to be read (or the compare stopped before it)
    SameBytes,
    OtherBytes,
    Unreadable,  // either file could not be opened or read
    Changed,     // either file changed since it was listed, or while it was read
};

struct PairRecord {
    MINIRECORDCORE core;
    PSZ sourceName;  // a copy in the pair list's row strings (freed by ClearPairView), or none
    ULONGLONG sourceSize;  // whole, past 4 GiB
    CDATE sourceDate;  // the full year
    CTIME sourceTime;
    PSZ mark;  // ">>", "<<", "<>" (they differ, neither is newer) or two blanks
    PSZ targetName;
    ULONGLONG targetSize;
    CDATE targetDate;
    CTIME targetTime;
    // The exact last-write times, seconds since 1970, which the date and time
    // words hold only to two seconds: what a command checks a file against
    // before it touches it.
    LONGLONG sourceSeconds;
    LONGLONG targetSeconds;
    // Whether each half is a symbolic link listed as itself (linksAreRows).
    bool sourceLink;
    bool targetLink;
    RowReason reason;
    // Written by the build, and then by the window thread as a content
    // compare reads the row (with the mark); never while a build runs.
    RowContent content;
};

// Writes the row's kind (CRA_KIND...) from its mark and halves: one-sided,
// one side newer (or larger), different with neither newer ("<>"), or equal
// ("  " and "=="). Whoever writes the mark, as it writes it.
void setRowKind(PairRecord& row);

// The words for why a row is marked as it is.
const char* reasonText(RowReason reason);
// The words for the whole row: why it is marked so, and what its bytes are.
std::string describeRow(const PairRecord& row);

// Bytes of a row after the container's record head.
constexpr ULONG PAIR_RECORD_EXTRA = sizeof(PairRecord) - sizeof(MINIRECORDCORE);

// -1 when stamp A is earlier, +1 when later, 0 when equal: year field,
// month, day, hours, minutes, two-second count.
SHORT CompareDateTime(FDATE dateA, FTIME timeA, FDATE dateB, FTIME timeB);

// Rebuilds the pair view from the two listings, which it empties; the
// number of differences, in 32 bits (a 16-bit count wraps past 65,535).
// With `readContents` each row whose halves are two files of one size waits
// to be read (RowContent::Waiting), and is shown in every screening mode
// until its bytes are known.
ULONG BuildPairList(bool readContents = false);

// A content compare's answer for one row, on the window thread: its content,
// its mark ("==" for the same bytes under other times, "<>" for other bytes
// under one time), and the count of differences. True when the row is now
// one the screening mode does not show (it was shown only to be read).
bool settleRowContent(PairRecord& row, RowContent content);

// Frees every row's strings and removes every row; 1.
ULONG ClearPairView(HWND container);
