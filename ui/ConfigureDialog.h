// The Configuration dialog: the editor and compare programs and the font of
// the pair view, saved to the profile on OK.
#pragma once

#include "platform/Platform.h"

MRESULT configureDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs the font chooser on `pointSize` and `font`; 1 and both updated when
// the user confirmed a font, else 0 and both untouched.
ULONG chooseListFont(HWND owner, HPS ps, HPS printerPs, FIXED* pointSize, FATTRS* font);

// Fills the font record's height and width for the point size on the
// device of `ps` (the screen's when none).
void scaleOutlineFont(HPS ps, FIXED pointSize, FATTRS* font);
