// Basic types of the platform layer. Handles stay 32-bit values; message
// parameters become pointer-sized where the window services need them.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using ULONGLONG = std::uint64_t;
using LONGLONG = std::int64_t;
using BOOL = ULONG;
using BOOL32 = ULONG;
using APIRET = ULONG;

using PVOID = void*;
using PSZ = char*;
using PCSZ = const char*;
using PBYTE = BYTE*;
using PCHAR = char*;
using PUSHORT = USHORT*;
using PULONG = ULONG*;
using PLONG = LONG*;

using LHANDLE = ULONG;
using HFILE = LHANDLE;
using PHFILE = HFILE*;
using HDIR = LHANDLE;
using PHDIR = HDIR*;
using HEV = LHANDLE;
using PHEV = HEV*;
using HINI = LHANDLE;
using HWND = LHANDLE;
using HPOINTER = LHANDLE;
using TID = ULONG;
using PTID = TID*;
using PID = ULONG;
using PPID = PID*;

// 16.16 fixed-point number.
using FIXED = LONG;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Longest path in characters, without its terminator.
constexpr ULONG CCHMAXPATH = 260;
