// Graphics: font records.
#pragma once

#include "PlatformTypes.h"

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
