/*
 * Runs the Configuration dialog, covering the editor and compare programs, exclude patterns, three
 * check boxes and the list font. On WM_INITDLG it fills the fields from appState and copies the
 * list font into appState's pending font fields. The font button only changes those pending
 * fields, and OK commits them together with everything else. OK first checks the exclude patterns;
 * if one cannot be used, the dialog stays open and nothing is stored. While either program field
 * is edited, the line under it shows which program would be run. chooseListFont and
 * scaleOutlineFont drive the system font dialog and convert its point size into a height and width
 * in device units.
 */
#include "ConfigureDialog.h"

#include "PairView.h"
#include "SettingsStore.h"
#include "engine/ExcludePatterns.h"
#include "operations/ProgramChoice.h"
#include "state/AppState.h"
#include "state/MessageHelpers.h"
#include "state/TandrelRes.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Text limit of each edit field; the buffers below hold one more byte for the terminator.
constexpr LONG PROGRAM_LIMIT = 260;
constexpr USHORT FAMILY_BUFFER_LENGTH = 260;
constexpr USHORT FONT_DIALOG_ID = 1024;

// The line under a program's field: the program its setting runs, as the
// worker would choose it now, with the setting's own arguments.
void showProgramInUse(HWND hwnd, USHORT field)
{
    char text[PROGRAM_LIMIT + 1] = "";
    WinQueryDlgItemText(hwnd, field, sizeof text, text);
    const bool editor = field == ID_EDITOR_PROGRAM;
    // The same setting text is resolved either as an editor or as a compare program; the result is
    // only shown and never stored here.
    const ProgramChoice choice = editor ? editorProgramToUse(text) : compareProgramToUse(text);
    const ProgramSetting setting = splitSetting(choice.setting.c_str());
    std::string line;
    if (!choice.found.empty())
        line = "Will use: " + choice.found + (*setting.arguments ? " " : "") + setting.arguments;
    else if (!setting.program.empty())
        line = "Not found: " + setting.program;
    // An empty field gives an empty line, which clears any earlier message.
    WinSetDlgItemText(hwnd, editor ? ID_EDITOR_IN_USE : ID_COMPARE_IN_USE, line.c_str());
}

void initConfigure(HWND hwnd)
{
    WinSendDlgItemMsg(hwnd, ID_EDITOR_PROGRAM, EM_SETTEXTLIMIT, MPFROMSHORT(PROGRAM_LIMIT), nullptr);
    WinSetDlgItemText(hwnd, ID_EDITOR_PROGRAM, appState.editorProgram);
    WinSendDlgItemMsg(hwnd, ID_COMPARE_PROGRAM, EM_SETTEXTLIMIT, MPFROMSHORT(PROGRAM_LIMIT), nullptr);
    WinSetDlgItemText(hwnd, ID_COMPARE_PROGRAM, appState.compareProgram);
    showProgramInUse(hwnd, ID_EDITOR_PROGRAM);
    showProgramInUse(hwnd, ID_COMPARE_PROGRAM);
    WinSendDlgItemMsg(hwnd, ID_EXCLUDE_PATTERNS, EM_SETTEXTLIMIT, MPFROMSHORT(PROGRAM_LIMIT), nullptr);
    WinSetDlgItemText(hwnd, ID_EXCLUDE_PATTERNS, appState.excludePatterns ? appState.excludePatterns : "");
    WinSendDlgItemMsg(hwnd, ID_KEEP_IN_TRASH, BM_SETCHECK, MPFROMSHORT(appState.keepInTrash != 0 ? 1 : 0), nullptr);
    WinSendDlgItemMsg(hwnd, ID_CONTENTS_AFTER_LISTING, BM_SETCHECK,
                      MPFROMSHORT(appState.contentsAfterListing != 0 ? 1 : 0), nullptr);
    WinSendDlgItemMsg(hwnd, ID_ROW_COLOURS, BM_SETCHECK, MPFROMSHORT(appState.rowColours != 0 ? 1 : 0), nullptr);
    // Cancel discards these pending copies, so the list font changes only when OK is pressed.
    appState.pendingFont = appState.listFont;
    appState.pendingFontSize = appState.listFontSize;
    // FIXED is 16.16 fixed point: a size of 10 becomes 10 << 16 = 655360.
    appState.pendingPointSize = static_cast<FIXED>(appState.listFontSize) << 16;
}

