// The slider, as the read-only indicator of a share done.
#include "../WinControls.h"
#include "Presentation.h"
#include "WindowRecord.h"

namespace win {

namespace {

// Per-window slider state: the scale's increment count (100 unless the control data gives one) and
// the arm position last set.
struct SliderData : ControlData {
    int increments = 100;
    int position = 0;
};

SliderData& dataOf(WindowRecord& record)
{
    // Created on the first message of any kind, so WM_CREATE already finds it.
    if (!record.data) record.data = std::make_unique<SliderData>();
    return static_cast<SliderData&>(*record.data);
}

MRESULT sliderWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WindowRecord* record = findWindow(hwnd);
    if (!record) return nullptr;
    SliderData& data = dataOf(*record);
    switch (msg) {
    case WM_CREATE:
        // A zero increment count in the control data keeps the default of 100.
        if (const auto* control = static_cast<const SLDCDATA*>(mp1); control && control->usScale1Increments)
            data.increments = control->usScale1Increments;
        present::sliderShow(*record, data.position, data.increments);
        return nullptr;
    case SLM_SETSLIDERINFO:
        if (SHORT1FROMMP(mp1) == SMA_SLIDERARMPOSITION) {
            // The position is stored as given, without checking it against the increment count.
            data.position = static_cast<int>(LONGFROMMP(mp2));
            present::sliderShow(*record, data.position, data.increments);
        }
        // Answers TRUE for every attribute, but only the arm position is acted on.
        return MRFROMLONG(TRUE);
    case SLM_QUERYSLIDERINFO:
        // Other attributes are not kept, so querying them gives 0.
        if (SHORT1FROMMP(mp1) == SMA_SLIDERARMPOSITION) return MRFROMLONG(static_cast<ULONG>(data.position));
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void registerSliderClass() { registerBuiltInClass(WC_SLIDER, sliderWndProc, Kind::Slider); }

}  // namespace win
