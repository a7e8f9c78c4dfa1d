// Help manager: a help instance over the program's help library, a text
// file of panels (see platform/win/Help.cpp for its form).
#pragma once

#include "WinTypes.h"

constexpr ULONG HM_MSG_BASE = 0x0220;
constexpr ULONG HM_DISPLAY_HELP = HM_MSG_BASE + 2;
constexpr ULONG HM_RESOURCEID = 0;
constexpr ULONG HM_PANELNAME = 1;

struct HELPINIT {
    ULONG cb;
    ULONG ulReturnCode;
    PSZ pszTutorialName;
    PVOID phtHelpTable;
    HMODULE hmodHelpTableModule;
    HMODULE hmodAccelActionBarModule;
    ULONG idAccelTable;
    ULONG idActionBar;
    PSZ pszHelpWindowTitle;
    ULONG fShowPanelId;
    PSZ pszHelpLibraryName;
};
using PHELPINIT = HELPINIT*;

HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMInitStructure);
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
BOOL WinDestroyHelpInstance(HWND hwndHelpInstance);
