// Message boxes from any thread, and the alarm. A box asked for by the UI
// thread runs a modal loop there; a box asked for by another thread is put
// on screen by the UI thread, which goes on working, while the asking
// thread waits for the answer. Either stands over its owner's window (a box
// of the desktop over the program's active window), or over the modal dialog
// that holds that window.
#include "../WinWindows.h"
#include "Presentation.h"
#include "TestHooks.h"
#include "WindowRecord.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace win {

namespace {

struct BoxAnswer {
    std::atomic<ULONG> answer{0};
    std::atomic<bool> checked{false};
};

// A box of another thread on screen, and what it was asked with.
struct ForeignBox {
    HWND owner;
    ULONG style;
};

// Boxes of other threads that are on screen, answered when the loop ends.
// Kept by the UI thread.
std::mutex openBoxesMutex;
std::map<void*, ForeignBox> openForeignBoxes;

// How the check box of each thread's last box was left.
thread_local BOOL lastCheck = FALSE;

void answered(void* context, ULONG answer, bool checked)
{
    auto* box = static_cast<BoxAnswer*>(context);
    box->checked.store(checked, std::memory_order_relaxed);
    box->answer.store(answer ? answer : MBID_ERROR, std::memory_order_release);
    box->answer.notify_all();
}

}  // namespace

}  // namespace win

using namespace win;

ULONG WinMessageBox(HWND /*hwndParent*/, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG /*idWindow*/,
                    ULONG flStyle)
{
    std::string caption = pszCaption ? pszCaption : "Error";
    std::string text = pszText ? pszText : "";
    lastCheck = FALSE;
    ULONG scripted = 0;
    bool scriptedCheck = false;
    if (testhooks::messageBox(caption, text, flStyle, &scripted, &scriptedCheck)) {
        lastCheck = scriptedCheck && (flStyle & MB_SAMEFORREMAINING) ? TRUE : FALSE;
        return scripted;
    }
    if (!hasUiThread()) return MBID_ERROR;

    BoxAnswer box;
    if (isUiThread()) {
        void* shown = present::showMessageBox(hwndOwner, caption, text, flStyle, true, answered, &box);
        bool ended = runModalLoop([&]() { return box.answer.load(std::memory_order_acquire) != 0; });
        if (!ended && box.answer.load() == 0) present::closeMessageBox(shown, MBID_CANCEL);
        lastCheck = box.checked.load() ? TRUE : FALSE;
        return box.answer.load();
    }
    void* shown = reinterpret_cast<void*>(callOnUiThread([&]() -> MRESULT {
        void* opened = present::showMessageBox(hwndOwner, caption, text, flStyle, false, answered, &box);
        std::lock_guard<std::mutex> lock(openBoxesMutex);
        openForeignBoxes[opened] = ForeignBox{hwndOwner, flStyle};
        return opened;
    }));
    if (!shown) return MBID_ERROR;  // the message loop has ended
    box.answer.wait(0, std::memory_order_acquire);
    callOnUiThread([&]() -> MRESULT {
        std::lock_guard<std::mutex> lock(openBoxesMutex);
        openForeignBoxes.erase(shown);
        return nullptr;
    });
    lastCheck = box.checked.load() ? TRUE : FALSE;
    return box.answer.load();
}

BOOL WinQueryMessageBoxCheck() { return lastCheck; }

BOOL WinEndMessageBoxes(HWND hwndOwner)
{
    if (!hasUiThread()) return FALSE;
    return onUiThread<BOOL>([&]() -> BOOL {
        std::vector<std::pair<void*, ULONG>> owned;
        {
            std::lock_guard<std::mutex> lock(openBoxesMutex);
            for (const auto& [box, asked] : openForeignBoxes)
                if (asked.owner == hwndOwner) owned.emplace_back(box, asked.style);
        }
        // Closed once the lock is let go: closing runs the box's callback.
        for (const auto& [box, style] : owned) present::closeMessageBox(box, present::escapeAnswer(style));
        return owned.empty() ? FALSE : TRUE;
    });
}

BOOL WinAlarm(HWND /*hwndDesktop*/, ULONG rgfType)
{
    testhooks::alarm(rgfType);
    if (hasUiThread())
        onUiThread<BOOL>([&]() -> BOOL {
            present::beep(rgfType == WA_WARNING);
            return TRUE;
        });
    return TRUE;
}

namespace testhooks {

void messageLoopEnded()
{
    // Nobody will answer them now: they end as cancelled, so their threads go on.
    std::map<void*, win::ForeignBox> boxes;
    {
        std::lock_guard<std::mutex> lock(win::openBoxesMutex);
        boxes.swap(win::openForeignBoxes);
    }
    for (const auto& open : boxes) present::closeMessageBox(open.first, MBID_CANCEL);
}

}  // namespace testhooks
