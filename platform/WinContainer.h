// Window services: the container control in details view.
#pragma once

#include "WinTypes.h"

// Container styles.
constexpr ULONG CCS_EXTENDSEL = 0x0001;
constexpr ULONG CCS_MULTIPLESEL = 0x0002;
constexpr ULONG CCS_SINGLESEL = 0x0004;
constexpr ULONG CCS_AUTOPOSITION = 0x0008;
constexpr ULONG CCS_READONLY = 0x0020;
constexpr ULONG CCS_MINIRECORDCORE = 0x0040;

// Record attributes (emphasis).
constexpr ULONG CRA_SELECTED = 0x00000001;
constexpr ULONG CRA_TARGET = 0x00000002;
constexpr ULONG CRA_CURSORED = 0x00000004;
constexpr ULONG CRA_INUSE = 0x00000008;
// Set by the container on a row its filter leaves out of the view (CM_FILTER).
constexpr ULONG CRA_FILTERED = 0x00000010;
// Our own extension: a row's kind, which its colour shows, in these bits of
// flRecordAttr (one of the CRA_KIND values, or none). The owner writes them
// in a record before inserting it, or later on the UI thread followed by
// CM_INVALIDATERECORD; emphasis messages leave them alone. Drawn only while
// the container has CA_KINDCOLOURS.
constexpr ULONG CRA_KINDMASK = 0x0F000000;
constexpr ULONG CRA_KINDNEWER = 0x01000000;      // one side newer (or larger)
constexpr ULONG CRA_KINDONESIDED = 0x02000000;   // on one side only
constexpr ULONG CRA_KINDDIFFERENT = 0x03000000;  // they differ, neither newer
constexpr ULONG CRA_KINDEQUAL = 0x04000000;

// Views and attributes.
constexpr ULONG CV_TEXT = 0x00000001;
constexpr ULONG CV_NAME = 0x00000002;
constexpr ULONG CV_ICON = 0x00000004;
constexpr ULONG CV_DETAIL = 0x00000008;
constexpr ULONG CA_OWNERDRAW = 0x00000200;
constexpr ULONG CA_DETAILSVIEWTITLES = 0x00004000;
// Our own extension: each row's background shows its CRA_KIND, in colours
// taken from the palette; a selected row keeps the selection's colours.
constexpr ULONG CA_KINDCOLOURS = 0x10000000;

// Field (column) attributes.
constexpr ULONG CFA_LEFT = 0x00000001;
constexpr ULONG CFA_RIGHT = 0x00000002;
constexpr ULONG CFA_CENTER = 0x00000004;
constexpr ULONG CFA_TOP = 0x00000008;
constexpr ULONG CFA_VCENTER = 0x00000010;
constexpr ULONG CFA_BOTTOM = 0x00000020;
constexpr ULONG CFA_INVISIBLE = 0x00000040;
constexpr ULONG CFA_BITMAPORICON = 0x00000100;
constexpr ULONG CFA_SEPARATOR = 0x00000200;
constexpr ULONG CFA_HORZSEPARATOR = 0x00000400;
constexpr ULONG CFA_STRING = 0x00000800;
constexpr ULONG CFA_OWNER = 0x00001000;
constexpr ULONG CFA_DATE = 0x00002000;
constexpr ULONG CFA_TIME = 0x00004000;
constexpr ULONG CFA_FIREADONLY = 0x00008000;
constexpr ULONG CFA_ULONG = 0x00020000;
// This platform's: a 64-bit unsigned number (ULONGLONG), shown like CFA_ULONG.
constexpr ULONG CFA_ULONGLONG = 0x00100000;

// Message attributes.
constexpr USHORT CMA_FIRST = 0x0010;
constexpr USHORT CMA_LAST = 0x0020;
constexpr USHORT CMA_NEXT = 0x0100;
constexpr USHORT CMA_PREV = 0x0200;
constexpr USHORT CMA_FREE = 0x0001;
constexpr USHORT CMA_INVALIDATE = 0x0004;
constexpr USHORT CMA_TEXTCHANGED = 0x0002;
constexpr USHORT CMA_ITEMORDER = 0x0001;
constexpr USHORT CMA_TOP = 0x0001;
constexpr USHORT CMA_BOTTOM = 0x0002;
constexpr USHORT CMA_WORKSPACE = 0x0008;
constexpr USHORT CMA_VERTICAL = 0x0002;
constexpr ULONG CMA_FLWINDOWATTR = 0x00000040;

// Position "at the end" in RECORDINSERT and FIELDINFOINSERT (cast to the pointer).
constexpr std::uintptr_t CMA_END = 0x0008;

// Messages.
constexpr ULONG CM_ALLOCDETAILFIELDINFO = 0x0330;
constexpr ULONG CM_ALLOCRECORD = 0x0331;
constexpr ULONG CM_FREERECORD = 0x0335;
constexpr ULONG CM_INSERTDETAILFIELDINFO = 0x0336;
constexpr ULONG CM_INSERTRECORD = 0x0337;
constexpr ULONG CM_INVALIDATEDETAILFIELDINFO = 0x0338;
constexpr ULONG CM_QUERYCNRINFO = 0x033c;
constexpr ULONG CM_QUERYDETAILFIELDINFO = 0x033d;
constexpr ULONG CM_QUERYRECORD = 0x033f;
constexpr ULONG CM_QUERYRECORDEMPHASIS = 0x0340;
// Shows rows whose fields changed: mp1 an array of records, mp2 low the
// count (0: every row), high CMA_TEXTCHANGED.
constexpr ULONG CM_INVALIDATERECORD = 0x0341;
constexpr ULONG CM_REMOVERECORD = 0x0343;
constexpr ULONG CM_SETCNRINFO = 0x0344;
constexpr ULONG CM_SETRECORDEMPHASIS = 0x0345;
// The part of the rows in view (details view): mp1 a RECTL filled in pixels of
// the workspace, whose top edge is 0 with y counting up, so the row at the top
// of the view lies yTop pixels below the first (yTop <= 0); mp2 CMA_WORKSPACE.
constexpr ULONG CM_QUERYVIEWPORTRECT = 0x0349;
// Scrolls the rows: mp1 CMA_VERTICAL, mp2 pixels down (negative: up).
constexpr ULONG CM_SCROLLWINDOW = 0x034a;
// Shows only the rows a filter function lets through: mp1 the function
// (PFNCNRFILTER; 0 shows every row again), mp2 what it is passed. The rows
// left out stay inserted, in their places, and carry CRA_FILTERED. The
// container keeps the function and applies it again at every refresh.
constexpr ULONG CM_FILTER = 0x0334;

