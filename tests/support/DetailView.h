// A container in details view with four columns (name, size, date, time)
// over rows of TestRow, for the tests of the container.
#pragma once

#include "platform/Platform.h"

#include <cstddef>

struct TestRow {
    MINIRECORDCORE core;
    PSZ name;
    ULONG size;
    CDATE date;
    CTIME time;
};

HWND createDetailView(HWND client, ULONG id, LONG cx, LONG cy);
// Adds a column with a centred title at the end of a details view.
void addDetailColumn(HWND view, const char* title, ULONG flags, size_t offset);
// Inserts a row at the end, without repaint.
TestRow* insertTestRow(HWND view, const char* name, ULONG size, CDATE date = CDATE{15, 3, 2026},
                       CTIME time = CTIME{13, 45, 58, 0});
