// Window services: dialogs from templates. A template is a table of the
// program's own, registered under its resource id; positions and sizes are
// in dialog units from the lower left corner (a quarter of the dialog
// font's average character width across, an eighth of its height up).
#pragma once

#include "WinTypes.h"

#include <vector>

struct DialogItem {
    PCSZ className;  // WC_BUTTON, WC_STATIC, ...
    PCSZ text;
    ULONG id;
    ULONG style;
    SHORT x, y, cx, cy;
    PCSZ fontNameSize = nullptr;  // PP_FONTNAMESIZE, e.g. "24.Helv"
    ULONG foregroundColor = 0;    // PP_FOREGROUNDCOLOR as 0xRRGGBB when foregroundSet
    bool foregroundSet = false;
    USHORT sliderIncrements = 0;  // slider: increments of its scale
};

struct DialogTemplate {
    ULONG id;
    PCSZ title;
    ULONG style;       // WS_* and FS_* of the dialog frame
    ULONG frameFlags;  // FCF_TITLEBAR, FCF_SYSMENU, FCF_DLGBORDER
    SHORT x, y, cx, cy;
    std::vector<DialogItem> items;
};

// Makes a template known under its id; the program registers its own at start.
void WinRegisterDialogTemplate(const DialogTemplate& dialogTemplate);

// Runs a dialog modally and returns what WinDismissDlg gave it. A dialog whose
// parent is its owner is a child of that window and leaves it working.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
