#include "ContentCompare.h"

#include "DirectoryListing.h"
#include "PairList.h"
#include "RowFilter.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "view/ContainerOperations.h"
#include "view/TitleStatus.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// The readers post at most this often while a large pair is read.
constexpr auto PROGRESS_EVERY = std::chrono::milliseconds(200);

// The readers of a run: two, so that while one waits on the system for a
// small file's open, look or close the other gets on (most pairs of a tree
// are small files, and each costs more in calls than in bytes).
constexpr int READERS = 2;

// One run. Made and freed by the window thread; the fields below the pairs
// are shared with the readers as each says.
struct ContentRun {
    ULONG number = 0;
    // The pairs: written by the window thread before the readers start, then
    // shared by them (ContentQueue); the rows they came from are the window
    // thread's only.
    ContentQueue queue;
    std::vector<PairRecord*> rows;
    std::string source, target;  // the compared directories: the readers' bases
    ULONGLONG totalBytes = 0;  // of the pairs, one side's: as the summaries count
    size_t settled = 0;  // the answers taken so far: window thread only
    Clock::time_point started;
    // Set by the window thread; read by the readers before each block.
    std::atomic<bool> stop{false};
    // Grown by the readers; read by the window thread for the progress line.
    std::atomic<ULONGLONG> bytesRead{0};
    // The answers not yet taken: the readers append, the window thread takes
    // them all, each under the lock; the time of the last post too.
    std::mutex lock;
    std::vector<std::pair<size_t, ContentVerdict>> answers;
    Clock::time_point lastPost;
    // Set by a reader as it posts UM_CONTENTS_READ, cleared by the window
    // thread as it takes: one message waits at most.
    std::atomic<bool> posted{false};
    // The readers still reading; the last to leave ends the run.
    std::atomic<int> readersLeft{0};
    // Posted by the last reader as its last act with the run; the time it
    // ended is written before, and read by the window thread after the post.
    HEV ended = 0;
    Clock::time_point finished;
};

// The run under way or ended but not yet taken down: window thread only.
std::unique_ptr<ContentRun> current;
ULONG runsStarted = 0;

void post(ContentRun& run, ULONG msg) { WinPostMsg(appState.hwndClient, msg, MPFROMLONG(run.number), nullptr); }

// The reader's word that answers or progress wait, now and then: a
// message for every answer would keep the window thread drawing the
// progress line instead of letting the reader read.
void tellWindow(ContentRun& run)
{
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard<std::mutex> hold(run.lock);
        if (now - run.lastPost < PROGRESS_EVERY) return;
        if (run.posted.exchange(true)) return;
        run.lastPost = now;
    }
    post(run, UM_CONTENTS_READ);
}

// A reader leaves the run; the last one ends it, its last act with the run.
void leaveRun(ContentRun& run)
{
    if (--run.readersLeft > 0) return;
    run.finished = Clock::now();
    post(run, UM_CONTENTS_ENDED);
    DosPostEventSem(run.ended);
}

void ContentThread(ULONG)
{
    HMQ queue = WinCreateMsgQueue(WinQueryAnchorBlock(appState.hwndFrame), 0);
    ContentRun& run = *current;  // stays until the window thread has seen `ended`
    readContentJobs(
        run.queue, run.source.c_str(), run.target.c_str(), run.stop, run.bytesRead,
        [&run](size_t index, ContentVerdict verdict) {
            {
                std::lock_guard<std::mutex> hold(run.lock);
                run.answers.emplace_back(index, verdict);
            }
            tellWindow(run);
        },
        [&run] { tellWindow(run); });
    WinDestroyMsgQueue(queue);
    leaveRun(run);
    DosExit(EXIT_THREAD, 0);
}

RowContent rowContent(ContentVerdict verdict)
{
    switch (verdict) {
    case ContentVerdict::SameBytes:
        return RowContent::SameBytes;
    case ContentVerdict::OtherBytes:
        return RowContent::OtherBytes;
    case ContentVerdict::Unreadable:
        return RowContent::Unreadable;
    case ContentVerdict::Changed:
        return RowContent::Changed;
    case ContentVerdict::Unread:
        break;
    }
    return RowContent::Waiting;
}

