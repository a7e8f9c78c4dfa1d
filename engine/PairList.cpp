#include "PairList.h"

#include "DirectoryListing.h"
#include "state/AppState.h"
#include "state/MessageHelpers.h"
#include "state/TandrelRes.h"
#include "view/ContainerOperations.h"
#include "view/TitleStatus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Whether the date words hold the earliest stamp they can: 1 Jan 1980
// 00:00:00, which every older file shows.
bool atEarliestStamp(const FileEntry& e)
{
    const FDATE& d = e.find.fdateLastWrite;
    const FTIME& t = e.find.ftimeLastWrite;
    return e.lastWriteYear == 80 && d.month == 1 && d.day == 1 && t.hours == 0 && t.minutes == 0 && t.twosecs == 0;
}

int compareNumbers(LONGLONG a, LONGLONG b) { return a < b ? -1 : a > b ? 1 : 0; }

// The whole stamp: the full year first, then the rest of the date and time.
// Two files from before 1980 compare by their exact time, to the same two
// seconds as the date words, so that two different old files are not equal.
int compareStamps(const FileEntry& a, const FileEntry& b)
{
    if (a.lastWriteYear != b.lastWriteYear) return a.lastWriteYear < b.lastWriteYear ? -1 : 1;
    int cmp = CompareDateTime(a.find.fdateLastWrite, a.find.ftimeLastWrite, b.find.fdateLastWrite,
                              b.find.ftimeLastWrite);
    if (cmp == 0 && atEarliestStamp(a) && atEarliestStamp(b)) {
        auto twoSeconds = [](LONGLONG seconds) { return seconds >= 0 ? seconds / 2 : (seconds - 1) / 2; };
        cmp = compareNumbers(twoSeconds(a.lastWriteSeconds), twoSeconds(b.lastWriteSeconds));
    }
    return cmp;
}

// The strings of the rows of one build, copied into large blocks rather
// than one heap block each. A clear frees them all at once, after every row
// has left the view. Builds and clears run on the compare thread only.
class RowStrings {
public:
    char* copy(const char* text, size_t length)
    {
        if (blocks_.empty() || used_ + length + 1 > BLOCK) {
            blocks_.push_back(std::make_unique<char[]>(std::max(BLOCK, length + 1)));
            used_ = 0;
        }
        char* copy = blocks_.back().get() + used_;
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        used_ += length + 1;
        return copy;
    }

    void clear()
    {
        blocks_.clear();
        used_ = 0;
    }

private:
    static constexpr size_t BLOCK = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0;
};

RowStrings rowStrings;

char* copyOf(const char* text, size_t length) { return rowStrings.copy(text, length); }

bool isLink(const FileEntry& entry) { return (entry.find.attrFile & FILE_LINK) != 0; }

// A row's mark and why it is marked so.
struct Verdict {
    const char* mark;
    RowReason reason;
    RowContent content = RowContent::NotAsked;
};

// Where a half is a link: two links are equal when they hold the same path,
// and a link against a file always differs; such a difference between two
// of one stamp (or size) shows "<>", else the newer side's arrow.
Verdict linkVerdict(const FileEntry& s, const FileEntry& t, int cmp)
{
    const bool both = isLink(s) && isLink(t);
    if (both &&
        listedLinkText(appState.sourceDir, s.find.achName) == listedLinkText(appState.targetDir, t.find.achName))
        return {"  ", RowReason::SameLinks};
    const RowReason reason = both ? RowReason::LinksDiffer : RowReason::LinkAgainstFile;
    return {cmp > 0 ? ">>" : cmp < 0 ? "<<" : "<>", reason};
}

