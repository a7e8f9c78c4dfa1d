// The content compare: after a listing, the rows whose halves are two files
// of one size are read on threads of their own while the view stays in use,
// and each row is told what its bytes are.
//
// Protocol. The window thread starts a run (startContentCompare): it takes
// the rows the listing left waiting, their two paths and what the listing
// saw of them, and starts two readers. Each reader takes the next pair no
// reader has taken, in the order of the view, reads it and hands the answer
// over under the run's lock; a pair larger than a block is read by one
// reader at a time. A reader posts UM_CONTENTS_READ to the main client when
// answers wait or a while has passed (never a second before the first is
// taken); the last reader to finish posts UM_CONTENTS_ENDED as its last
// act. The window thread takes the answers (takeContentAnswers) and settles
// the rows: no reader touches a row, the view or the count. Before anything
// frees the rows (a listing, a command) the window thread stops the run
// (stopContentCompare): the readers look at the stop before each block of
// 1 MiB, so the wait is short.
#pragma once

#include "FileContents.h"
#include "platform/Platform.h"

#include <mutex>
#include <string>
#include <vector>

// Posted by the reading thread to the main client: answers or progress
// wait (mp1 the run's number), and the run has ended (mp1 its number).
constexpr ULONG UM_CONTENTS_READ = WM_USER + 21;
constexpr ULONG UM_CONTENTS_ENDED = WM_USER + 22;

// One pair to read: the two platform paths and what the listing saw.
struct ContentJob {
    std::string first;
    std::string second;
    ListedPair listed;
};

// The pairs of a run, shared by its readers: each takes the next pair no
// reader has taken. Made, filled and freed by one thread (the window
// thread, for a run) while no reader runs; while they run only `next` and
// the lock change, by the readers.
struct ContentQueue {
    std::vector<ContentJob> jobs;
    std::atomic<size_t> next{0};
    // Held while a pair larger than a block is read: large files are read
    // one pair at a time, never two streams of one disk in turn.
    std::mutex largePair;
};

// One reader: on the calling thread, with one pair of buffers, reads the
// pairs it takes from `queue`, handing each answer to
// `answered(index, verdict)`; stops (the rest unread) once `stop` is set.
// `afterBlock` is called after each block read. With a base (either may be
// null), the pairs are reached below the bases (DosSetBaseDirs) for the
// while. Several readers may share one queue; `answered` and `afterBlock`
// are then called on each. A reader thread's loop, and what a measurement
// times.
void readContentJobs(ContentQueue& queue, PCSZ firstBase, PCSZ secondBase, const std::atomic<bool>& stop,
                     std::atomic<ULONGLONG>& bytesRead, const std::function<void(size_t, ContentVerdict)>& answered,
                     const std::function<void()>& afterBlock = {});

// Window thread. Starts a run over the rows waiting to be read; the number
// of pairs it will read (0: none, and no run).
ULONG startContentCompare();
// Stops a run under way and waits for its thread; the answers it gave are
// settled, the rows it did not reach stay waiting. Nothing when none runs.
void stopContentCompare();
// Whether a run is under way.
bool contentCompareActive();
// The answers of a run that came (UM_CONTENTS_READ, mp1 the run's number):
// settled into their rows; the progress line said anew.
void takeContentAnswers(ULONG run);
// The run has ended (UM_CONTENTS_ENDED): its last answers, and its end.
void contentCompareEnded(ULONG run);
