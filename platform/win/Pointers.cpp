// Mouse pointers and system values.
#include "../WinWindows.h"
#include "Presentation.h"
#include "WindowRecord.h"

#include <atomic>

namespace {

std::atomic<HPOINTER> currentPointer{SPTR_ARROW};

}  // namespace

using namespace win;

HPOINTER WinQuerySysPointer(HWND /*hwndDesktop*/, LONG iptr, BOOL /*fLoad*/)
{
    // The system pointers are their own handles.
    return (iptr == SPTR_ARROW || iptr == SPTR_TEXT || iptr == SPTR_WAIT) ? static_cast<HPOINTER>(iptr) : 0;
}

BOOL WinSetPointer(HWND /*hwndDesktop*/, HPOINTER hptrNew)
{
    if (hptrNew == 0) return FALSE;
    currentPointer = hptrNew;
    if (hasUiThread())
        onUiThread<BOOL>([&]() -> BOOL {
            present::setCursorShape(static_cast<int>(hptrNew));
            return TRUE;
        });
    return TRUE;
}

HPOINTER WinQueryPointer(HWND /*hwndDesktop*/) { return currentPointer.load(); }

LONG WinQuerySysValue(HWND /*hwndDesktop*/, LONG iSysValue)
{
    return onUiThread<LONG>([&]() -> LONG {
        switch (iSysValue) {
        case SV_CXSCREEN:
            return present::screenWidth();
        case SV_CYSCREEN:
            return present::screenHeight();
        case SV_CXDLGFRAME:
        case SV_CYDLGFRAME:
            return present::styleFrameWidth();
        case SV_CYMENU:
            // A menu line: the text height with room above and below.
            return present::defaultFontHeight() + 8;
        default:
            return 0;
        }
    });
}
