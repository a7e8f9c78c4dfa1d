// The window records of the window services. Every window belongs to the
// UI thread, the first thread that called WinInitialize; records are only
// touched there (calls from other threads are carried over to it).
#pragma once

#include "../WinTypes.h"
#include "../WinWindows.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace win {

enum class Kind { Custom, Frame, Dialog, Button, Static, EntryField, ListBox, Slider, Container, HelpInstance };

// State of a control class, kept with its window.
struct ControlData {
    virtual ~ControlData() = default;
};

struct WindowRecord {
    HWND hwnd = 0;
    Kind kind = Kind::Custom;
    std::string className;
    PFNWP proc = nullptr;
    ULONG id = 0;
    HWND parent = 0;
    HWND owner = 0;
    ULONG style = 0;
    std::string text;
    bool enabled = true;
    bool visible = false;
    LONG x = 0, y = 0, cx = 0, cy = 0;  // in the parent, origin lower left
    std::map<LONG, WINWORD> words;
    std::map<ULONG, std::string> presParams;
    std::vector<HWND> children;  // in creation order
    void* widget = nullptr;      // the Qt widget that shows the window
    std::unique_ptr<ControlData> data;

    // Dialogs.
    ULONG resourceId = 0;
    bool dismissed = false;
    ULONG result = 0;
    // Frames.
    HWND client = 0;
    ULONG accelTable = 0;
    ULONG icon = 0;
    HWND helpInstance = 0;
};

// Threads.
bool isUiThread();
bool hasUiThread();

// The record of a window, or null; UI thread only.
WindowRecord* findWindow(HWND hwnd);
WindowRecord& addWindow(std::unique_ptr<WindowRecord> record);
void removeWindow(HWND hwnd);
// Whether a handle names a window; any thread.
bool isLiveWindow(HWND hwnd);

// Runs `call` on the UI thread and returns its result; at once when this is
// the UI thread, 0 when there is none or its message loop has ended.
MRESULT callOnUiThread(const std::function<MRESULT()>& call);

// The same for results of any type: a default value when the UI thread is gone.
template <typename Call>
auto onUiThreadValue(Call call) -> decltype(call())
{
    using Value = decltype(call());
    if (isUiThread()) return call();
    Value value{};
    callOnUiThread([&]() -> MRESULT {
        value = call();
        return nullptr;
    });
    return value;
}

template <typename Result, typename Call>
Result onUiThread(Call call)
{
    return onUiThreadValue([&]() -> Result { return call(); });
}

// Loops of the UI thread.
// Serves the sends of other threads that wait for an answer.
void serveSends();
// Runs modal steps until `done` is true. Returns false when WM_QUIT came,
// which stays queued for the main loop.
bool runModalLoop(const std::function<bool()>& done, HWND modalWindow = 0);
// One step of the UI thread's loop for the test desktop: serves sends and
// dispatches one posted message, or waits up to `waitMilliseconds` for
// events. WM_QUIT stays queued. True when a message was dispatched.
bool pumpOnce(int waitMilliseconds);
// Queues a message for the UI thread.
bool postToUi(const QMSG& message);

// Sends on the UI thread: the window's procedure, or 0 when it is gone.
MRESULT sendOnUi(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Class registry.
struct WindowClass {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWindowData = 0;
    Kind kind = Kind::Custom;
};
const WindowClass* findClass(const std::string& name);
void registerBuiltInClass(const std::string& name, PFNWP proc, Kind kind);

// Positions: the window's rectangle in its Qt parent's coordinates.
void placeWidget(WindowRecord& record);
// The height of a window's parent area (the screen for top-level windows).
LONG parentHeight(const WindowRecord& record);

// A window changed size from outside (the user resized a frame).
void windowResized(HWND hwnd, LONG cx, LONG cy);

// A key the frame's accelerator table names (a character with Ctrl or Alt,
// or a virtual key): posts its command to the client; true when it did.
bool translateAccelerator(HWND frame, USHORT key, bool virtualKey, bool control, bool alt, bool shift);

// Destroys a window tree; WM_DESTROY goes to each window first.
void destroyTree(HWND hwnd);

}  // namespace win
