// Message boxes from any thread, and the alarm. A box asked for by the UI
// thread runs a modal loop there; a box asked for by another thread is put
// on screen by the UI thread, which goes on working, while the asking
// thread waits for the answer. Either stands over its owner's window, a box
// of the desktop over the program's active window.
#include "../WinWindows.h"
#include "Presentation.h"
#include "TestHooks.h"
#include "WindowRecord.h"

#include <atomic>
#include <mutex>
#include <set>

namespace win {

namespace {

struct BoxAnswer {
    std::atomic<ULONG> answer{0};
};

// Boxes of other threads that are on screen, answered when the loop ends.
std::mutex openBoxesMutex;
std::set<void*> openForeignBoxes;

void answered(void* context, ULONG answer)
{
    auto* box = static_cast<BoxAnswer*>(context);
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
    ULONG scripted = 0;
    if (testhooks::messageBox(caption, text, flStyle, &scripted)) return scripted;
    if (!hasUiThread()) return MBID_ERROR;

    BoxAnswer box;
    if (isUiThread()) {
        void* shown = present::showMessageBox(hwndOwner, caption, text, flStyle, true, answered, &box);
        bool ended = runModalLoop([&]() { return box.answer.load(std::memory_order_acquire) != 0; });
        if (!ended && box.answer.load() == 0) present::closeMessageBox(shown, MBID_CANCEL);
        return box.answer.load();
    }
    void* shown = reinterpret_cast<void*>(callOnUiThread([&]() -> MRESULT {
        void* opened = present::showMessageBox(hwndOwner, caption, text, flStyle, false, answered, &box);
        std::lock_guard<std::mutex> lock(openBoxesMutex);
        openForeignBoxes.insert(opened);
        return opened;
    }));
    if (!shown) return MBID_ERROR;  // the message loop has ended
    box.answer.wait(0, std::memory_order_acquire);
    callOnUiThread([&]() -> MRESULT {
        std::lock_guard<std::mutex> lock(openBoxesMutex);
        openForeignBoxes.erase(shown);
        return nullptr;
    });
    return box.answer.load();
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
    std::set<void*> boxes;
    {
        std::lock_guard<std::mutex> lock(win::openBoxesMutex);
        boxes.swap(win::openForeignBoxes);
    }
    for (void* box : boxes) present::closeMessageBox(box, MBID_CANCEL);
}

}  // namespace testhooks
