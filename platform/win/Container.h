// The container's own data, shared by its window procedure and its view.
#pragma once

#include "../WinContainer.h"
#include "WindowRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win {

struct ContainerData;

// Bookkeeping the container keeps in front of every record it allocates,
// small since a view may hold a million rows; the record after it stays
// aligned for the 64-bit fields a record holds.
struct RecordHeader {
    ContainerData* container;
    uint32_t index;       // place in `rows` while inserted
    uint32_t shownIndex;  // place in `shown` while shown
    bool inserted;
    bool shown;
};
static_assert(sizeof(RecordHeader) == 24 && sizeof(RecordHeader) % alignof(LONGLONG) == 0);

inline RecordHeader* headerOf(PRECORDCORE record)
{
    return reinterpret_cast<RecordHeader*>(reinterpret_cast<char*>(record) - sizeof(RecordHeader));
}

// What a column's shown cells hold at most, taken whenever the rows are
// shown anew, so that the view sizes a column without reading its rows: the
// largest number of a number column, and copies of the longest texts of a
// string column (the widest text is among them, measured when the column is
// laid out).
struct ColumnExtent {
    static constexpr size_t KEPT_TEXTS = 16;
    ULONGLONG largest = 0;
    std::vector<std::string> longest;  // at most KEPT_TEXTS, longest first (in bytes)
};

struct ContainerData : ControlData {
    std::vector<PFIELDINFO> columns;  // inserted, left to right
    std::vector<ColumnExtent> extents;  // one per column, in the same order
    // Inserted records in item order; the first `base` places are emptied
    // slots, so that removing rows from the top costs nothing.
    std::vector<PRECORDCORE> rows;
    size_t base = 0;
    // What the view shows: the rows as of the last refresh that the filter
    // lets through, with null where a row was removed since (it shows empty
    // until the next refresh).
    std::vector<PRECORDCORE> shown;
    ULONG flWindowAttr = 0;
    size_t selected = 0;
    // No selected row stands above this place in `rows`: the search for the
    // first selected row starts here and leaves it at the row it found, so
    // the owner may ask for the first selected row after every change of a
    // long selection without walking it from the top each time.
    size_t selectedFrom = 0;
    PRECORDCORE cursored = nullptr;
    // The owner's filter (CM_FILTER) and what it is passed; none shows every
    // row. Applied whenever the rows are shown anew.
    PFNCNRFILTER filter = nullptr;
    PVOID filterStorage = nullptr;

    ~ContainerData() override;
    size_t liveCount() const { return rows.size() - base; }
};

ContainerData* containerOf(WindowRecord& record);

}  // namespace win
