// Window classes and windows: creation, destruction, the default window
// procedure, and the attributes every window has.
#include "../WinControls.h"
#include "Presentation.h"
#include "WindowRecord.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace win {

namespace {

// A function-local static is built on its first call, so the registry exists whenever any class is
// registered.
std::map<std::string, WindowClass>& classes()
{
    static std::map<std::string, WindowClass> registry;
    return registry;
}

// The window with input focus, or 0. destroyTree clears it when that window goes.
HWND focusWindow = 0;

// Both HWND_DESKTOP and 0 count as a top-level parent.
bool isTopLevel(const WindowRecord& record) { return record.parent == HWND_DESKTOP || record.parent == 0; }

void sendSize(WindowRecord& record, LONG oldCx, LONG oldCy)
{
    HWND hwnd = record.hwnd;
    // mp1 carries the old size and mp2 the new one, each width and height cast to 16 bits.
    sendOnUi(hwnd, WM_SIZE, MPFROM2SHORT(static_cast<USHORT>(oldCx), static_cast<USHORT>(oldCy)),
             MPFROM2SHORT(static_cast<USHORT>(record.cx), static_cast<USHORT>(record.cy)));
}

void placeChildren(WindowRecord& record)
{
    // The children's Qt y depends on this window's height (see placeWidget), so each child is
    // placed again. Children without a record are skipped.
    for (HWND child : record.children)
        if (WindowRecord* childRecord = findWindow(child)) placeWidget(*childRecord);
}

}  // namespace

const WindowClass* findClass(const std::string& name)
{
    auto found = classes().find(name);
    return found == classes().end() ? nullptr : &found->second;
}

void registerBuiltInClass(const std::string& name, PFNWP proc, Kind kind)
{
    // operator[] creates the entry or reuses an existing one; style and cbWindowData keep whatever
    // value the entry already had.
    WindowClass& entry = classes()[name];
    entry.name = name;
    entry.proc = proc;
    entry.kind = kind;
}

LONG parentHeight(const WindowRecord& record)
{
    // Top-level windows measure against the screen; a parent without a record gives 0.
    if (isTopLevel(record)) return present::screenHeight();
    const WindowRecord* parent = findWindow(record.parent);
    return parent ? parent->cy : 0;
}

void placeWidget(WindowRecord& record)
{
    // The platform counts y upwards from the parent's lower edge; Qt downwards from its top.
    LONG qtY = parentHeight(record) - (record.y + record.cy);
    present::placeWidget(record, record.x, qtY);
}

// A window took a new size: its children keep their distance from its
// lower edge, a frame's client takes the frame's size, and the window is told.
void sizeChanged(HWND hwnd, LONG oldCx, LONG oldCy)
{
    WindowRecord* record = findWindow(hwnd);
    if (!record) return;
    placeChildren(*record);
    if (record->kind == Kind::Frame && record->client)
        WinSetWindowPos(record->client, HWND_TOP, 0, 0, record->cx, record->cy, SWP_SIZE | SWP_MOVE);
    // Looked up again, because the client's resize may have destroyed this window.
    if (WindowRecord* alive = findWindow(hwnd)) sendSize(*alive, oldCx, oldCy);
}

void windowResized(HWND hwnd, LONG cx, LONG cy)
{
    WindowRecord* record = findWindow(hwnd);
    // An unchanged size sends no WM_SIZE.
    if (!record || (record->cx == cx && record->cy == cy)) return;
    LONG oldCx = record->cx, oldCy = record->cy;
    record->cx = cx;
    record->cy = cy;
    sizeChanged(hwnd, oldCx, oldCy);
}

