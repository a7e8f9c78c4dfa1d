#include "SettingsStore.h"

#include "state/AppState.h"

#include <cstring>

namespace {

PCSZ APPLICATION = "Tandrel";


void queryDefaultFont(HWND window, FONTMETRICS& metrics)
{
    HPS ps = WinGetPS(window);
    std::memset(&metrics, 0, sizeof metrics);
    GpiQueryFontMetrics(ps, sizeof metrics, &metrics);
    WinReleasePS(ps);
}

}  // namespace

ULONG loadSettings(HWND window)
{
    ULONG result = 1;
    if (PrfQueryProfileString(HINI_USERPROFILE, APPLICATION, "Editor", "E.EXE", appState.editorProgram, 261) == 0) {
        PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, "Editor", appState.editorProgram);
        result = 0;
    }
    if (PrfQueryProfileString(HINI_USERPROFILE, APPLICATION, "Compare", "KERLWISE.EXE", appState.compareProgram,
                              261) == 0) {
        PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, "Compare", appState.compareProgram);
        result = 0;
    }

    // A value of the wrong length is as unreadable as a missing one.
    FATTRS stored{};
    ULONG length = sizeof(FATTRS);
    if (PrfQueryProfileData(HINI_USERPROFILE, APPLICATION, "FAttrs", &stored, &length) && length == sizeof(FATTRS)) {
        stored.szFacename[FACESIZE - 1] = '\0';
        appState.listFont = stored;
    } else {
        FONTMETRICS metrics;
        queryDefaultFont(window, metrics);
        FATTRS& font = appState.listFont;
        std::memset(&font, 0, sizeof font);
        font.usRecordLength = sizeof(FATTRS);
        font.fsSelection = metrics.fsSelection;
        font.lMatch = metrics.lMatch;
        std::memcpy(font.szFacename, metrics.szFacename, FACESIZE);
        font.szFacename[FACESIZE - 1] = '\0';
        font.idRegistry = metrics.idRegistry;
        font.usCodePage = metrics.usCodePage;
        font.lMaxBaselineExt = metrics.lMaxBaselineExt;
        font.lAveCharWidth = metrics.lAveCharWidth;
        font.fsType = metrics.fsType;
        font.fsFontUse = 0;
        PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, "FAttrs", &appState.listFont, sizeof(FATTRS));
        result = 0;
    }

    // A size the font chooser does not offer, zero and negative ones too, is
    // taken as missing and seeded again.
    USHORT size = 0;
    length = sizeof size;
    if (PrfQueryProfileData(HINI_USERPROFILE, APPLICATION, "PSize", &size, &length) && length == sizeof size &&
        size >= FONTDLG_SMALLEST_POINT_SIZE && size <= FONTDLG_LARGEST_POINT_SIZE) {
        appState.listFontSize = size;
    } else {
        result = 0;
        FONTMETRICS metrics;
        queryDefaultFont(window, metrics);
        appState.listFontSize = static_cast<USHORT>(metrics.sNominalPointSize / 10);
        PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, "PSize", &appState.listFontSize, sizeof appState.listFontSize);
    }
    return result;
}

ULONG saveSettings()
{
    PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, "Editor", appState.editorProgram);
    PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, "Compare", appState.compareProgram);
    PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, "FAttrs", &appState.listFont, sizeof(FATTRS));
    PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, "PSize", &appState.listFontSize, sizeof appState.listFontSize);
    return 1;
}
