// Window services: anchor blocks, message queues and loops, window classes,
// windows, frames, focus, window words, presentation parameters, pointers,
// system values, message boxes and the alarm.
#pragma once

#include "WinTypes.h"

// Special window handles.
constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;

// Messages.
constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001;
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_ENABLE = 0x0004;
constexpr ULONG WM_SHOW = 0x0005;
constexpr ULONG WM_MOVE = 0x0006;
constexpr ULONG WM_SIZE = 0x0007;
constexpr ULONG WM_CALCVALIDRECTS = 0x0009;
constexpr ULONG WM_SETFOCUS = 0x000f;
constexpr ULONG WM_COMMAND = 0x0020;
constexpr ULONG WM_SYSCOMMAND = 0x0021;
constexpr ULONG WM_HELP = 0x0022;
constexpr ULONG WM_PAINT = 0x0023;
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_QUIT = 0x002a;
constexpr ULONG WM_CONTROL = 0x0030;
constexpr ULONG WM_PRESPARAMCHANGED = 0x0035;
constexpr ULONG WM_DRAWITEM = 0x0037;
constexpr ULONG WM_INITDLG = 0x003b;
constexpr ULONG WM_ERASEBACKGROUND = 0x004f;
constexpr ULONG WM_MOUSEMOVE = 0x0070;
constexpr ULONG WM_USER = 0x1000;

// Where a WM_COMMAND came from (low half of mp2).
constexpr USHORT CMDSRC_OTHER = 0;
constexpr USHORT CMDSRC_PUSHBUTTON = 1;
constexpr USHORT CMDSRC_MENU = 2;
constexpr USHORT CMDSRC_ACCELERATOR = 3;

// Window styles.
constexpr ULONG WS_VISIBLE = 0x80000000u;
constexpr ULONG WS_DISABLED = 0x40000000u;
constexpr ULONG WS_CLIPCHILDREN = 0x20000000u;
constexpr ULONG WS_CLIPSIBLINGS = 0x10000000u;
constexpr ULONG WS_PARENTCLIP = 0x08000000u;
constexpr ULONG WS_SAVEBITS = 0x04000000u;
constexpr ULONG WS_GROUP = 0x00010000u;
constexpr ULONG WS_TABSTOP = 0x00020000u;

// Class styles.
constexpr ULONG CS_MOVENOTIFY = 0x0001;
constexpr ULONG CS_SIZEREDRAW = 0x0004;

// Frame styles and frame creation flags.
constexpr ULONG FS_ICON = 0x0001;
constexpr ULONG FS_ACCELTABLE = 0x0002;
constexpr ULONG FS_SHELLPOSITION = 0x0004;
constexpr ULONG FS_TASKLIST = 0x0008;
constexpr ULONG FS_NOBYTEALIGN = 0x0010;
constexpr ULONG FS_DLGBORDER = 0x0080;
constexpr ULONG FS_BORDER = 0x0100;
constexpr ULONG FS_MOUSEALIGN = 0x0400;
constexpr ULONG FS_SIZEBORDER = 0x0800;

constexpr ULONG FCF_TITLEBAR = 0x00000001;
constexpr ULONG FCF_SYSMENU = 0x00000002;
constexpr ULONG FCF_MENU = 0x00000004;
constexpr ULONG FCF_SIZEBORDER = 0x00000008;
constexpr ULONG FCF_MINBUTTON = 0x00000010;
constexpr ULONG FCF_MAXBUTTON = 0x00000020;
constexpr ULONG FCF_VERTSCROLL = 0x00000040;
constexpr ULONG FCF_HORZSCROLL = 0x00000080;
constexpr ULONG FCF_DLGBORDER = 0x00000100;
constexpr ULONG FCF_BORDER = 0x00000200;
constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
constexpr ULONG FCF_TASKLIST = 0x00000800;
constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
constexpr ULONG FCF_ICON = 0x00004000;
constexpr ULONG FCF_ACCELTABLE = 0x00008000;