// Notifications (high half of the WM_CONTROL mp1).
constexpr USHORT CN_EMPHASIS = 8;
constexpr USHORT CN_ENTER = 6;
// Our own notification: the pointer rests on a cell, whose tool tip is
// about to show. mp2 is a CNRTIPINFO; the owner may write a line about the
// cell into szTip, which the tool tip shows above the cell's whole text
// (itself shown only where the cell cuts it). Sent on the UI thread.
constexpr USHORT CN_QUERYTIP = 0x7001;
// Our own notifications around a run of emphasis changes made by one input
// of the user (a Shift range): CN_BEGINEMPHASIS, then one CN_EMPHASIS per
// changed row, then CN_ENDEMPHASIS, so that the owner can leave what it
// does once per change (a title written) until the end. mp2 is 0. Sent on
// the UI thread.
constexpr USHORT CN_BEGINEMPHASIS = 0x7002;
constexpr USHORT CN_ENDEMPHASIS = 0x7003;
// Our own notification: the user asked for a row's pop-up menu (a right
// click on the row, or the Menu key on the cursored row). The row is the
// cursored one and selected by then. mp2 is a CNRROWMENUINFO. Sent on the
// UI thread.
constexpr USHORT CN_ROWMENU = 0x7004;

struct MINIRECORDCORE;
// A CM_FILTER function: TRUE when the row shows. Called on the UI thread.
using PFNCNRFILTER = BOOL (*)(MINIRECORDCORE* record, PVOID storage);

struct MINIRECORDCORE {
    ULONG cb;
    ULONG flRecordAttr;
    POINTL ptlIcon;
    MINIRECORDCORE* preccNextRecord;
    PSZ pszIcon;
    HPOINTER hptrIcon;
};
using PMINIRECORDCORE = MINIRECORDCORE*;
using PRECORDCORE = MINIRECORDCORE*;

struct CDATE {
    UCHAR day;
    UCHAR month;
    USHORT year;  // the full year
};

struct CTIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR ucReserved;
};

struct FIELDINFO {
    ULONG cb;
    ULONG flData;
    ULONG flTitle;
    PVOID pTitleData;
    ULONG offStruct;
    PVOID pUserData;
    FIELDINFO* pNextFieldInfo;
    ULONG cxWidth;
};
using PFIELDINFO = FIELDINFO*;

struct FIELDINFOINSERT {
    ULONG cb;
    PFIELDINFO pFieldInfoOrder;
    ULONG fInvalidateFieldInfo;
    ULONG cFieldInfoInsert;
};

struct RECORDINSERT {
    ULONG cb;
    PRECORDCORE pRecordOrder;
    PRECORDCORE pRecordParent;
    ULONG fInvalidateRecord;
    ULONG zOrder;
    ULONG cRecordsInsert;
};

struct CNRINFO {
    ULONG cb;
    PVOID pSortRecord;
    PFIELDINFO pFieldInfoLast;
    PFIELDINFO pFieldInfoObject;
    PSZ pszCnrTitle;
    ULONG flWindowAttr;
    POINTL ptlOrigin;
    ULONG cDelta;
    ULONG cRecords;
    ULONG cFields;
};

// mp2 of a CN_EMPHASIS notification.
struct NOTIFYRECORDEMPHASIS {
    HWND hwndCnr;
    PRECORDCORE pRecord;
    ULONG fEmphasisMask;
};

// mp2 of a CN_QUERYTIP notification: the cell, and the owner's text for it
// (empty when it has none).
struct CNRTIPINFO {
    PRECORDCORE pRecord;
    PFIELDINFO pFieldInfo;
    CHAR szTip[512];
};

// mp2 of a CN_ROWMENU notification: the row, the column under the pointer
// (or the cursored column for the Menu key), and where the menu is to show
// in the container's window coordinates (origin lower left, y up).
struct CNRROWMENUINFO {
    PRECORDCORE pRecord;
    PFIELDINFO pFieldInfo;
    POINTL ptlPointer;
};

// mp2 of a CN_ENTER notification: Enter on the cursored row (fKey TRUE) or
// a double click on a row (fKey FALSE). Sent on the UI thread.
struct NOTIFYRECORDENTER {
    HWND hwndCnr;
    ULONG fKey;
    PRECORDCORE pRecord;
};
using PNOTIFYRECORDENTER = NOTIFYRECORDENTER*;

// What a WM_DRAWITEM from the container names in OWNERITEM.hItem.
struct CNRDRAWITEMINFO {
    PRECORDCORE pRecord;
    PFIELDINFO pFieldInfo;
};

struct OWNERITEM {
    HWND hwnd;
    HPS hps;
    ULONG fsState;
    ULONG fsAttribute;
    ULONG fsStateOld;
    ULONG fsAttributeOld;
    RECTL rclItem;
    LONG idItem;
    WINWORD hItem;
};