// The rows the listing left waiting, with their paths and stamps.
void gatherJobs(ContentRun& run)
{
    for (auto* row = reinterpret_cast<PairRecord*>(cnrNextRecord(appState.hwndContainer, nullptr)); row;
         row = reinterpret_cast<PairRecord*>(cnrNextRecord(appState.hwndContainer, &row->core))) {
        if (row->content != RowContent::Waiting) continue;
        run.queue.jobs.push_back({listedPath(appState.sourceDir, row->sourceName),
                            listedPath(appState.targetDir, row->targetName),
                            {row->sourceSize, row->sourceSeconds, row->targetSeconds}});
        run.rows.push_back(row);
        run.totalBytes += row->sourceSize;
    }
}

// An amount of bytes in the unit that keeps its number under 1,024.
std::string amountOf(ULONGLONG bytes)
{
    static const char* const UNITS[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double amount = static_cast<double>(bytes);
    size_t unit = 0;
    while (amount >= 1024 && unit + 1 < std::size(UNITS)) {
        amount /= 1024;
        unit += 1;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", amount, UNITS[unit]);
    return text;
}

// "Reading 1.2 of 3.4 GiB, 310.5 MiB/s" while it runs (the pairs' bytes,
// one side's, as the summaries count), then what it came to.
void showProgress(const ContentRun& run, bool ended)
{
    const Clock::time_point now = ended ? run.finished : Clock::now();
    const double seconds = std::chrono::duration<double>(now - run.started).count();
    const ULONGLONG done = run.bytesRead / 2;
    const auto pairs = static_cast<unsigned long>(run.queue.jobs.size());
    char text[160];
    if (ended && run.settled < run.queue.jobs.size())
        std::snprintf(text, sizeof text, "Stopped: %lu of %lu pairs read", static_cast<unsigned long>(run.settled),
                      pairs);
    else if (ended)
        std::snprintf(text, sizeof text, "Read %lu %s, %s, in %.1f s", pairs, pairs == 1 ? "pair" : "pairs",
                      amountOf(run.totalBytes).c_str(), seconds);
    else
        std::snprintf(text, sizeof text, "Reading %s of %s, %.1f MiB/s", amountOf(done).c_str(),
                      amountOf(run.totalBytes).c_str(),
                      seconds > 0 ? static_cast<double>(done) / (1 << 20) / seconds : 0.0);
    WinSetDlgItemText(appState.hwndClient, ID_CONTENT_PROGRESS, text);
}

// Sends `msg` for `records` in pieces a message's count can hold.
void sendInPieces(ULONG msg, std::vector<PRECORDCORE>& records, USHORT flags)
{
    for (size_t at = 0; at < records.size(); at += 0xFFFF) {
        const auto count = static_cast<USHORT>(std::min<size_t>(records.size() - at, 0xFFFF));
        WinSendMsg(appState.hwndContainer, msg, &records[at], MPFROM2SHORT(count, flags));
    }
}

// Settles the answers that came; rows that the screening mode no longer
// shows leave the view.
void settleAnswers(ContentRun& run)
{
    std::vector<std::pair<size_t, ContentVerdict>> answers;
    {
        std::lock_guard<std::mutex> hold(run.lock);
        answers.swap(run.answers);
        run.posted = false;
    }
    if (answers.empty()) return;
    run.settled += answers.size();
    std::vector<PRECORDCORE> leaving, changed;
    bool showsOrHides = false;
    for (const auto& [index, verdict] : answers) {
        PRECORDCORE record = &run.rows[index]->core;
        const bool hidden = (rowKindOf(*run.rows[index]) & appState.hiddenKinds) != 0;
        (settleRowContent(*run.rows[index], rowContent(verdict)) ? leaving : changed).push_back(record);
        showsOrHides = showsOrHides || ((rowKindOf(*run.rows[index]) & appState.hiddenKinds) != 0) != hidden;
    }
    sendInPieces(CM_REMOVERECORD, leaving, CMA_FREE | CMA_INVALIDATE);
    sendInPieces(CM_INVALIDATERECORD, changed, CMA_TEXTCHANGED);
    // A row its bytes made equal or differing shows or hides as its new kind
    // does, the view staying where the user scrolled it: the filter alone
    // would bring the cursored row into view five times a second.
    if (showsOrHides) {
        const LONG scrolledDown = cnrScrolledDown(appState.hwndContainer);
        applyRowFilter(appState.hwndContainer);
        cnrScrollDownTo(appState.hwndContainer, scrolledDown);
    }
    updateTitleStatus(appState.hwndClient, FALSE);
}

void takeDown()
{
    ContentRun& run = *current;
    settleAnswers(run);
    showProgress(run, true);
    DosCloseEventSem(run.ended);
    current.reset();
}

// The directory that holds the file at the platform path `path` ("C:\"
// for "C:\f"); empty when the path names none.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return std::string();
    const bool root = slash == 0 || path[slash - 1] == ':';
    return path.substr(0, root ? slash + 1 : slash);
}

// The two directories the reader holds while it reads the pairs in them:
// a tree's pairs come directory by directory, so each directory is looked
// up once instead of twice a pair.
struct HeldParents {
    std::string first, second;
    void holdFor(const ContentJob& job)
    {
        std::string a = parentOf(job.first), b = parentOf(job.second);
        if (a == first && b == second) return;
        first = std::move(a);
        second = std::move(b);
        // A directory that cannot be held is reached by each open, which
        // tells its failure as an unreadable pair.
        DosHoldDirs(first.empty() ? nullptr : first.c_str(), second.empty() ? nullptr : second.c_str());
    }
    ~HeldParents() { DosHoldDirs(nullptr, nullptr); }
};

// One pair, read whole: one large pair at a time among the readers.
ContentVerdict readJob(ContentQueue& queue, const ContentJob& job, ContentBuffers& buffers,
                       const std::atomic<bool>& stop, std::atomic<ULONGLONG>& bytesRead,
                       const std::function<void()>& afterBlock)
{
    std::unique_lock<std::mutex> alone(queue.largePair, std::defer_lock);
    if (job.listed.size > ContentBuffers::BLOCK) alone.lock();
    return compareFileContents(job.first.c_str(), job.second.c_str(), buffers, stop, bytesRead, &job.listed,
                               afterBlock);
}

}  // namespace