// The mark of a row with both halves: ">>" or "<<" for the newer (or, by
// size, larger) side, blanks for equal. By date, two files of one stamp
// whose sizes differ are not the same file: "<>", a difference with neither
// side newer. By size, one size under other stamps stays equal, but says so.
Verdict judgePair(const FileEntry& s, const FileEntry& t)
{
    const int bySize = s.fileSize < t.fileSize ? -1 : s.fileSize > t.fileSize ? 1 : 0;  // whole sizes
    const int byStamp = compareStamps(s, t);
    const int cmp = appState.compareBySize ? bySize : byStamp;
    if (isLink(s) || isLink(t)) return linkVerdict(s, t, cmp);
    if (appState.compareBySize) {
        if (cmp != 0) return {cmp > 0 ? ">>" : "<<", cmp > 0 ? RowReason::SourceLarger : RowReason::TargetLarger};
        return {"  ", byStamp != 0 ? RowReason::TimesDifferUnderOneSize : RowReason::Same};
    }
    if (cmp != 0) return {cmp > 0 ? ">>" : "<<", cmp > 0 ? RowReason::SourceNewer : RowReason::TargetNewer};
    if (bySize != 0) return {"<>", RowReason::SizesDifferUnderOneTime};
    return {"  ", RowReason::Same};
}

void fillHalf(const FileEntry& entry, PSZ& name, ULONGLONG& size, CDATE& date, CTIME& time, LONGLONG& seconds)
{
    seconds = entry.lastWriteSeconds;
    name = copyOf(entry.find.achName, entry.find.cchName);
    size = entry.fileSize;
    date.day = static_cast<UCHAR>(entry.find.fdateLastWrite.day);
    date.month = static_cast<UCHAR>(entry.find.fdateLastWrite.month);
    date.year = static_cast<USHORT>(1900 + entry.lastWriteYear);  // the full year, as the date cells show it
    time.hours = static_cast<UCHAR>(entry.find.ftimeLastWrite.hours);
    time.minutes = static_cast<UCHAR>(entry.find.ftimeLastWrite.minutes);
    time.seconds = static_cast<UCHAR>(entry.find.ftimeLastWrite.twosecs * 2);
    time.ucReserved = 0;
}

// A row of the build waiting to be shown: its halves and its mark.
struct PendingRow {
    const FileEntry* source;
    const FileEntry* target;
    Verdict verdict;
};

// Rows are allocated and inserted a chunk at a time: two messages to the
// view per chunk instead of two per row, while the entries a chunk has
// passed are freed as it goes.
constexpr size_t CHUNK = 4096;

void freeEntries(std::vector<FileEntry*>& passed)
{
    for (FileEntry* entry : passed) std::free(entry);
    passed.clear();
}

// Where rows go: `count` of them at the end of the view, without a repaint.
RECORDINSERT atTheEnd(ULONG count)
{
    RECORDINSERT insert{};
    insert.cb = sizeof(RECORDINSERT);
    insert.pRecordOrder = reinterpret_cast<PRECORDCORE>(CMA_END);
    insert.pRecordParent = nullptr;
    insert.fInvalidateRecord = FALSE;
    insert.zOrder = CMA_TOP;
    insert.cRecordsInsert = count;
    return insert;
}

// Inserts one row; false when the view refused it (its record is freed).
bool insertOne(PairRecord* row)
{
    RECORDINSERT insert = atTheEnd(1);
    if (WinSendMsg(appState.hwndContainer, CM_INSERTRECORD, row, &insert)) return true;
    PRECORDCORE refused = &row->core;
    WinSendMsg(appState.hwndContainer, CM_FREERECORD, &refused, MPFROMSHORT(1));
    return false;
}