void pickFont(HWND hwnd)
{
    HPS ps = WinGetPS(appState.hwndContainer);
    // The chooser updates the pending size only on a confirmed font; on a cancel, pendingFont and
    // pendingPointSize stay as they were.
    if (chooseListFont(hwnd, ps, 0, &appState.pendingPointSize, &appState.pendingFont) == 1)
        appState.pendingFontSize = static_cast<USHORT>(appState.pendingPointSize >> 16);
    WinReleasePS(ps);
}

// Whether every pattern of the Exclude field can be used; else the first
// that cannot is named, with why, and the field has the keyboard.
bool excludeFieldUsable(HWND hwnd)
{
    char text[PROGRAM_LIMIT + 1] = "";
    WinQueryDlgItemText(hwnd, ID_EXCLUDE_PATTERNS, sizeof text, text);
    ExcludePatterns parsed;
    std::string refused;
    // The whole field is parsed at once; `refused` names the first pattern that was turned away.
    if (addExcludeText(parsed, text, &refused)) return true;
    const std::string message = "This exclude pattern cannot be used: " + refused +
                                ".\nA pattern matches one name at any depth, as .git, *.o or build/ (a directory).";
    showWarning(hwnd, "Tandrel", message.c_str());
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, ID_EXCLUDE_PATTERNS));
    return false;
}

void storeConfiguration(HWND hwnd)
{
    // The programs and patterns are copied straight from the fields into appState's buffers, up to
    // 260 characters each.
    WinQueryDlgItemText(hwnd, ID_EDITOR_PROGRAM, PROGRAM_LIMIT + 1, appState.editorProgram);
    WinQueryDlgItemText(hwnd, ID_EXCLUDE_PATTERNS, PROGRAM_LIMIT + 1, appState.excludePatterns);
    WinQueryDlgItemText(hwnd, ID_COMPARE_PROGRAM, PROGRAM_LIMIT + 1, appState.compareProgram);
    appState.keepInTrash =
        SHORT1FROMMR(WinSendDlgItemMsg(hwnd, ID_KEEP_IN_TRASH, BM_QUERYCHECK, nullptr, nullptr)) ? 1 : 0;
    appState.contentsAfterListing =
        SHORT1FROMMR(WinSendDlgItemMsg(hwnd, ID_CONTENTS_AFTER_LISTING, BM_QUERYCHECK, nullptr, nullptr)) ? 1 : 0;
    appState.rowColours =
        SHORT1FROMMR(WinSendDlgItemMsg(hwnd, ID_ROW_COLOURS, BM_QUERYCHECK, nullptr, nullptr)) ? 1 : 0;
    // The row colours take effect at once on the pair view, before the settings are saved.
    showRowColours(appState.hwndContainer, appState.rowColours != 0);
    appState.listFont = appState.pendingFont;
    appState.listFontSize = appState.pendingFontSize;
    // The choice holds either way; the user learns it will not outlast the run.
    if (!saveSettings())
        showWarning(hwnd, "Tandrel", "Couldn't save the settings in the profile. They hold until Tandrel ends.");
}

}  // namespace

MRESULT configureDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        initConfigure(hwnd);
        return MRFROMLONG(FALSE);
    case WM_CONTROL:
        // Only changes to the two program fields refresh their lines; changes to any other control
        // go to the default handling.
        if (SHORT2FROMMP(mp1) == EN_CHANGE &&
            (SHORT1FROMMP(mp1) == ID_EDITOR_PROGRAM || SHORT1FROMMP(mp1) == ID_COMPARE_PROGRAM)) {
            showProgramInUse(hwnd, SHORT1FROMMP(mp1));
            return nullptr;
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            // A pattern that cannot be used keeps the dialog open, nothing stored.
            if (!excludeFieldUsable(hwnd)) break;
            storeConfiguration(hwnd);
            // 1 tells the caller that the settings were stored; Cancel returns 0.
            WinDismissDlg(hwnd, 1);
            break;
        case DID_CANCEL:
            WinDismissDlg(hwnd, 0);
            break;
        case ID_FONT_BUTTON:
            pickFont(hwnd);
            break;
        default:
            break;
        }
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