void destroyTree(HWND hwnd)
{
    WindowRecord* record = findWindow(hwnd);
    if (!record) return;
    // WM_DESTROY reaches a window before its children. Its procedure may destroy the window
    // itself, so the record is looked up again after each step.
    sendOnUi(hwnd, WM_DESTROY, nullptr, nullptr);
    record = findWindow(hwnd);
    if (!record) return;
    // Copied, because each child's destruction removes that child from this vector.
    std::vector<HWND> children = record->children;
    for (HWND child : children) destroyTree(child);
    record = findWindow(hwnd);
    if (!record) return;
    if (WindowRecord* parent = findWindow(record->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
    if (focusWindow == hwnd) focusWindow = 0;
    // The widget goes before the record, after all child widgets are already gone.
    present::destroyWidget(*record);
    removeWindow(hwnd);
}

}  // namespace win

using namespace win;

BOOL WinRegisterClass(HAB /*hab*/, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData)
{
    // A null name or procedure is refused without a trip to the UI thread.
    if (!pszClassName || !pfnWndProc) return FALSE;
    return onUiThread<BOOL>([&]() -> BOOL {
        // Replacing a class does not touch existing windows, because each record keeps the
        // procedure it was created with.
        WindowClass& entry = classes()[pszClassName];
        entry.name = pszClassName;
        entry.proc = pfnWndProc;
        entry.style = flStyle;
        entry.cbWindowData = cbWindowData;
        entry.kind = Kind::Custom;
        return TRUE;
    });
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp)
{
    return onUiThread<PFNWP>([&]() -> PFNWP {
        WindowRecord* record = findWindow(hwnd);
        // A null procedure changes nothing and returns null, the same as for an unknown window;
        // otherwise the previous procedure is returned.
        if (!record || !pfnwp) return nullptr;
        PFNWP old = record->proc;
        record->proc = pfnwp;
        return old;
    });
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM /*mp1*/, MPARAM /*mp2*/)
{
    switch (msg) {
    case WM_CLOSE:
        // A procedure that passes WM_CLOSE here thereby posts WM_QUIT and ends the message loop.
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(FALSE);
    default:
        return nullptr;
    }
}

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                     LONG cy, HWND hwndOwner, HWND /*hwndInsertBehind*/, ULONG id, PVOID pCtlData,
                     PVOID /*pPresParams*/)
{
    return onUiThread<HWND>([&]() -> HWND {
        if (!pszClass) return 0;
        const WindowClass* windowClass = findClass(pszClass);
        if (!windowClass) return 0;
        // The parent must be the desktop, the object window, or a window that has a record.
        if (hwndParent != HWND_DESKTOP && hwndParent != HWND_OBJECT && !findWindow(hwndParent)) return 0;

        auto created = std::make_unique<WindowRecord>();
        created->kind = windowClass->kind;
        created->className = windowClass->name;
        created->proc = windowClass->proc;
        created->id = id;
        created->parent = hwndParent;
        created->owner = hwndOwner;
        created->style = flStyle;
        created->text = pszName ? pszName : "";
        // The window starts hidden even with WS_VISIBLE; it becomes visible only after WM_CREATE
        // succeeds.
        created->enabled = !(flStyle & WS_DISABLED);
        created->visible = false;
        created->x = x;
        created->y = y;
        created->cx = cx;
        created->cy = cy;
        WindowRecord& record = addWindow(std::move(created));
        HWND hwnd = record.hwnd;
        if (WindowRecord* parent = findWindow(hwndParent)) parent->children.push_back(hwnd);

        // The widget exists and is placed before WM_CREATE, so a control can show itself while
        // handling it (the slider does).
        present::createWidget(record);
        placeWidget(record);
        // The control classes read their control data here.
        if (sendOnUi(hwnd, WM_CREATE, pCtlData, nullptr) != nullptr) {
            // A non-null WM_CREATE result cancels creation: WM_DESTROY is sent, the tree is
            // removed and 0 is returned.
            destroyTree(hwnd);
            return 0;
        }
        // Looked up again, because WM_CREATE may have destroyed the window.
        if (WindowRecord* alive = findWindow(hwnd); alive && (flStyle & WS_VISIBLE)) {
            alive->visible = true;
            present::showVisible(*alive);
        }
        return hwnd;
    });
}

