// Window services: the standard controls (buttons, static texts, entry
// fields, list boxes, the slider) with their messages and notifications.
#pragma once

#include "WinTypes.h"

// Standard window classes.
inline constexpr PCSZ WC_FRAME = "#1";
// Class names are compared as strings, not by address: the same text written elsewhere as a
// literal need not share the pointer held here.
inline constexpr PCSZ WC_BUTTON = "#3";
inline constexpr PCSZ WC_STATIC = "#5";
inline constexpr PCSZ WC_ENTRYFIELD = "#6";
inline constexpr PCSZ WC_LISTBOX = "#7";
inline constexpr PCSZ WC_CONTAINER = "#37";
inline constexpr PCSZ WC_SLIDER = "#38";

// Buttons.
constexpr ULONG BS_PUSHBUTTON = 0;
// The values 0 to 4 are one choice within BS_PRIMARYSTYLES, not separate bits, so compare (style &
// BS_PRIMARYSTYLES) with one of them; BS_DEFAULT lies outside that mask and combines freely.
constexpr ULONG BS_CHECKBOX = 1;
constexpr ULONG BS_AUTOCHECKBOX = 2;
constexpr ULONG BS_RADIOBUTTON = 3;
constexpr ULONG BS_AUTORADIOBUTTON = 4;
constexpr ULONG BS_PRIMARYSTYLES = 0x000f;
constexpr ULONG BS_DEFAULT = 0x0400;

constexpr ULONG BM_CLICK = 0x0120;
constexpr ULONG BM_QUERYCHECK = 0x0124;
constexpr ULONG BM_SETCHECK = 0x0125;
constexpr ULONG BM_SETDEFAULT = 0x0126;

constexpr USHORT BN_CLICKED = 1;

// Static texts.
constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG SS_GROUPBOX = 0x0002;
constexpr ULONG SS_ICON = 0x0003;

// DT_LEFT and DT_TOP are 0, so they apply whenever no other horizontal or vertical flag is set; a
// test of (flags & DT_LEFT) is always false.
constexpr ULONG DT_LEFT = 0x0000;
constexpr ULONG DT_TOP = 0x0000;
constexpr ULONG DT_CENTER = 0x0100;
constexpr ULONG DT_RIGHT = 0x0200;
constexpr ULONG DT_VCENTER = 0x0400;
constexpr ULONG DT_BOTTOM = 0x0800;
constexpr ULONG DT_MNEMONIC = 0x2000;
constexpr ULONG DT_WORDBREAK = 0x4000;

// Entry fields.
constexpr ULONG ES_LEFT = 0x0000;
constexpr ULONG ES_AUTOSCROLL = 0x0004;
constexpr ULONG ES_MARGIN = 0x0008;
constexpr ULONG ES_READONLY = 0x0020;

constexpr ULONG EM_QUERYSEL = 0x0141;
constexpr ULONG EM_SETSEL = 0x0142;
constexpr ULONG EM_SETTEXTLIMIT = 0x0143;

constexpr USHORT EN_CHANGE = 4;

// List boxes.
constexpr ULONG LS_MULTIPLESEL = 0x0001;

constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
constexpr ULONG LM_INSERTITEM = 0x0161;
constexpr ULONG LM_DELETEITEM = 0x0163;
constexpr ULONG LM_SELECTITEM = 0x0164;
constexpr ULONG LM_QUERYSELECTION = 0x0165;
constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
constexpr ULONG LM_QUERYITEMTEXT = 0x0168;
constexpr ULONG LM_DELETEALL = 0x016e;

// LIT_END, LIT_FIRST and LIT_NONE all equal -1, and LIT_SORTDESCENDING and LIT_ERROR both equal
// -3, so a value is read by the message and slot it belongs to; a -3 returned from a query reads
// as LIT_ERROR.
constexpr SHORT LIT_END = -1;
constexpr SHORT LIT_SORTASCENDING = -2;
constexpr SHORT LIT_SORTDESCENDING = -3;
constexpr SHORT LIT_FIRST = -1;
constexpr SHORT LIT_NONE = -1;
constexpr SHORT LIT_ERROR = -3;

constexpr USHORT LN_SELECT = 1;
constexpr USHORT LN_ENTER = 5;

// Slider.
constexpr ULONG SLS_HORIZONTAL = 0x0000;
constexpr ULONG SLS_BOTTOM = 0x0002;
constexpr ULONG SLS_READONLY = 0x0080;
constexpr ULONG SLS_RIBBONSTRIP = 0x0100;

constexpr ULONG SLM_QUERYSLIDERINFO = 0x0370;
constexpr ULONG SLM_SETSLIDERINFO = 0x0371;

// SMA_SHAFTPOSITION and SMA_INCREMENTVALUE are both 1, so these two groups are told apart only by
// the parameter half they are passed in.
constexpr USHORT SMA_SHAFTPOSITION = 1;
constexpr USHORT SMA_SLIDERARMPOSITION = 3;
constexpr USHORT SMA_RANGEVALUE = 0;
constexpr USHORT SMA_INCREMENTVALUE = 1;

// Slider control data: the number of increments on its scale.
struct SLDCDATA {
    ULONG cbSize;
    USHORT usScale1Increments;
    USHORT usScale1Spacing;
    USHORT usScale2Increments;
    USHORT usScale2Spacing;
};
