// Presentation spaces (a window's font), font metrics, device resolution
// and the font chooser.
#include "../Gpi.h"
#include "../WinWindows.h"
#include "../win/Presentation.h"
#include "../win/TestHooks.h"
#include "../win/WindowRecord.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// The screen's presentation spaces are keyed to the desktop handle, and GpiQueryFontMetrics then
// asks for the default font instead of a window's presentation parameter.
constexpr HWND SCREEN = HWND_DESKTOP;

// Guards the space map, the next handle and both resolution overrides, since any thread may get,
// query or release a space.
std::mutex psMutex;
std::map<HPS, HWND> spaces;
// Handles start at 1 and only grow, so 0 stays free to mean failure in WinGetPS and
// GpiQueryDevice, and a released handle is not handed out again.
HPS nextSpace = 1;
LONG resolutionX = 0, resolutionY = 0;  // 0: the screen's

HPS newSpace(HWND window)
{
    std::lock_guard<std::mutex> lock(psMutex);
    HPS hps = nextSpace++;
    spaces[hps] = window;
    return hps;
}

bool windowOf(HPS hps, HWND& window)
{
    std::lock_guard<std::mutex> lock(psMutex);
    auto found = spaces.find(hps);
    if (found == spaces.end()) return false;
    window = found->second;
    return true;
}

// Reads the window's PP_FONTNAMESIZE presentation parameter on the UI thread, where window records
// live; an empty string (no such window, or no font set) leaves the choice of font to fontFacts.
std::string fontOf(HWND window)
{
    return win::onUiThreadValue([&]() -> std::string {
        if (win::WindowRecord* record = win::findWindow(window)) {
            auto found = record->presParams.find(PP_FONTNAMESIZE);
            if (found != record->presParams.end()) return found->second;
        }
        return {};
    });
}

// A resolution set through platformSetFontResolution wins; 0 falls through to the logical DPI read
// on the UI thread, and the lock is dropped before that thread is asked.
LONG fontResolution(bool horizontal)
{
    {
        std::lock_guard<std::mutex> lock(psMutex);
        if (LONG set = horizontal ? resolutionX : resolutionY) return set;
    }
    return win::onUiThreadValue([&]() -> LONG { return horizontal ? present::logicalDpiX() : present::logicalDpiY(); });
}

void copyName(CHAR* target, const std::string& name)
{
    // strncpy leaves a name of FACESIZE-1 bytes or more unterminated, so the last byte is set by
    // hand; longer names are cut.
    std::strncpy(target, name.c_str(), FACESIZE - 1);
    target[FACESIZE - 1] = '\0';
}

struct FontChoice {
    bool done = false;
    bool chosen = false;
    std::string family;
    double pointSize = 0;
    bool scalable = true;
    SHORT nominalPointSize = 0;  // decipoints; 0: the point size
};

// The chooser's callback fills the FontChoice given as context; done ends the modal loop in
// askForFont.
void fontChosen(void* context, bool chosen, const std::string& family, double pointSize, bool scalable)
{
    auto* choice = static_cast<FontChoice*>(context);
    choice->done = true;
    choice->chosen = chosen;
    choice->family = family;
    choice->pointSize = pointSize;
    choice->scalable = scalable;
}

// The family the chooser opens on.
std::string startingFamily(const FONTDLG& dialog)
{
    if (dialog.fl & FNTS_INITFROMFATTRS) return dialog.fAttrs.szFacename;
    return dialog.pszFamilyname ? dialog.pszFamilyname : "";
}

// Runs the font chooser, or lets the test desktop answer in its place, on the UI thread.
FontChoice askForFont(const FONTDLG& dialog)
{
    std::string family = startingFamily(dialog);
    // FIXED is 16.16 fixed point, so 0x000C0000 divided by 65536 gives 12.0 points.
    double size = dialog.fxPointSize / 65536.0;
    FontChoice choice;
    const testhooks::FontDialogShown shown{dialog.pszTitle ? dialog.pszTitle : "",
                                           dialog.pszPreview ? dialog.pszPreview : "", family, size};
    // When the test hook takes the dialog it fills the choice itself and the real chooser never
    // shows; else the modal loop runs until fontChosen sets done.
    if (!testhooks::fontDialog(shown, &choice.chosen, &choice.family, &choice.pointSize, &choice.scalable,
                               &choice.nominalPointSize)) {
        present::showFontDialog(dialog.pszTitle ? dialog.pszTitle : "Font",
                                dialog.pszPreview ? dialog.pszPreview : "", family, size, fontChosen, &choice);
        win::runModalLoop([&]() { return choice.done; });
    }
    return choice;
}

// The confirmed font goes into the caller's record.
void takeChoice(FONTDLG& dialog, const FontChoice& choice)
{
    dialog.lReturn = DID_OK;
    // Back to 16.16: 10.5 points become 688128.
    dialog.fxPointSize = static_cast<FIXED>(choice.pointSize * 65536.0);
    copyName(dialog.fAttrs.szFacename, choice.family);
    dialog.fAttrs.usRecordLength = sizeof(FATTRS);
    dialog.fAttrs.fsFontUse = choice.scalable ? FATTR_FONTUSE_OUTLINE : 0;
    // In decipoints 10.5 points give 105, unless the chooser reported its own nominal size.
    dialog.sNominalPointSize =
        choice.nominalPointSize ? choice.nominalPointSize : static_cast<SHORT>(choice.pointSize * 10);
    // The family goes back only when the caller gave a buffer; one of usFamilyBufLen bytes takes
    // usFamilyBufLen-1 characters and the terminator.
    if (dialog.pszFamilyname && dialog.usFamilyBufLen) {
        std::strncpy(dialog.pszFamilyname, choice.family.c_str(), dialog.usFamilyBufLen - 1);
        dialog.pszFamilyname[dialog.usFamilyBufLen - 1] = '\0';
    }
}

}  // namespace

