#include "PairList.h"

#include "DirectoryListing.h"
#include "state/AppState.h"
#include "state/MessageHelpers.h"
#include "state/TandrelRes.h"
#include "view/ContainerOperations.h"
#include "view/TitleStatus.h"

#include <cstdlib>
#include <cstring>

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
    int cmp = CompareDateTime(a.find.fdateLastWrite, a.find.ftimeLastWrite, b.find.fdateLastWrite, b.find.ftimeLastWrite);
    if (cmp == 0 && atEarliestStamp(a) && atEarliestStamp(b)) {
        auto twoSeconds = [](LONGLONG seconds) { return seconds >= 0 ? seconds / 2 : (seconds - 1) / 2; };
        cmp = compareNumbers(twoSeconds(a.lastWriteSeconds), twoSeconds(b.lastWriteSeconds));
    }
    return cmp;
}

char* copyOf(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

void fillHalf(const FileEntry& entry, PSZ& name, ULONGLONG& size, CDATE& date, CTIME& time)
{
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

void freeRowStrings(PairRecord* row)
{
    std::free(row->sourceName);
    std::free(row->targetName);
    std::free(row->mark);
}

}  // namespace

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
    PRECORDCORE r = cnrNextRecord(container, nullptr);
    while (r) {
        auto* row = reinterpret_cast<PairRecord*>(r);
        char* sourceName = row->sourceName;
        char* targetName = row->targetName;
        char* mark = row->mark;
        PRECORDCORE n = cnrNextRecord(container, r);
        WinSendMsg(container, CM_REMOVERECORD, &r, MPFROM2SHORT(1, CMA_FREE));
        // The row is out of the view before its strings go.
        std::free(sourceName);
        std::free(targetName);
        std::free(mark);
        r = n;
    }
    cnrResumeCounter(container);
    WinSendMsg(container, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    updateTitleStatus(appState.hwndClient, TRUE);
    return 1;
}

ULONG BuildPairList()
{
    appState.differences = 0;
    FileEntry* s = appState.sourceList.next;
    FileEntry* t = appState.targetList.next;
    bool sourceDone = s == nullptr, targetDone = t == nullptr;
    ClearPairView(appState.hwndContainer);

    bool advanceSource = false, advanceTarget = false;
    ULONG previous = 0;
    for (;;) {
        bool show = false;
        if (advanceSource) {
            FileEntry* n = s->next;
            std::free(s);
            s = n;
            advanceSource = false;
            if (!s) sourceDone = true;
        }
        if (advanceTarget) {
            FileEntry* n = t->next;
            std::free(t);
            t = n;
            advanceTarget = false;
            if (!t) targetDone = true;
        }
        if (sourceDone && targetDone) break;

        int order;
        if (sourceDone)
            order = 1;
        else if (targetDone)
            order = -1;
        else
            order = sign(compareNames(s->find.achName, t->find.achName));

        const char* mark = "  ";
        bool both = false;
        if (order < 0) {
            appState.differences += 1;
            advanceSource = true;
        } else if (order > 0) {
            appState.differences += 1;
            advanceTarget = true;
        } else {
            both = true;
            int cmp;
            if (appState.compareBySize)
                cmp = s->fileSize < t->fileSize ? -1 : s->fileSize > t->fileSize ? 1 : 0;  // whole sizes
            else
                cmp = compareStamps(*s, *t);
            mark = cmp > 0 ? ">>" : cmp < 0 ? "<<" : "  ";
            if (cmp != 0) appState.differences += 1;
            advanceSource = true;
            advanceTarget = true;
        }

        switch (appState.screenMode) {
        case SCREEN_MISMATCHES:
            show = !(both && mark[0] == ' ');
            break;
        case SCREEN_COMMON_MISMATCHES:
            show = both && mark[0] != ' ';
            if (!show && appState.differences != previous) appState.differences -= 1;
            break;
        default:
            show = true;
            break;
        }
        previous = appState.differences;

        if (show) {
            auto* row = static_cast<PairRecord*>(PVOIDFROMMR(
                WinSendMsg(appState.hwndContainer, CM_ALLOCRECORD, MPFROMLONG(PAIR_RECORD_EXTRA), MPFROMLONG(1))));
            bool inserted = false;
            if (row) {
                if (order <= 0) fillHalf(*s, row->sourceName, row->sourceSize, row->sourceDate, row->sourceTime);
                row->mark = copyOf(mark, 2);
                if (order >= 0) fillHalf(*t, row->targetName, row->targetSize, row->targetDate, row->targetTime);
                RECORDINSERT insert{};
                insert.cb = sizeof(RECORDINSERT);
                insert.pRecordOrder = reinterpret_cast<PRECORDCORE>(CMA_END);
                insert.pRecordParent = nullptr;
                insert.fInvalidateRecord = FALSE;
                insert.zOrder = CMA_TOP;
                insert.cRecordsInsert = 1;
                inserted = WinSendMsg(appState.hwndContainer, CM_INSERTRECORD, row, &insert) != nullptr;
                if (!inserted) {
                    // A row the view refused is the build's to free.
                    freeRowStrings(row);
                    PRECORDCORE refused = &row->core;
                    WinSendMsg(appState.hwndContainer, CM_FREERECORD, &refused, MPFROMSHORT(1));
                }
            }
            if (!inserted) showWarning(HWND_DESKTOP, "Tandrel", "Incomplete file listing ! ");
        }
    }

    WinSendMsg(appState.hwndContainer, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    auto* selected = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
        appState.hwndContainer, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_SELECTED))));
    if (selected) WinSendMsg(appState.hwndContainer, CM_SETRECORDEMPHASIS, selected, MPFROM2SHORT(FALSE, CRA_SELECTED));
    WinSetFocus(HWND_DESKTOP, appState.hwndContainer);

    appState.sourceList.next = nullptr;
    appState.targetList.next = nullptr;
    return appState.differences;
}
