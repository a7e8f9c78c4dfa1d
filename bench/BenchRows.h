// A large pair view for the benches that act on rows as a user does: rows
// of every kind built by the engine from listings held in memory, and a
// way to wait until the window thread has taken what an action queued.
#pragma once

#include "engine/PairList.h"
#include "state/AppState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

inline HWND marker = 0;
inline bool markerSeen = false;

inline MRESULT markerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER) markerSeen = true;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The window that tells when the queue is drained; after the main window.
inline void createMarker()
{
    WinRegisterClass(WinQueryAnchorBlock(appState.hwndFrame), "BenchMarker", markerProc, 0, 0);
    marker = WinCreateWindow(HWND_OBJECT, "BenchMarker", nullptr, 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
}

// Runs the window thread's loop until a message posted now comes through:
// what was queued before it has been handled.
inline void drainQueue()
{
    HAB anchor = WinQueryAnchorBlock(appState.hwndFrame);
    markerSeen = false;
    WinPostMsg(marker, WM_USER, nullptr, nullptr);
    QMSG message;
    while (!markerSeen && WinGetMsg(anchor, &message, 0, 0, 0)) WinDispatchMsg(anchor, &message);
}

inline FileEntry* listedEntry(const std::string& name, ULONGLONG size, int hour)
{
    auto* entry = static_cast<FileEntry*>(std::calloc(1, listedEntrySize(name.size())));
    entry->lastWriteYear = 126;
    entry->fileSize = size;
    entry->lastWriteSeconds = 1773576000LL + hour * 3600LL;
    entry->find.cbFile = clampedToRecord(size);
    entry->find.fdateLastWrite.day = 15;
    entry->find.fdateLastWrite.month = 3;
    entry->find.fdateLastWrite.year = 46;
    entry->find.ftimeLastWrite.hours = static_cast<USHORT>(hour);
    entry->find.cchName = static_cast<UCHAR>(name.size());
    std::memcpy(entry->find.achName, name.c_str(), name.size() + 1);
    return entry;
}

// Rows of every kind in turn: equal, source newer, target newer, source
// only, target only; built into the view by the engine.
inline void buildRows(int rows)
{
    FileEntry* sourceTail = &appState.sourceList;
    FileEntry* targetTail = &appState.targetList;
    for (int i = 0; i < rows; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%07d.dat", i);
        int kind = i % 5;
        if (kind != 4) {
            sourceTail->next = listedEntry(name, 1000 + i, kind == 1 ? 12 : 11);
            sourceTail = sourceTail->next;
        }
        if (kind != 3) {
            targetTail->next = listedEntry(name, 1000 + i, kind == 2 ? 12 : 11);
            targetTail = targetTail->next;
        }
    }
    BuildPairList();
    drainQueue();
}
