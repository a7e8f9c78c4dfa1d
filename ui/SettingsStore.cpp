#include "SettingsStore.h"

#include "operations/ProgramChoice.h"
#include "state/AppState.h"

#include <cstring>

namespace {

PCSZ APPLICATION = "Tandrel";
// "0" or "1": whether deleted and replaced files go to the Trash. A profile
// from before the setting, or one that holds anything else, keeps them: the
// safe side. Not one of the four, so its absence is no first run and is not
// written back on loading.
PCSZ KEEP_IN_TRASH = "KeepInTrash";
// "0" or "1": whether every listing is followed by a content compare. Off
// unless it holds "1"; like the Trash setting, not written back on loading.
PCSZ CONTENTS_AFTER_LISTING = "ContentsAfterListing";
// The exclude patterns, separated by spaces; empty when the key is missing.
// Like the Trash setting, not written back on loading.
PCSZ EXCLUDE = "Exclude";
// "0" or "1": whether the pair view colours its rows by kind. On unless it
// holds "0"; like the Trash setting, not written back on loading.
PCSZ ROW_COLOURS = "RowColours";
// "0" or "1": the Select Directories dialog's last choice of subdirectories
// and of hidden files, which a start without -r or -a takes. Off unless
// "1"; written only as that dialog ends.
PCSZ SUBDIRECTORIES = "IncludeSubdirectories";
PCSZ HIDDEN_FILES = "ShowHiddenFiles";

// A switch's value: `fallback` unless the key holds the other one.
ULONG querySwitch(PCSZ key, bool fallback)
{
    char value[8] = "";
    PrfQueryProfileString(HINI_USERPROFILE, APPLICATION, key, fallback ? "1" : "0", value, sizeof value);
    return std::strcmp(value, fallback ? "0" : "1") == 0 ? !fallback : fallback;
}

// Writes a switch as "1" or "0"; whether it could be written.
bool writeSwitch(PCSZ key, ULONG on)
{
    return PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, key, on != 0 ? "1" : "0") != FALSE;
}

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
    if (PrfQueryProfileString(HINI_USERPROFILE, APPLICATION, "Editor", DEFAULT_EDITOR, appState.editorProgram,
                              261) == 0) {
        PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, "Editor", appState.editorProgram);
        result = 0;
    }
    if (PrfQueryProfileString(HINI_USERPROFILE, APPLICATION, "Compare", DEFAULT_COMPARE, appState.compareProgram,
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
        PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, "PSize", &appState.listFontSize,
                            sizeof appState.listFontSize);
    }

    appState.keepInTrash = querySwitch(KEEP_IN_TRASH, true);
    appState.contentsAfterListing = querySwitch(CONTENTS_AFTER_LISTING, false);
    PrfQueryProfileString(HINI_USERPROFILE, APPLICATION, EXCLUDE, "", appState.excludePatterns, 261);
    appState.rowColours = querySwitch(ROW_COLOURS, true);
    appState.includeSubdirectories = querySwitch(SUBDIRECTORIES, false);
    appState.showHiddenFiles = querySwitch(HIDDEN_FILES, false);
    return result;
}

ULONG saveSettings()
{
    bool saved = PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, "Editor", appState.editorProgram);
    saved = PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, "Compare", appState.compareProgram) && saved;
    saved = PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, "FAttrs", &appState.listFont, sizeof(FATTRS)) && saved;
    saved = PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, "PSize", &appState.listFontSize,
                                sizeof appState.listFontSize) &&
            saved;
    saved = writeSwitch(KEEP_IN_TRASH, appState.keepInTrash) && saved;
    saved = writeSwitch(CONTENTS_AFTER_LISTING, appState.contentsAfterListing) && saved;
    saved = PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, EXCLUDE, appState.excludePatterns) && saved;
    saved = writeSwitch(ROW_COLOURS, appState.rowColours) && saved;
    return saved ? 1 : 0;
}

ULONG saveListingChoices(bool subdirectories, bool hiddenFiles)
{
    bool saved = !subdirectories || writeSwitch(SUBDIRECTORIES, appState.includeSubdirectories);
    saved = (!hiddenFiles || writeSwitch(HIDDEN_FILES, appState.showHiddenFiles)) && saved;
    return saved ? 1 : 0;
}
