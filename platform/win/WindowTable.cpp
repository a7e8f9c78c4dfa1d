/*
 * Owns the window records, keyed by handle, and hands out the handles. The records map is touched
 * only on the UI thread. A separate set of live handles, guarded by liveMutex, lets any thread ask
 * isLiveWindow.
 */
#include "WindowRecord.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace win {

namespace {

std::unordered_map<HWND, std::unique_ptr<WindowRecord>> windows;
std::mutex liveMutex;
std::unordered_set<HWND> liveHandles;
// Handles count up from this start value and are never handed out twice.
HWND nextHandle = 0x10000;

}  // namespace

WindowRecord* findWindow(HWND hwnd)
{
    auto found = windows.find(hwnd);
    return found == windows.end() ? nullptr : found->second.get();
}

WindowRecord& addWindow(std::unique_ptr<WindowRecord> record)
{
    record->hwnd = nextHandle++;
    HWND hwnd = record->hwnd;
    WindowRecord& added = *record;
    windows[hwnd] = std::move(record);
    std::lock_guard<std::mutex> lock(liveMutex);
    liveHandles.insert(hwnd);
    return added;
}

void removeWindow(HWND hwnd)
{
    {
        std::lock_guard<std::mutex> lock(liveMutex);
        // The handle leaves the live set before the record is freed.
        liveHandles.erase(hwnd);
    }
    windows.erase(hwnd);
}

bool isLiveWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(liveMutex);
    return liveHandles.count(hwnd) != 0;
}

}  // namespace win
