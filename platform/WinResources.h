// Window services: the program's resources other than dialogs, registered
// under their ids: accelerator tables and icons.
#pragma once

#include "WinTypes.h"

#include <vector>

constexpr USHORT AF_CHAR = 0x0001;
constexpr USHORT AF_VIRTUALKEY = 0x0002;
constexpr USHORT AF_SHIFT = 0x0008;
constexpr USHORT AF_CONTROL = 0x0010;
constexpr USHORT AF_ALT = 0x0020;

// Virtual keys an accelerator can name (AF_VIRTUALKEY).
constexpr USHORT VK_F5 = 0x24;
constexpr USHORT VK_ESC = 0x0F;

struct ACCEL {
    USHORT fs;
    USHORT key;
    USHORT cmd;
};

struct AcceleratorTable {
    ULONG id;
    USHORT codepage;
    std::vector<ACCEL> entries;
};

void WinRegisterAccelTable(const AcceleratorTable& table);
// An icon resource: an image file found beside the executable or in the
// installed data directory.
void WinRegisterIcon(ULONG id, PCSZ fileName);