// Window positioning.
constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_ACTIVATE = 0x0080;

struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
};
using PSWP = SWP*;

// WinQueryWindow relations.
constexpr LONG QW_PARENT = 5;
constexpr LONG QW_OWNER = 6;

// Window words.
constexpr LONG QWL_USER = 0;
constexpr LONG QWS_ID = -1;

// Presentation parameters.
constexpr ULONG PP_FOREGROUNDCOLOR = 1;
constexpr ULONG PP_BACKGROUNDCOLOR = 3;
constexpr ULONG PP_FONTNAMESIZE = 15;

// System values.
constexpr LONG SV_CXSCREEN = 20;
constexpr LONG SV_CYSCREEN = 21;
constexpr LONG SV_CXDLGFRAME = 9;
constexpr LONG SV_CYDLGFRAME = 10;
constexpr LONG SV_CYMENU = 28;

// System pointers.
constexpr LONG SPTR_ARROW = 1;
constexpr LONG SPTR_TEXT = 2;
constexpr LONG SPTR_WAIT = 3;

// Alarms.
constexpr ULONG WA_WARNING = 0;
constexpr ULONG WA_NOTE = 1;
constexpr ULONG WA_ERROR = 2;

// Message box styles and answers.
constexpr ULONG MB_OK = 0x0000;
constexpr ULONG MB_OKCANCEL = 0x0001;
constexpr ULONG MB_YESNO = 0x0004;
constexpr ULONG MB_YESNOCANCEL = 0x0005;
constexpr ULONG MB_NOICON = 0x0000;
constexpr ULONG MB_ICONQUESTION = 0x0010;
constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
constexpr ULONG MB_ICONASTERISK = 0x0030;
constexpr ULONG MB_ICONHAND = 0x0040;
constexpr ULONG MB_MOVEABLE = 0x4000;
// Our own extension: the box shows the check box "Do the same for the
// remaining files" under its text, unchecked, for a question that comes
// once per file; WinQueryMessageBoxCheck tells how the user left it.
constexpr ULONG MB_SAMEFORREMAINING = 0x00010000;

constexpr ULONG MBID_OK = 1;
constexpr ULONG MBID_CANCEL = 2;
constexpr ULONG MBID_YES = 6;
constexpr ULONG MBID_NO = 7;
constexpr ULONG MBID_ERROR = 0xffff;

// Dialog results.
constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;
constexpr ULONG DID_ERROR = 0xffff;

// Anchor blocks and message queues.
HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
HAB WinQueryAnchorBlock(HWND hwnd);

// Messages. A send to a window of another thread waits for its result; a
// send to a window that is gone, or after the message loop has ended,
// returns 0 at once.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);

// Classes and windows.
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                     LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                     PVOID pPresParams);
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG styleClient, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);

BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
HWND WinQueryFocus(HWND hwndDesktop);
BOOL WinSetWindowULong(HWND hwnd, LONG index, WINWORD ul);
WINWORD WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
ULONG WinQueryPresParam(HWND hwnd, ULONG id, ULONG cbBuf, PVOID pbBuf);

// Pointers and system values.
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fLoad);
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
HPOINTER WinQueryPointer(HWND hwndDesktop);
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);

// Message boxes, from any thread; the calling thread waits for the answer.
// A box stands over its owner's window, or over the modal dialog that holds
// that window: a box under a window that takes no input could not be answered.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);
// Our own extension: whether the check box of the last box the calling
// thread asked for was checked when it was answered; FALSE when that box
// had none (no MB_SAMEFORREMAINING).
BOOL WinQueryMessageBoxCheck();
// Our own extension: ends every box of another thread that was asked for
// with hwndOwner as its owner, as its Esc key would (No for a yes/no box),
// so that each thread waiting for one goes on. For a window that stops what
// those threads are asking about (a Cancel). TRUE when one was open.
BOOL WinEndMessageBoxes(HWND hwndOwner);
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);
