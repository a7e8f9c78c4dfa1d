// Window services: basic types and the message parameter helpers. Message
// parameters and results are pointer-sized, since the program passes
// pointers through them; window handles stay 32-bit values.
#pragma once

#include "PlatformTypes.h"

#include <cstdint>

using MPARAM = void*;
using MRESULT = void*;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HMODULE = LHANDLE;
using HPS = LHANDLE;
using HDC = LHANDLE;
using HACCEL = LHANDLE;
using HOBJECT = LHANDLE;
using PHWND = HWND*;
using WINWORD = std::uintptr_t;  // a window word: wide enough for a pointer

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

struct POINTL {
    LONG x;
    LONG y;
};

// The fields run left, bottom, right, top, with y counting up, so a rectangle's height is yTop -
// yBottom.
struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};
using PRECTL = RECTL*;

// WinGetMsg fills this, and WinDispatchMsg takes it to send the message to hwnd's window
// procedure.
struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
};
using PQMSG = QMSG*;

inline MPARAM MPVOID() { return nullptr; }
// Pointers travel at full width only through MPFROMP and PVOIDFROMMP; LONGFROMMP would keep only
// the low 32 bits.
inline MPARAM MPFROMP(const void* p) { return const_cast<void*>(p); }
inline MPARAM MPFROMHWND(HWND h) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(h)); }
// The value is zero-extended, so a LONG of -1 passed as 0xFFFFFFFF comes back from LONGFROMMP as
// 0xFFFFFFFF, which is -1 again once cast to LONG.
inline MPARAM MPFROMLONG(ULONG l) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(l)); }
inline MPARAM MPFROMSHORT(USHORT s) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(s)); }
// Packs low into bits 0-15 and high into bits 16-31: (5, 0x7001) gives 0x70010005, from which
// SHORT1FROMMP returns 5 and SHORT2FROMMP returns 0x7001.
inline MPARAM MPFROM2SHORT(USHORT low, USHORT high)
{
    return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>((ULONG(high) << 16) | low));
}
inline PVOID PVOIDFROMMP(MPARAM mp) { return mp; }
inline HWND HWNDFROMMP(MPARAM mp) { return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(mp)); }
inline ULONG LONGFROMMP(MPARAM mp) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mp)); }
inline USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(mp)); }
// Bits above 31 are cut off by the USHORT cast, so a pointer-sized value still yields only bits
// 16-31.
inline USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(mp) >> 16); }

inline MRESULT MRFROMP(const void* p) { return const_cast<void*>(p); }
inline MRESULT MRFROMLONG(ULONG l) { return reinterpret_cast<MRESULT>(static_cast<std::uintptr_t>(l)); }
inline MRESULT MRFROMSHORT(USHORT s) { return reinterpret_cast<MRESULT>(static_cast<std::uintptr_t>(s)); }
inline MRESULT MRFROM2SHORT(USHORT low, USHORT high)
{
    return reinterpret_cast<MRESULT>(static_cast<std::uintptr_t>((ULONG(high) << 16) | low));
}
// Only the low 32 bits survive; a pointer result must be read with PVOIDFROMMR instead.
inline ULONG LONGFROMMR(MRESULT mr) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mr)); }
inline USHORT SHORT1FROMMR(MRESULT mr) { return static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(mr)); }
inline USHORT SHORT2FROMMR(MRESULT mr) { return static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(mr) >> 16); }
inline PVOID PVOIDFROMMR(MRESULT mr) { return mr; }
