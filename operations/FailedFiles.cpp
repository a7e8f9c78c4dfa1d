#include "FailedFiles.h"

#include "FileCommands.h"
#include "state/AppState.h"
#include "state/MessageHelpers.h"

#include <algorithm>
#include <set>

namespace {

struct FailedFile {
    std::string name;    // as the batch holds it
    std::string reason;  // the system's or the worker's words
    bool skipped;        // the run went on past it
};

// The last run's failures in the order they came. Written by the worker.
std::vector<FailedFile> failures;
// A Yes came with "Do the same for the remaining files" checked: the rest of
// the run skips its failing files without asking. The worker's thread only.
bool sameForRemaining = false;

constexpr size_t NAMED_AT_MOST = 10;

}  // namespace

void forgetFailures()
{
    failures.clear();
    sameForRemaining = false;
}

bool goOnAfterFailure(HWND owner, PCSZ caption, const std::string& question, PCSZ name, const std::string& reason)
{
    // No question comes after a Cancel, and no answer undoes one.
    bool goOn = appState.operationActive != 0;
    if (goOn && !sameForRemaining) goOn = askYesNoForRemaining(owner, caption, question.c_str(), &sameForRemaining);
    goOn = goOn && appState.operationActive != 0;
    failures.push_back({name, reason, goOn});
    return goOn;
}

void tellSkippedFiles(HWND owner, PCSZ caption, USHORT command)
{
    const auto skipped = static_cast<size_t>(
        std::count_if(failures.begin(), failures.end(), [](const FailedFile& f) { return f.skipped; }));
    if (skipped == 0) return;
    const FileCommand* done = fileCommand(command);
    std::string text = std::to_string(skipped) + (skipped == 1 ? " file couldn't be " : " files couldn't be ") +
                       (done ? done->participle : "handled") +
                       (skipped == 1 ? " and was skipped:" : " and were skipped:");
    size_t named = 0;
    for (const FailedFile& failed : failures) {
        if (!failed.skipped) continue;
        if (named++ == NAMED_AT_MOST) break;
        text += "\n" + failed.name + ": " + failed.reason;
    }
    if (skipped > NAMED_AT_MOST) text += "\nand " + std::to_string(skipped - NAMED_AT_MOST) + " more";
    showWarning(owner, caption, text.c_str());
}

std::vector<std::string> unfinishedNames()
{
    std::vector<std::string> names;
    if (failures.empty()) return names;
    std::set<std::string> failed;
    for (const FailedFile& f : failures) failed.insert(f.name);
    // Entries are settled in batch order, each done (counted) or failed: the
    // first unsettled one is where the run stopped.
    const size_t settled = appState.processedCount + failures.size();
    size_t index = 0;
    for (const FileEntry* entry = appState.batch.next; entry; entry = entry->next, ++index)
        if (index >= settled || failed.count(entry->find.achName)) names.push_back(entry->find.achName);
    return names;
}