void readContentJobs(ContentQueue& queue, PCSZ firstBase, PCSZ secondBase, const std::atomic<bool>& stop,
                     std::atomic<ULONGLONG>& bytesRead, const std::function<void(size_t, ContentVerdict)>& answered,
                     const std::function<void()>& afterBlock)
{
    // Every pair is reached below the compared directories, never through a
    // link put on the way since the listing.
    if (firstBase || secondBase) DosSetBaseDirs(firstBase, secondBase);
    {
        ContentBuffers buffers;
        HeldParents parents;
        for (size_t i = queue.next++; i < queue.jobs.size() && !stop; i = queue.next++) {
            const ContentJob& job = queue.jobs[i];
            parents.holdFor(job);
            const ContentVerdict verdict = readJob(queue, job, buffers, stop, bytesRead, afterBlock);
            if (verdict == ContentVerdict::Unread) break;  // stopped
            answered(i, verdict);
        }
    }
    if (firstBase || secondBase) DosSetBaseDirs(nullptr, nullptr);
}

ULONG startContentCompare()
{
    stopContentCompare();
    auto run = std::make_unique<ContentRun>();
    gatherJobs(*run);
    if (run->queue.jobs.empty()) return 0;
    run->source = appState.sourceDir;
    run->target = appState.targetDir;
    run->number = ++runsStarted;
    run->started = Clock::now();
    if (DosCreateEventSem(nullptr, &run->ended, 0, FALSE) != NO_ERROR) return 0;
    current = std::move(run);
    showProgress(*current, false);
    current->readersLeft = READERS;
    int started = 0;
    for (int reader = 0; reader < READERS; ++reader) {
        if (DosCreateThread(nullptr, ContentThread, 0, 0, 1 << 20) == NO_ERROR) {
            ++started;
            continue;
        }
        // This reader never came: it leaves as it would have.
        leaveRun(*current);
    }
    if (started == 0) {
        contentCompareEnded(current->number);
        return 0;
    }
    return static_cast<ULONG>(current->queue.jobs.size());
}

void stopContentCompare()
{
    if (!current) return;
    current->stop = true;
    DosWaitEventSem(current->ended, SEM_INDEFINITE_WAIT);
    takeDown();
}

bool contentCompareActive() { return current != nullptr; }

void takeContentAnswers(ULONG run)
{
    if (!current || current->number != run) return;
    settleAnswers(*current);
    showProgress(*current, false);
}

void contentCompareEnded(ULONG run)
{
    if (!current || current->number != run) return;
    DosWaitEventSem(current->ended, SEM_INDEFINITE_WAIT);
    takeDown();
}