// Allocates, fills and inserts the pending rows at the end of the view, in
// their order. A row the view cannot take is reported, once per row.
void showRows(std::vector<PendingRow>& pending)
{
    if (pending.empty()) return;
    auto* first = static_cast<PairRecord*>(PVOIDFROMMR(WinSendMsg(
        appState.hwndContainer, CM_ALLOCRECORD, MPFROMLONG(PAIR_RECORD_EXTRA),
        MPFROMLONG(static_cast<ULONG>(pending.size())))));
    ULONG filled = 0;
    PairRecord* row = first;
    for (; row && filled < pending.size(); row = reinterpret_cast<PairRecord*>(row->core.preccNextRecord), ++filled) {
        const PendingRow& p = pending[filled];
        if (p.source)
            fillHalf(*p.source, row->sourceName, row->sourceSize, row->sourceDate, row->sourceTime, row->sourceSeconds);
        row->mark = copyOf(p.verdict.mark, 2);
        row->reason = p.verdict.reason;
        row->content = p.verdict.content;
        if (p.target)
            fillHalf(*p.target, row->targetName, row->targetSize, row->targetDate, row->targetTime, row->targetSeconds);
        row->sourceLink = p.source && isLink(*p.source);
        row->targetLink = p.target && isLink(*p.target);
        setRowKind(*row);
    }
    ULONG refused = static_cast<ULONG>(pending.size()) - filled;  // no record for them
    if (filled > 0) {
        RECORDINSERT insert = atTheEnd(filled);
        if (!WinSendMsg(appState.hwndContainer, CM_INSERTRECORD, first, &insert)) {
            // The chain as a whole was refused: row by row, so that only the
            // rows the view cannot take are missing.
            for (PairRecord* r = first; r && filled > 0; --filled) {
                auto* next = reinterpret_cast<PairRecord*>(r->core.preccNextRecord);
                if (!insertOne(r)) refused += 1;
                r = next;
            }
        }
    }
    for (ULONG i = 0; i < refused; ++i) showWarning(HWND_DESKTOP, "Tandrel", "Incomplete file listing ! ");
    pending.clear();
}

// Names that fold alike but are different files (README and readme on a
// file system that tells letter case apart). An exact name pairs first; two
// names that differ only in letter case pair only where each is the one
// name of its kind on its side. Inside a group of such names the rows go in
// byte order, so the result does not hang on the order they were listed in.
struct FoldedGroup {
    ULONG sourceLeft = 0;  // entries of the group not yet passed, each side
    ULONG targetLeft = 0;
};

bool foldsAlike(const FileEntry* a, const FileEntry* b)
{
    return b && compareNames(a->find.achName, b->find.achName) == 0;
}

// Puts the entries from `first` on that fold alike with it in byte order,
// relinked in place; the first of them, and their number in `count`.
FileEntry* sortGroup(FileEntry* first, ULONG& count)
{
    std::vector<FileEntry*> group{first};
    for (FileEntry* e = first->next; foldsAlike(first, e); e = e->next) group.push_back(e);
    FileEntry* rest = group.back()->next;
    std::stable_sort(group.begin(), group.end(), [](const FileEntry* a, const FileEntry* b) {
        return std::strcmp(a->find.achName, b->find.achName) < 0;
    });
    for (size_t i = 0; i + 1 < group.size(); ++i) group[i]->next = group[i + 1];
    group.back()->next = rest;
    count = static_cast<ULONG>(group.size());
    return group.front();
}

// The order of two current names that fold alike: 0 pairs them, -1 or +1
// leaves the smaller one without a partner.
int orderAlike(FileEntry*& s, FileEntry*& t, FoldedGroup& group)
{
    if (group.sourceLeft == 0 && group.targetLeft == 0) {
        if (!foldsAlike(s, s->next) && !foldsAlike(t, t->next)) return 0;  // one with one
        s = sortGroup(s, group.sourceLeft);
        t = sortGroup(t, group.targetLeft);
    }
    return sign(std::strcmp(s->find.achName, t->find.achName));
}

// The walk of one build through both lists at once, in name order. The
// entries passed stay until the rows made of them are in the view.
struct PairWalk {
    FileEntry* s = nullptr;
    FileEntry* t = nullptr;
    bool sourceDone = true;
    bool targetDone = true;
    bool advanceSource = false;
    bool advanceTarget = false;
    ULONG previous = 0;  // the differences after the row before
    bool readContents = false;
    FoldedGroup group;
    std::vector<PendingRow> pending;
    std::vector<FileEntry*> passed;
};

// Moves one side past the entry its last row took.
void passEntry(FileEntry*& entry, bool& done, ULONG& groupLeft, std::vector<FileEntry*>& passed)
{
    if (groupLeft > 0) groupLeft -= 1;
    FileEntry* next = entry->next;
    passed.push_back(entry);
    entry = next;
    if (!entry) done = true;
}

