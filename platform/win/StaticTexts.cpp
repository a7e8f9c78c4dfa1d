// Static texts, group boxes and icons: they show their text and take no input.
#include "../WinControls.h"
#include "WindowRecord.h"

namespace win {

namespace {

MRESULT staticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

}  // namespace

void registerStaticClass() { registerBuiltInClass(WC_STATIC, staticWndProc, Kind::Static); }

}  // namespace win
