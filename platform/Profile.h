// Profile services: the user profile, applications with keys holding strings
// or fixed-length byte values. The store is one file (see README), read when
// first used and again only when another program changed it, and written
// through on every change. A profile path that is not
// a regular file (a device, a pipe, a directory) reads as empty and is never
// written; a symbolic link is written through to the file it names.
#pragma once

#include "PlatformTypes.h"

constexpr HINI HINI_USERPROFILE = 0xFFFFFFFFu;

// Copies the key's string (at most cchBufferMax bytes with its terminator)
// and returns its length with the terminator; 0 when the key is missing or
// unreadable, with the default in the buffer.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax);
// Writes a string; a null string removes the key, a null key the application.
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);
// Copies the key's bytes; FALSE when the key is missing, unreadable or longer
// than the buffer. *pulBufferLength becomes the number of bytes copied.
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferLength);
// Writes bytes; null data removes the key, a null key the application.
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cchDataLength);
