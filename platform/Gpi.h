// Graphics: font records.
#pragma once

#include "PlatformTypes.h"
#include "WinTypes.h"

constexpr LONG FACESIZE = 32;

// Font attributes, stored in the user profile as these 56 bytes.
struct FATTRS {
    USHORT usRecordLength;
    USHORT fsSelection;
    LONG lMatch;
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lMaxBaselineExt;
    LONG lAveCharWidth;
    USHORT fsType;
    USHORT fsFontUse;
};
static_assert(sizeof(FATTRS) == 56);
using PFATTRS = FATTRS*;

constexpr USHORT FATTR_FONTUSE_NOMIX = 0x0002;
constexpr USHORT FATTR_FONTUSE_OUTLINE = 0x0004;

struct PANOSE {
    BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast;
    BYTE bStrokeVariation, bArmStyle, bLetterform, bMidline, bXHeight;
    BYTE fbPassedISO;
    BYTE fbFailedISO;
};

// Font metrics, the platform's 228-byte record.
struct FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize;
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch;
    LONG FamilyNameAtom;
    LONG FaceNameAtom;
    PANOSE panose;
};
static_assert(sizeof(FONTMETRICS) == 228);
using PFONTMETRICS = FONTMETRICS*;

// Device capabilities.
constexpr LONG CAPS_HORIZONTAL_FONT_RES = 22;
constexpr LONG CAPS_VERTICAL_FONT_RES = 23;

// Colours.
constexpr LONG CLR_WHITE = -2;
constexpr LONG CLR_BLACK = -1;

// Font dialog.
constexpr ULONG FNTS_CENTER = 0x00000001;
constexpr ULONG FNTS_INITFROMFATTRS = 0x00000020;

struct FONTDLG {
    ULONG cbSize;
    HPS hpsScreen;
    HPS hpsPrinter;
    PSZ pszTitle;
    PSZ pszPreview;
    PSZ pszPtSizeList;
    PFNWP pfnDlgProc;
    PSZ pszFamilyname;
    FIXED fxPointSize;
    ULONG fl;
    ULONG flFlags;
    ULONG flType;
    ULONG flTypeMask;
    ULONG flStyle;
    ULONG flStyleMask;
    ULONG flCHSOptions;
    ULONG flCHSMask;
    LONG clrFore;
    LONG clrBack;
    ULONG lUser;
    LONG lReturn;
    LONG lSRC;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lExternalLeading;
    HMODULE hMod;
    FATTRS fAttrs;
    SHORT sNominalPointSize;
    USHORT usWeight;
    USHORT usWidth;
    SHORT x;
    SHORT y;
    USHORT usDlgId;
    USHORT usFamilyBufLen;
    USHORT usReserved;
};
using PFONTDLG = FONTDLG*;

HPS WinGetPS(HWND hwnd);
HPS WinGetScreenPS(HWND hwndDesktop);
BOOL WinReleasePS(HPS hps);
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);
HDC GpiQueryDevice(HPS hps);
BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray);
// The font chooser: modal, titled pszTitle, previewing pszPreview. It
// returns TRUE when it could be run; lReturn is DID_OK when the user
// confirmed a font, which then comes back in fAttrs (an outline font with
// FATTR_FONTUSE_OUTLINE), fxPointSize and sNominalPointSize.
HWND WinFontDlg(HWND hwndParent, HWND hwndOwner, PFONTDLG pfntd);
// The point sizes the font chooser offers, whole points.
constexpr USHORT FONTDLG_SMALLEST_POINT_SIZE = 4;
constexpr USHORT FONTDLG_LARGEST_POINT_SIZE = 96;

// The layer's own setting: the font resolution in dots per inch that
// DevQueryCaps and the font metrics report, in place of the screen's
// logical resolution; 0 and 0 go back to the screen's.
void platformSetFontResolution(LONG horizontal, LONG vertical);
