/*
 * Builds a container in details view for tests. createDetailView creates the window, sets the
 * details attributes and adds four columns through addDetailColumn, each column reading a TestRow
 * field at its offset; insertTestRow then allocates and appends rows whose extra bytes follow the
 * MINIRECORDCORE header.
 */
#include "DetailView.h"

#include <cstddef>

void addDetailColumn(HWND view, const char* title, ULONG flags, size_t offset)
{
    auto* field = static_cast<PFIELDINFO>(WinSendMsg(view, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(1), nullptr));
    field->flData = flags;
    field->flTitle = CFA_CENTER;
    // Only the pointer goes into the field info; the callers here pass string literals.
    field->pTitleData = const_cast<char*>(title);
    // The offset tells the container where this column's value lies in each record, counted from
    // the record's start.
    field->offStruct = static_cast<ULONG>(offset);
    // CMA_END appends after the existing columns, FALSE leaves the redraw for later, and one field
    // is inserted.
    FIELDINFOINSERT insert{sizeof(FIELDINFOINSERT), reinterpret_cast<PFIELDINFO>(CMA_END), FALSE, 1};
    WinSendMsg(view, CM_INSERTDETAILFIELDINFO, field, &insert);
}

HWND createDetailView(HWND client, ULONG id, LONG cx, LONG cy)
{
    HWND view = WinCreateWindow(client, WC_CONTAINER, nullptr, CCS_MULTIPLESEL | CCS_MINIRECORDCORE | WS_VISIBLE, 0, 0,
                                cx, cy, client, HWND_TOP, id, nullptr, nullptr);
    CNRINFO info{};
    info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
    WinSendMsg(view, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
    // The data flags pick how each field is read and shown: a string pointer, an unsigned number,
    // a date and a time.
    addDetailColumn(view, "Name", CFA_STRING | CFA_LEFT, offsetof(TestRow, name));
    addDetailColumn(view, "Size", CFA_ULONG | CFA_RIGHT, offsetof(TestRow, size));
    addDetailColumn(view, "Date", CFA_DATE | CFA_RIGHT, offsetof(TestRow, date));
    addDetailColumn(view, "Time", CFA_TIME | CFA_RIGHT, offsetof(TestRow, time));
    return view;
}

TestRow* insertTestRow(HWND view, const char* name, ULONG size, CDATE date, CTIME time)
{
    auto* row = static_cast<TestRow*>(
        WinSendMsg(view, CM_ALLOCRECORD, MPFROMLONG(sizeof(TestRow) - sizeof(MINIRECORDCORE)), MPFROMLONG(1)));
    if (!row) return nullptr;
    row->name = const_cast<char*>(name);
    row->size = size;
    row->date = date;
    row->time = time;
    // Appended at the end in CMA_TOP order, without a redraw, one record; a failed insert gives
    // null.
    RECORDINSERT insert{sizeof(RECORDINSERT), reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, 1};
    return WinSendMsg(view, CM_INSERTRECORD, row, &insert) ? row : nullptr;
}
