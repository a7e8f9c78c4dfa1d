// The content compare: after a listing, the rows whose halves are two files
// of one size are read on a thread of their own while the view stays in use,
// and each row is told what its bytes are.
//
// Protocol. The window thread starts a run (startContentCompare): it takes
// the rows the listing left waiting, their two paths and what the listing
// saw of them, and starts the reading thread. The reading thread reads the
// pairs in the order of the view, one pair at a time, and hands each answer
// over under the run's lock; it posts UM_CONTENTS_READ to the main client
// when answers wait or a while has passed (never a second before the first
// is taken), and UM_CONTENTS_ENDED as its last act. The window thread takes
// the answers (takeContentAnswers) and settles the rows: the reading thread
// never touches a row, the view or the count. Before anything frees the
// rows (a listing, a command) the window thread stops the run
// (stopContentCompare): the reader looks at the stop before each block of
// 1 MiB, so the wait is short.
#pragma once

#include "FileContents.h"
#include "platform/Platform.h"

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

// Reads the jobs in order on the calling thread, with one pair of buffers,
// handing each answer to `answered(index, verdict)`; stops (the rest
// unread) once `stop` is set. `afterBlock` is called after each block read.
// The reading thread's loop, and what a measurement times.
void readContentJobs(const std::vector<ContentJob>& jobs, const std::atomic<bool>& stop,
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