BOOL WinDestroyWindow(HWND hwnd)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        if (!findWindow(hwnd)) return FALSE;
        destroyTree(hwnd);
        return TRUE;
    });
}

// Reads the live set directly, so any thread gets an answer without waiting for the UI thread.
BOOL WinIsWindow(HAB /*hab*/, HWND hwnd) { return isLiveWindow(hwnd) ? TRUE : FALSE; }

HWND WinWindowFromID(HWND hwndParent, ULONG id)
{
    return onUiThread<HWND>([&]() -> HWND {
        WindowRecord* parent = findWindow(hwndParent);
        if (!parent) return 0;
        // Searches only direct children, in creation order, and returns the first with a matching
        // id.
        for (HWND child : parent->children)
            if (WindowRecord* record = findWindow(child); record && record->id == id) return child;
        return 0;
    });
}

HWND WinQueryWindow(HWND hwnd, LONG cmd)
{
    return onUiThread<HWND>([&]() -> HWND {
        WindowRecord* record = findWindow(hwnd);
        if (!record) return 0;
        if (cmd == QW_PARENT) return record->parent;
        if (cmd == QW_OWNER) return record->owner;
        // Any other command gives 0.
        return 0;
    });
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index)
{
    return onUiThread<USHORT>([&]() -> USHORT {
        WindowRecord* record = findWindow(hwnd);
        if (!record) return 0;
        if (index == QWS_ID) return static_cast<USHORT>(record->id);
        // operator[] inserts a zero word for an index never set; the value is cast to 16 bits.
        return static_cast<USHORT>(record->words[index]);
    });
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwnd);
        if (!record) return FALSE;
        // Any nonzero flag shows the window. Only its own flag changes, and WinIsWindowVisible
        // takes the parents into account.
        record->visible = fShow != FALSE;
        present::showVisible(*record);
        return TRUE;
    });
}

BOOL WinIsWindowVisible(HWND hwnd)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwnd);
        if (!record || !record->visible) return FALSE;
        // Visible only when its parents are.
        return isTopLevel(*record) ? TRUE : WinIsWindowVisible(record->parent);
    });
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwnd);
        if (!record) return FALSE;
        bool enable = fEnable != FALSE;
        // The widget update and WM_ENABLE happen only on a real change; mp1 carries the new state.
        if (record->enabled != enable) {
            record->enabled = enable;
            present::showEnabled(*record);
            sendOnUi(hwnd, WM_ENABLE, MPFROMSHORT(enable), nullptr);
        }
        return TRUE;
    });
}

BOOL WinIsWindowEnabled(HWND hwnd)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwnd);
        // An unknown window reads as disabled.
        return record && record->enabled ? TRUE : FALSE;
    });
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwnd);
        if (!record) return FALSE;
        // A frame's text is its title bar's.
        record->text = pszText ? pszText : "";
        present::showText(*record);
        return TRUE;
    });
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer)
{
    return onUiThread<LONG>([&]() -> LONG {
        WindowRecord* record = findWindow(hwnd);
        if (!record || !pchBuffer || cchBufferMax <= 0) return 0;
        // An entry field's text is read from its widget, so text the user typed is included.
        std::string text = record->kind == Kind::EntryField ? present::entryText(*record) : record->text;
        // The count includes the terminator: with a buffer of 5 and text "hello", "hell" is copied
        // and 4 returned.
        size_t length = std::min<size_t>(text.size(), static_cast<size_t>(cchBufferMax - 1));
        std::memcpy(pchBuffer, text.data(), length);
        pchBuffer[length] = '\0';
        return static_cast<LONG>(length);
    });
}