// 0 for a window that is not live; a handle only remembers its window, for the font queries.
HPS WinGetPS(HWND hwnd) { return win::isLiveWindow(hwnd) ? newSpace(hwnd) : 0; }

HPS WinGetScreenPS(HWND /*hwndDesktop*/) { return newSpace(SCREEN); }

BOOL WinReleasePS(HPS hps)
{
    std::lock_guard<std::mutex> lock(psMutex);
    // erase returns how many it removed, so a handle released twice, or never given, gives FALSE.
    return spaces.erase(hps) ? TRUE : FALSE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics)
{
    HWND window;
    if (!pfmMetrics || lMetricsLength <= 0 || !windowOf(hps, window)) return FALSE;
    std::string font = window == SCREEN ? std::string() : fontOf(window);
    present::FontFacts facts = win::onUiThreadValue([&]() { return present::fontFacts(font); });
    FONTMETRICS metrics{};
    copyName(metrics.szFamilyname, facts.family);
    copyName(metrics.szFacename, facts.family);
    metrics.usCodePage = 850;
    // Em height is the cell height less its internal leading: ascent 12, descent 4 and leading 2
    // give 14.
    metrics.lEmHeight = facts.ascent + facts.descent - facts.leading;
    metrics.lXHeight = facts.xHeight;
    metrics.lMaxAscender = facts.ascent;
    metrics.lMaxDescender = facts.descent;
    metrics.lLowerCaseAscent = facts.xHeight;
    metrics.lLowerCaseDescent = facts.descent;
    metrics.lInternalLeading = facts.leading;
    metrics.lAveCharWidth = facts.averageWidth;
    metrics.lMaxCharInc = facts.maxWidth;
    metrics.lEmInc = facts.maxWidth;
    metrics.lMaxBaselineExt = facts.height;
    // Weight classes run 1 to 9: weight 400 gives 4, 950 is held at 9 and 50 raised to 1.
    metrics.usWeightClass = static_cast<USHORT>(std::clamp(facts.weight / 100, 1, 9));
    metrics.usWidthClass = 5;
    metrics.sXDeviceRes = static_cast<SHORT>(fontResolution(true));
    metrics.sYDeviceRes = static_cast<SHORT>(fontResolution(false));
    metrics.sFirstChar = 32;
    metrics.sLastChar = 255;
    metrics.sDefaultChar = 32;
    metrics.sBreakChar = 32;
    // In decipoints a 9.5-point font gives 95; minimum and maximum equal it, as one size is
    // described.
    metrics.sNominalPointSize = static_cast<SHORT>(facts.pointSize * 10);
    metrics.sMinimumPointSize = metrics.sNominalPointSize;
    metrics.sMaximumPointSize = metrics.sNominalPointSize;
    metrics.fsDefn = facts.scalable ? 0x0001 : 0;  // an outline font
    // Copies no more bytes than the caller's length allows, so a shorter structure gets only its
    // leading fields.
    std::memcpy(pfmMetrics, &metrics, std::min<size_t>(sizeof metrics, static_cast<size_t>(lMetricsLength)));
    return TRUE;
}

HDC GpiQueryDevice(HPS hps)
{
    HWND window;
    // Every valid space shares device 1; DevQueryCaps only checks that it is not 0.
    return windowOf(hps, window) ? 1 : 0;
}

BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray)
{
    if (hdc == 0 || !alArray) return FALSE;
    for (LONG i = 0; i < lCount; ++i) {
        LONG cap = lStart + i;
        // Only the two font resolutions are answered; every other capability reads 0. alArray must
        // hold lCount values.
        alArray[i] = cap == CAPS_HORIZONTAL_FONT_RES ? fontResolution(true)
                     : cap == CAPS_VERTICAL_FONT_RES ? fontResolution(false)
                                                     : 0;
    }
    return TRUE;
}

// 0 for either axis brings back the screen's logical DPI for it.
void platformSetFontResolution(LONG horizontal, LONG vertical)
{
    std::lock_guard<std::mutex> lock(psMutex);
    resolutionX = horizontal;
    resolutionY = vertical;
}

HWND WinFontDlg(HWND /*hwndParent*/, HWND /*hwndOwner*/, PFONTDLG pfntd)
{
    if (!pfntd) return 0;
    // The whole exchange runs on the UI thread; the result is 1 whether a font was chosen or not,
    // which lReturn tells apart.
    return win::onUiThread<HWND>([&]() -> HWND {
        FontChoice choice = askForFont(*pfntd);
        if (choice.chosen)
            takeChoice(*pfntd, choice);
        else
            pfntd->lReturn = DID_CANCEL;
        return 1;
    });
}
