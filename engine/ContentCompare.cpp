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

// The reading thread posts at most this often while a large pair is read.
constexpr auto PROGRESS_EVERY = std::chrono::milliseconds(200);

// One run. Made and freed by the window thread; the fields below the jobs
// are shared with the reading thread as each says.
struct ContentRun {
    ULONG number = 0;
    // Written by the window thread before the reading thread starts, then
    // only read: the pairs, and the rows they came from (window thread only).
    std::vector<ContentJob> jobs;
    std::vector<PairRecord*> rows;
    ULONGLONG totalBytes = 0;  // of the pairs, one side's: as the summaries count
    size_t settled = 0;  // the answers taken so far: window thread only
    Clock::time_point started;
    // Set by the window thread; read by the reader before each block.
    std::atomic<bool> stop{false};
    // Grown by the reader; read by the window thread for the progress line.
    std::atomic<ULONGLONG> bytesRead{0};
    // The answers not yet taken: the reader appends, the window thread takes
    // them all, each under the lock.
    std::mutex lock;
    std::vector<std::pair<size_t, ContentVerdict>> answers;
    // Set by the reader as it posts UM_CONTENTS_READ, cleared by the window
    // thread as it takes: one message waits at most.
    std::atomic<bool> posted{false};
    Clock::time_point lastPost;  // the reader's own
    // Posted by the reader as its last act with the run; the time it ended
    // is written before, and read by the window thread after the post.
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
    if (now - run.lastPost < PROGRESS_EVERY) return;
    if (run.posted.exchange(true)) return;
    run.lastPost = now;
    post(run, UM_CONTENTS_READ);
}

void ContentThread(ULONG)
{
    HMQ queue = WinCreateMsgQueue(WinQueryAnchorBlock(appState.hwndFrame), 0);
    ContentRun& run = *current;  // stays until the window thread has seen `ended`
    run.lastPost = Clock::now();
    readContentJobs(
        run.jobs, run.stop, run.bytesRead,
        [&run](size_t index, ContentVerdict verdict) {
            {
                std::lock_guard<std::mutex> hold(run.lock);
                run.answers.emplace_back(index, verdict);
            }
            tellWindow(run);
        },
        [&run] { tellWindow(run); });
    run.finished = Clock::now();
    post(run, UM_CONTENTS_ENDED);
    WinDestroyMsgQueue(queue);
    DosPostEventSem(run.ended);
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
        run.jobs.push_back({listedPath(appState.sourceDir, row->sourceName),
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
    const auto pairs = static_cast<unsigned long>(run.jobs.size());
    char text[160];
    if (ended && run.settled < run.jobs.size())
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
    bool kindChanged = false;
    for (const auto& [index, verdict] : answers) {
        PRECORDCORE record = &run.rows[index]->core;
        const ULONG kind = rowKindOf(*run.rows[index]);
        (settleRowContent(*run.rows[index], rowContent(verdict)) ? leaving : changed).push_back(record);
        kindChanged = kindChanged || rowKindOf(*run.rows[index]) != kind;
    }
    sendInPieces(CM_REMOVERECORD, leaving, CMA_FREE | CMA_INVALIDATE);
    sendInPieces(CM_INVALIDATERECORD, changed, CMA_TEXTCHANGED);
    // A row its bytes made equal or differing shows or hides as its new kind does.
    if (kindChanged && appState.hiddenKinds != 0) applyRowFilter(appState.hwndContainer);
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

}  // namespace

void readContentJobs(const std::vector<ContentJob>& jobs, const std::atomic<bool>& stop,
                     std::atomic<ULONGLONG>& bytesRead, const std::function<void(size_t, ContentVerdict)>& answered,
                     const std::function<void()>& afterBlock)
{
    ContentBuffers buffers;
    for (size_t i = 0; i < jobs.size() && !stop; ++i) {
        const ContentJob& job = jobs[i];
        const ContentVerdict verdict = compareFileContents(job.first.c_str(), job.second.c_str(), buffers, stop,
                                                           bytesRead, &job.listed, afterBlock);
        if (verdict == ContentVerdict::Unread) break;  // stopped
        answered(i, verdict);
    }
}

ULONG startContentCompare()
{
    stopContentCompare();
    auto run = std::make_unique<ContentRun>();
    gatherJobs(*run);
    if (run->jobs.empty()) return 0;
    run->number = ++runsStarted;
    run->started = Clock::now();
    if (DosCreateEventSem(nullptr, &run->ended, 0, FALSE) != NO_ERROR) return 0;
    current = std::move(run);
    showProgress(*current, false);
    if (DosCreateThread(nullptr, ContentThread, 0, 0, 1 << 20) != NO_ERROR) {
        DosCloseEventSem(current->ended);
        current.reset();
        return 0;
    }
    return static_cast<ULONG>(current->jobs.size());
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