BOOL WinSetWindowPos(HWND hwnd, HWND /*hwndInsertBehind*/, LONG x, LONG y, LONG cx, LONG cy, ULONG fl)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwnd);
        if (!record) return FALSE;
        LONG oldCx = record->cx, oldCy = record->cy;
        if (fl & SWP_MOVE) {
            record->x = x;
            record->y = y;
        }
        if (fl & SWP_SIZE) {
            // Negative sizes are clamped to 0.
            record->cx = std::max<LONG>(cx, 0);
            record->cy = std::max<LONG>(cy, 0);
        }
        // Placed even when only the size changed, because the Qt y depends on cy.
        placeWidget(*record);
        bool sized = record->cx != oldCx || record->cy != oldCy;
        if (fl & (SWP_SHOW | SWP_HIDE)) {
            // If both flags are set, SWP_SHOW wins.
            record->visible = (fl & SWP_SHOW) != 0;
            present::showVisible(*record);
        }
        // Children are placed and WM_SIZE sent only after the visibility update.
        if (sized) sizeChanged(hwnd, oldCx, oldCy);
        return TRUE;
    });
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwnd);
        if (!record || !pswp) return FALSE;
        *pswp = SWP{record->visible ? SWP_SHOW : SWP_HIDE, record->cy, record->cx, record->y, record->x, 0, hwnd};
        return TRUE;
    });
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwnd);
        if (!record || !prclDest) return FALSE;
        *prclDest = RECTL{0, 0, record->cx, record->cy};
        return TRUE;
    });
}

BOOL WinSetFocus(HWND /*hwndDesktop*/, HWND hwndSetFocus)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwndSetFocus);
        if (!record) return FALSE;
        focusWindow = hwndSetFocus;
        present::setFocus(*record);
        return TRUE;
    });
}

HWND WinQueryFocus(HWND /*hwndDesktop*/)
{
    // A focus window that has since been destroyed reads as 0.
    return onUiThread<HWND>([&]() -> HWND { return findWindow(focusWindow) ? focusWindow : 0; });
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, WINWORD ul)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwnd);
        if (!record) return FALSE;
        // Any index is accepted and stored.
        record->words[index] = ul;
        return TRUE;
    });
}

WINWORD WinQueryWindowULong(HWND hwnd, LONG index)
{
    return onUiThread<WINWORD>([&]() -> WINWORD {
        WindowRecord* record = findWindow(hwnd);
        if (!record) return 0;
        auto found = record->words.find(index);
        // An index never set reads 0.
        return found == record->words.end() ? 0 : found->second;
    });
}

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam)
{
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwnd);
        if (!record || !pbParam) return FALSE;
        std::string value(static_cast<const char*>(pbParam), cbParam);
        // The font text is cut at its first terminator, so a cbParam that counts the terminator
        // leaves no NUL inside the stored value.
        if (id == PP_FONTNAMESIZE) value = value.c_str();  // the text up to its terminator
        record->presParams[id] = value;
        present::showPresParams(*record);
        // The widget is updated first, and WM_PRESPARAMCHANGED is sent even when the value did not
        // change.
        sendOnUi(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
        return TRUE;
    });
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id, ULONG cbBuf, PVOID pbBuf)
{
    return onUiThread<ULONG>([&]() -> ULONG {
        WindowRecord* record = findWindow(hwnd);
        if (!record || !pbBuf) return 0;
        auto found = record->presParams.find(id);
        if (found == record->presParams.end()) return 0;
        std::string value = found->second;
        // The terminator is added back for the font. The copy stops at cbBuf, which can drop it;
        // the number of bytes copied is returned.
        if (id == PP_FONTNAMESIZE) value.push_back('\0');
        ULONG length = static_cast<ULONG>(std::min<size_t>(value.size(), cbBuf));
        std::memcpy(pbBuf, value.data(), length);
        return length;
    });
}

namespace win::input {

// Sets the focus window without calling present::setFocus, unlike WinSetFocus.
void focusEntered(HWND window) { focusWindow = window; }

}  // namespace win::input