void passTakenEntries(PairWalk& walk)
{
    if (walk.advanceSource) passEntry(walk.s, walk.sourceDone, walk.group.sourceLeft, walk.passed);
    if (walk.advanceTarget) passEntry(walk.t, walk.targetDone, walk.group.targetLeft, walk.passed);
    walk.advanceSource = walk.advanceTarget = false;
}

// The rows of a chunk go into the view, and the entries they were made of go.
void showChunk(PairWalk& walk)
{
    showRows(walk.pending);
    freeEntries(walk.passed);
}

// Which name comes next: below 0 the source's alone, above 0 the target's
// alone, 0 the two as a pair.
int orderOfNames(PairWalk& walk)
{
    if (walk.sourceDone) return 1;
    if (walk.targetDone) return -1;
    const int order = sign(comparePaths(walk.s->find.achName, walk.t->find.achName));
    // Letter case tells files apart: exact names first, then one with one.
    return order == 0 ? orderAlike(walk.s, walk.t, walk.group) : order;
}

// Whether the screen mode shows the row. Showing only the differences of
// common files takes back the difference a one-sided row counted. A row
// waiting to be read is shown until its bytes are known.
bool shownInMode(bool both, const Verdict& verdict, ULONG previous)
{
    const char* mark = verdict.mark;
    if (verdict.content == RowContent::Waiting) return true;
    switch (appState.screenMode) {
    case SCREEN_MISMATCHES:
        return !(both && mark[0] == ' ');
    case SCREEN_COMMON_MISMATCHES: {
        const bool show = both && mark[0] != ' ';
        if (!show && appState.differences != previous) appState.differences -= 1;
        return show;
    }
    default:
        return true;
    }
}

// Whether a content compare reads the pair: two files (no link) of one size.
bool readable(const FileEntry& s, const FileEntry& t)
{
    return !isLink(s) && !isLink(t) && s.fileSize == t.fileSize;
}

// The row of the next name: counted when it differs, and waiting to be
// shown when the screen mode shows it.
void pairNextName(PairWalk& walk)
{
    const int order = orderOfNames(walk);
    const bool both = order == 0;
    Verdict verdict = both                          ? judgePair(*walk.s, *walk.t)
                      : order < 0                   ? Verdict{"  ", RowReason::SourceOnly}
                                                    : Verdict{"  ", RowReason::TargetOnly};
    if (both && walk.readContents && readable(*walk.s, *walk.t)) verdict.content = RowContent::Waiting;
    if (!both || verdict.mark[0] != ' ') appState.differences += 1;
    walk.advanceSource = order <= 0;
    walk.advanceTarget = order >= 0;
    if (shownInMode(both, verdict, walk.previous))
        walk.pending.push_back({order <= 0 ? walk.s : nullptr, order >= 0 ? walk.t : nullptr, verdict});
    walk.previous = appState.differences;
}

// The view after the last row: its columns measured anew, no row selected,
// and the keyboard's focus.
void finishView()
{
    WinSendMsg(appState.hwndContainer, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    auto* selected = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
        appState.hwndContainer, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_SELECTED))));
    if (selected) WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, selected, MPFROM2SHORT(FALSE, CRA_SELECTED));
    WinSetFocus(HWND_DESKTOP, appState.hwndContainer);
}

}  // namespace

const char* reasonText(RowReason reason)
{
    switch (reason) {
    case RowReason::Same:
        return "The same time stamp and size";
    case RowReason::SourceNewer:
        return "The source file is newer";
    case RowReason::TargetNewer:
        return "The target file is newer";
    case RowReason::SourceLarger:
        return "The source file is larger";
    case RowReason::TargetLarger:
        return "The target file is larger";
    case RowReason::SizesDifferUnderOneTime:
        return "The sizes differ under one time stamp";
    case RowReason::TimesDifferUnderOneSize:
        return "The same size, but the time stamps differ";
    case RowReason::SourceOnly:
        return "Only in the source directory";
    case RowReason::TargetOnly:
        return "Only in the target directory";
    case RowReason::LinkAgainstFile:
        return "A link against a file";
    case RowReason::LinksDiffer:
        return "Two links holding other paths";
    case RowReason::SameLinks:
        return "Two links holding the same path";
    }
    return "";
}