ULONG chooseListFont(HWND owner, HPS ps, HPS printerPs, FIXED* pointSize, FATTRS* font)
{
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(ps, sizeof(FONTMETRICS), &metrics);

    // The family buffer is zeroed and sized to usFamilyBufLen, so the dialog can write a longer
    // name back into it. It is freed once the dialog returns.
    auto* family = static_cast<char*>(std::calloc(FAMILY_BUFFER_LENGTH, 1));
    std::memcpy(family, metrics.szFamilyname, sizeof metrics.szFamilyname);
    // Terminates the copy even if the metrics name fills its whole field.
    family[sizeof metrics.szFamilyname - 1] = '\0';

    FONTDLG dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.cbSize = sizeof(FONTDLG);
    dialog.hpsScreen = ps;
    dialog.hpsPrinter = printerPs;
    dialog.pszTitle = const_cast<PSZ>("Set Font");
    dialog.pszPreview = const_cast<PSZ>("Font Sample");
    dialog.pszFamilyname = family;
    dialog.usFamilyBufLen = FAMILY_BUFFER_LENGTH;
    dialog.fxPointSize = *pointSize;
    // FNTS_INITFROMFATTRS starts the dialog from dialog.fAttrs, the font passed in.
    dialog.fl = FNTS_CENTER | FNTS_INITFROMFATTRS;
    dialog.flType = metrics.fsType;
    dialog.clrFore = CLR_BLACK;
    dialog.clrBack = CLR_WHITE;
    dialog.sNominalPointSize = metrics.sNominalPointSize;
    dialog.usWeight = metrics.usWeightClass;
    dialog.usWidth = metrics.usWidthClass;
    dialog.usDlgId = FONT_DIALOG_ID;
    dialog.fAttrs = *font;

    // The chooser reports how it ended in lReturn; its own result only says
    // whether it could be run.
    HWND shown = WinFontDlg(HWND_DESKTOP, owner, &dialog);
    std::free(family);
    // Either failure leaves *pointSize and *font untouched.
    if (shown == 0 || dialog.lReturn != DID_OK) return 0;

    *pointSize = dialog.fxPointSize;
    *font = dialog.fAttrs;
    if (dialog.fAttrs.fsFontUse & FATTR_FONTUSE_OUTLINE)
        scaleOutlineFont(dialog.hpsScreen, dialog.fxPointSize, font);
    else
        *pointSize = static_cast<FIXED>(dialog.sNominalPointSize / 10) << 16;
    // Cleared so that the font is matched again from its attributes rather than by a match number.
    font->lMatch = 0;
    return 1;
}

void scaleOutlineFont(HPS ps, FIXED pointSize, FATTRS* font)
{
    // A screen PS obtained here is released below; a PS passed in stays open for the caller.
    HPS used = ps ? ps : WinGetScreenPS(HWND_DESKTOP);
    HDC device = GpiQueryDevice(used);
    LONG horizontal = 0, vertical = 0;
    DevQueryCaps(device, CAPS_HORIZONTAL_FONT_RES, 1, &horizontal);
    DevQueryCaps(device, CAPS_VERTICAL_FONT_RES, 1, &vertical);
    // Divided first, as the record has always been filled: a size can come
    // out one short of the exact height.
    const FIXED perDot = pointSize / 72;
    // For 12 points (786432) at 96 dots per inch: 786432 / 72 = 10922, times 96 = 1048512, and >>
    // 16 gives 15, one short of 16.
    font->lMaxBaselineExt = static_cast<LONG>((static_cast<LONGLONG>(perDot) * vertical) >> 16);
    font->lAveCharWidth = static_cast<LONG>((static_cast<LONGLONG>(perDot) * horizontal) >> 16);
    if (!ps) WinReleasePS(used);
}