namespace {

const char* contentText(RowContent content)
{
    switch (content) {
    case RowContent::Waiting:
        return "the bytes are still to be read";
    case RowContent::SameBytes:
        return "the same bytes";
    case RowContent::OtherBytes:
        return "the bytes differ";
    case RowContent::Unreadable:
        return "the bytes could not be read";
    case RowContent::Changed:
        return "a file changed since it was listed: compare again";
    case RowContent::NotAsked:
        break;
    }
    return nullptr;
}

bool markIs(const PairRecord& row, const char* mark) { return row.mark && std::strncmp(row.mark, mark, 2) == 0; }

void setMark(PairRecord& row, const char* mark)
{
    if (row.mark) std::memcpy(row.mark, mark, 2);
}

}  // namespace

void setRowKind(PairRecord& row)
{
    ULONG kind = CRA_KINDEQUAL;
    if (!row.sourceName || !row.targetName)
        kind = CRA_KINDONESIDED;
    else if (markIs(row, ">>") || markIs(row, "<<"))
        kind = CRA_KINDNEWER;
    else if (markIs(row, "<>"))
        kind = CRA_KINDDIFFERENT;
    row.core.flRecordAttr = (row.core.flRecordAttr & ~CRA_KINDMASK) | kind;
}

std::string describeRow(const PairRecord& row)
{
    if (markIs(row, "==")) return "The same bytes under other time stamps";
    std::string text = reasonText(row.reason);
    if (const char* bytes = contentText(row.content)) text = text + "; " + bytes;
    return text;
}

bool settleRowContent(PairRecord& row, RowContent content)
{
    row.content = content;
    const bool blank = markIs(row, "  ");
    if (content == RowContent::OtherBytes && blank) {
        setMark(row, "<>");
        appState.differences += 1;
    } else if (content == RowContent::SameBytes && row.reason != RowReason::Same) {
        // Other times over the same bytes: no difference, and no rule's.
        if (!blank) appState.differences -= 1;
        setMark(row, "==");
    }
    setRowKind(row);
    return appState.screenMode != SCREEN_ALL && markIs(row, "  ") && content == RowContent::SameBytes;
}

SHORT CompareDateTime(FDATE dateA, FTIME timeA, FDATE dateB, FTIME timeB)
{
    const unsigned a[] = {dateA.year, dateA.month, dateA.day, timeA.hours, timeA.minutes, timeA.twosecs};
    const unsigned b[] = {dateB.year, dateB.month, dateB.day, timeB.hours, timeB.minutes, timeB.twosecs};
    for (int i = 0; i < 6; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

ULONG ClearPairView(HWND container)
{
    cnrSuspendCounter(container);
    // Every row leaves the view in one step, and only then do their strings go.
    WinSendMsg(container, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
    rowStrings.clear();
    cnrResumeCounter(container);
    WinSendMsg(container, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    updateTitleStatus(appState.hwndClient, TRUE);
    return 1;
}

ULONG BuildPairList(bool readContents)
{
    appState.differences = 0;
    PairWalk walk;
    walk.readContents = readContents;
    walk.s = appState.sourceList.next;
    walk.t = appState.targetList.next;
    walk.sourceDone = walk.s == nullptr;
    walk.targetDone = walk.t == nullptr;
    ClearPairView(appState.hwndContainer);
    walk.pending.reserve(CHUNK);
    for (;;) {
        passTakenEntries(walk);
        if (walk.pending.size() >= CHUNK) showChunk(walk);
        if (walk.sourceDone && walk.targetDone) break;
        pairNextName(walk);
    }
    showChunk(walk);
    finishView();

    appState.sourceList.next = nullptr;
    appState.targetList.next = nullptr;
    return appState.differences;
}
