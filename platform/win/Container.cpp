// The container control in details view: records it allocates, inserts,
// walks, removes and frees; emphasis with one CN_EMPHASIS per changed row;
// columns from FIELDINFO; a filter that leaves rows out of the view.
// Insertions that ask for no repaint are shown at the next refresh
// (CM_INVALIDATEDETAILFIELDINFO), which also takes the most each column's
// cells hold, so that the view sizes its columns without reading the rows
// again.
#include "Container.h"

#include "../WinControls.h"
#include "Input.h"
#include "Presentation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace win {

namespace {

// Each record is one zeroed block: a RecordHeader, then the MINIRECORDCORE the caller sees, then
// extraBytes of its own fields. The caller gets the address just past the header. Records are
// chained through preccNextRecord. When an allocation fails the chain ends short, and nullptr
// comes back when the first one fails.
PRECORDCORE allocateRecords(ContainerData& data, ULONG extraBytes, ULONG count)
{
    PRECORDCORE first = nullptr, previous = nullptr;
    for (ULONG i = 0; i < count; ++i) {
        size_t size = sizeof(RecordHeader) + sizeof(MINIRECORDCORE) + extraBytes;
        void* memory = std::calloc(1, size);
        if (!memory) break;
        auto* header = static_cast<RecordHeader*>(memory);
        header->container = &data;
        auto* record = reinterpret_cast<PRECORDCORE>(header + 1);
        record->cb = sizeof(MINIRECORDCORE);
        if (previous)
            previous->preccNextRecord = record;
        else
            first = record;
        previous = record;
    }
    return first;
}

// Frees the whole block from its header, so the record's extra bytes go with it.
void freeRecord(PRECORDCORE record) { std::free(headerOf(record)); }

// False for null and for records another container allocated, whose header names a different
// ContainerData.
bool ownedHere(ContainerData& data, PRECORDCORE record) { return record && headerOf(record)->container == &data; }

// A row became selected, or came in selected.
void countSelected(ContainerData& data, PRECORDCORE record)
{
    // selectedFrom is a lower bound on the index of the first selected row. It only moves down
    // here, and queryEmphasis moves it up.
    ++data.selected;
    data.selectedFrom = std::min<size_t>(data.selectedFrom, headerOf(record)->index);
}

void renumber(ContainerData& data, size_t from)
{
    // Indices are positions in rows, emptied slots below base included, so a row's index stays
    // valid across removals from the top.
    for (size_t i = from; i < data.rows.size(); ++i) headerOf(data.rows[i])->index = static_cast<uint32_t>(i);
}

// Takes a row's cell of one column into what the column holds at most.
void widenExtent(ColumnExtent& extent, const FIELDINFO& field, PRECORDCORE record)
{
    // A string cell holds a pointer, read with memcpy because the cell may sit at any offset;
    // numbers are read the same way.
    const char* cell = reinterpret_cast<const char*>(record) + field.offStruct;
    if (field.flData & CFA_STRING) {
        const char* text;
        std::memcpy(&text, cell, sizeof text);
        if (!text) return;
        size_t length = std::strlen(text);
        auto& longest = extent.longest;
        // The kept texts run longest first, at most KEPT_TEXTS of them. If three are kept with
        // lengths 9, 5 and 4, a text of length 5 goes in before the 4 and the 4 drops out. A text
        // of length 4 is skipped here at once.
        if (longest.size() == ColumnExtent::KEPT_TEXTS && length <= longest.back().size()) return;
        auto at =
            std::find_if(longest.begin(), longest.end(), [&](const std::string& kept) { return kept.size() < length; });
        longest.insert(at, std::string(text, length));
        if (longest.size() > ColumnExtent::KEPT_TEXTS) longest.pop_back();
    } else if (field.flData & CFA_ULONGLONG) {
        ULONGLONG value;
        std::memcpy(&value, cell, sizeof value);
        extent.largest = std::max(extent.largest, value);
    } else if (field.flData & CFA_ULONG) {
        ULONG value;
        std::memcpy(&value, cell, sizeof value);
        extent.largest = std::max<ULONGLONG>(extent.largest, value);
    }
}

// Whether the filter lets the row show; a row it leaves out is marked so.
bool passesFilter(const ContainerData& data, PRECORDCORE record)
{
    // With no filter every row passes; the CRA_FILTERED bit is kept in step either way.
    const bool passes = !data.filter || data.filter(record, data.filterStorage);
    if (passes)
        record->flRecordAttr &= ~CRA_FILTERED;
    else
        record->flRecordAttr |= CRA_FILTERED;
    return passes;
}

// What the view shows becomes the rows as they are now that the filter lets
// through, in their order.
void refilter(ContainerData& data)
{
    data.shown.clear();
    data.shown.reserve(data.liveCount());
    // Starts at base because the slots below it are empty. Each shown row learns its place in
    // shown, which the input functions use to map view rows back to records.
    for (size_t i = data.base; i < data.rows.size(); ++i) {
        PRECORDCORE record = data.rows[i];
        RecordHeader* header = headerOf(record);
        header->shown = passesFilter(data, record);
        if (!header->shown) continue;
        header->shownIndex = static_cast<uint32_t>(data.shown.size());
        data.shown.push_back(record);
    }
}

// The rows shown anew, and each column's extent what every row holds,
// filtered or not, so that a filter never moves the columns.
void reshow(ContainerData& data)
{
    refilter(data);
    // Extents are rebuilt from nothing, so a row that has left no longer widens any column.
    data.extents.assign(data.columns.size(), ColumnExtent{});
    for (size_t i = data.base; i < data.rows.size(); ++i)
        for (size_t column = 0; column < data.columns.size(); ++column)
            widenExtent(data.extents[column], *data.columns[column], data.rows[i]);
}

void publish(WindowRecord& window, ContainerData& data)
{
    reshow(data);
    present::containerRowsChanged(window);
}

void compact(ContainerData& data)
{
    // All rows are gone, so the vector is emptied and numbering starts again at 0.
    if (data.base == data.rows.size()) {
        data.rows.clear();
        data.base = 0;
        data.selectedFrom = 0;
    } else if (data.base > 4096 && data.base > data.rows.size() / 2) {
        data.rows.erase(data.rows.begin(), data.rows.begin() + static_cast<std::ptrdiff_t>(data.base));
        data.selectedFrom = data.selectedFrom > data.base ? data.selectedFrom - data.base : 0;
        data.base = 0;
        renumber(data, 0);
    }
}

bool insertRecords(WindowRecord& window, ContainerData& data, PRECORDCORE first, const RECORDINSERT& where)
{
    std::vector<PRECORDCORE> adding;
    PRECORDCORE record = first;
    // Every record is checked before anything changes: each must be allocated here and not
    // inserted yet, or the whole insert fails. The walk stops after cRecordsInsert records or at a
    // null link.
    for (ULONG i = 0; i < where.cRecordsInsert && record; ++i, record = record->preccNextRecord) {
        if (!ownedHere(data, record) || headerOf(record)->inserted) return false;
        adding.push_back(record);
    }
    if (adding.empty()) return false;
    // pRecordOrder is CMA_END, CMA_FIRST, or an inserted record of this container after which the
    // new rows go; anything else fails.
    auto order = reinterpret_cast<std::uintptr_t>(where.pRecordOrder);
    size_t at;
    if (order == CMA_END) {
        at = data.rows.size();
    } else if (order == CMA_FIRST) {
        at = data.base;
    } else if (ownedHere(data, where.pRecordOrder) && headerOf(where.pRecordOrder)->inserted) {
        at = headerOf(where.pRecordOrder)->index + 1;
    } else {
        return false;
    }
    // With base 3, inserting 2 rows first puts them in slots 1 and 2 and base becomes 1. With base
    // 1 they are inserted at 1 and the rows behind them are shifted.
    if (at == data.base && data.base >= adding.size()) {
        // Reuse the emptied slots at the top.
        data.base -= adding.size();
        std::copy(adding.begin(), adding.end(), data.rows.begin() + static_cast<std::ptrdiff_t>(data.base));
        renumber(data, data.base);
    } else {
        data.rows.insert(data.rows.begin() + static_cast<std::ptrdiff_t>(at), adding.begin(), adding.end());
        renumber(data, at);
    }
    for (PRECORDCORE added : adding) {
        RecordHeader* header = headerOf(added);
        header->inserted = true;
        // A new row is not shown until the next reshow; rows that come in selected add to the
        // count.
        header->shown = false;
        if (added->flRecordAttr & CRA_SELECTED) countSelected(data, added);
    }
    if (where.fInvalidateRecord) publish(window, data);
    return true;
}

void takeOut(ContainerData& data, PRECORDCORE record)
{
    RecordHeader* header = headerOf(record);
    // The top row leaves an empty slot and base moves past it, with no shifting of the vector. Any
    // other row is erased and the rows behind it renumbered.
    if (header->index == data.base) {
        data.rows[data.base++] = nullptr;
    } else {
        data.rows.erase(data.rows.begin() + static_cast<std::ptrdiff_t>(header->index));
        if (header->index < data.selectedFrom) --data.selectedFrom;
        renumber(data, header->index);
    }
    // The row's place in shown is only emptied, not erased, so every other shownIndex stays right
    // until the next refilter. The comparison guards against a stale shownIndex.
    if (header->shown && header->shownIndex < data.shown.size() && data.shown[header->shownIndex] == record)
        data.shown[header->shownIndex] = nullptr;
    header->inserted = false;
    header->shown = false;
    if (record->flRecordAttr & CRA_SELECTED) --data.selected;
    // Removing the cursor row leaves the container with no cursor.
    if (data.cursored == record) data.cursored = nullptr;
    compact(data);
}

void notifyEmphasis(WindowRecord& window, PRECORDCORE record, ULONG changed)
{
    ContainerData* data = containerOf(window);
    RecordHeader* header = headerOf(record);
    // The view's row is updated before the owner is told. The report is sent, not posted, so the
    // owner's answer runs inside this call.
    if (data && header->shown) present::containerRowChanged(window, static_cast<int>(header->shownIndex));
    NOTIFYRECORDEMPHASIS notify{window.hwnd, record, changed};
    WinSendMsg(window.owner, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(window.id), CN_EMPHASIS), &notify);
}

// Selects or deselects a row that is not so yet, and keeps the count.
void markSelected(ContainerData& data, PRECORDCORE record, bool on)
{
    // Precondition: the row is not in that state yet, or the selected count goes wrong;
    // changeEmphasis checks this before calling.
    if (on) {
        record->flRecordAttr |= CRA_SELECTED;
        countSelected(data, record);
    } else {
        record->flRecordAttr &= ~CRA_SELECTED;
        --data.selected;
    }
}

// The container's cursor comes to `record` (`on`) or leaves it. The row that
// loses the cursor to it is reported at once, and its owner may destroy the
// container on that report.
void moveCursor(WindowRecord& window, ContainerData& data, PRECORDCORE record, bool on)
{
    // Only the row that loses the cursor is reported here. The new row's CRA_CURSORED bit is set
    // afterwards by changeEmphasis, which reports it. Clearing only forgets the pointer; the bit
    // is cleared in changeEmphasis too.
    if (on && data.cursored != record) {
        PRECORDCORE previous = data.cursored;
        data.cursored = record;
        if (!previous) return;
        previous->flRecordAttr &= ~CRA_CURSORED;
        notifyEmphasis(window, previous, CRA_CURSORED);
    } else if (!on && data.cursored == record) {
        data.cursored = nullptr;
    }
}

// Sets or clears the emphasis bits of `attributes` in one record; the bits
// that changed.
ULONG changeEmphasis(ContainerData& data, PRECORDCORE record, bool on, ULONG attributes)
{
    ULONG changed = 0;
    // Only the four emphasis bits are looked at. With CRA_SELECTED already on, asking to set
    // CRA_SELECTED | CRA_CURSORED changes and returns CRA_CURSORED alone.
    for (ULONG bit : {CRA_SELECTED, CRA_CURSORED, CRA_TARGET, CRA_INUSE}) {
        bool isOn = (record->flRecordAttr & bit) != 0;
        if (!(attributes & bit) || isOn == on) continue;
        if (bit == CRA_SELECTED)
            markSelected(data, record, on);
        else if (on)
            record->flRecordAttr |= bit;
        else
            record->flRecordAttr &= ~bit;
        changed |= bit;
    }
    return changed;
}

// Sets or clears emphasis bits of one record and reports the change.
void setEmphasis(HWND hwnd, PRECORDCORE record, bool on, ULONG attributes)
{
    WindowRecord* window = findWindow(hwnd);
    ContainerData* data = window ? containerOf(*window) : nullptr;
    // Records not inserted in this container are ignored, with no report.
    if (!data || !ownedHere(*data, record) || !headerOf(record)->inserted) return;
    if (attributes & CRA_CURSORED) {
        moveCursor(*window, *data, record, on);
        // Looked up again because the owner may have destroyed the container while the old cursor
        // row was reported.
        window = findWindow(hwnd);
        if (!window) return;
    }
    ULONG changed = changeEmphasis(*data, record, on, attributes);
    if (changed) notifyEmphasis(*window, record, changed);
}

bool isFirst(MPARAM mp) { return reinterpret_cast<std::uintptr_t>(mp) == CMA_FIRST; }

PRECORDCORE queryRecord(ContainerData& data, PRECORDCORE from, USHORT command)
{
    if (data.liveCount() == 0) return nullptr;
    switch (command) {
    case CMA_FIRST:
        // rows[base] is the top live row, since the slots below base are empty.
        return data.rows[data.base];
    case CMA_LAST:
        return data.rows.back();
    case CMA_NEXT:
        if (!ownedHere(data, from) || !headerOf(from)->inserted) return nullptr;
        // Null past the last row. CMA_PREV likewise stops at base, so it never returns an emptied
        // slot.
        return headerOf(from)->index + 1 < data.rows.size() ? data.rows[headerOf(from)->index + 1] : nullptr;
    case CMA_PREV:
        if (!ownedHere(data, from) || !headerOf(from)->inserted) return nullptr;
        return headerOf(from)->index > data.base ? data.rows[headerOf(from)->index - 1] : nullptr;
    default:
        return nullptr;
    }
}

PRECORDCORE queryEmphasis(ContainerData& data, MPARAM after, ULONG attributes)
{
    // With nothing selected, a search that needs selection ends at once. CRA_CURSORED alone is
    // answered from the cursor pointer.
    if ((attributes & CRA_SELECTED) && data.selected == 0) return nullptr;
    if (attributes == CRA_CURSORED) return data.cursored;
    size_t start = data.base;
    if (!isFirst(after)) {
        auto* record = static_cast<PRECORDCORE>(after);
        if (!ownedHere(data, record) || !headerOf(record)->inserted) return nullptr;
        start = headerOf(record)->index + 1;
    }
    // A search for selection starts no higher than selectedFrom, since no selected row lies above
    // it.
    if (attributes & CRA_SELECTED) start = std::max(start, data.selectedFrom);
    for (size_t i = start; i < data.rows.size(); ++i) {
        // A row matches only when it has every bit asked for.
        if ((data.rows[i]->flRecordAttr & attributes) != attributes) continue;
        // A search from the top for selection alone raises selectedFrom to the row found. With
        // selectedFrom 0 and the first selected row at 7, it becomes 7, and later searches skip
        // rows 0 to 6.
        if (attributes == CRA_SELECTED && isFirst(after)) data.selectedFrom = i;
        return data.rows[i];
    }
    return nullptr;
}

ULONG insertFields(WindowRecord& window, ContainerData& data, PFIELDINFO first, const FIELDINFOINSERT& where)
{
    std::vector<PFIELDINFO> adding;
    PFIELDINFO field = first;
    // Fields are taken as given, with no check of where they were allocated or whether they are
    // already inserted.
    for (ULONG i = 0; i < where.cFieldInfoInsert && field; ++i, field = field->pNextFieldInfo) adding.push_back(field);
    auto order = reinterpret_cast<std::uintptr_t>(where.pFieldInfoOrder);
    size_t at = data.columns.size();
    if (order == CMA_FIRST) {
        at = 0;
    } else if (order != CMA_END) {
        // The fields go after the given field. When that field is not among the columns, at stays
        // at the end and the fields are appended.
        for (size_t i = 0; i < data.columns.size(); ++i)
            if (data.columns[i] == where.pFieldInfoOrder) at = i + 1;
    }
    data.columns.insert(data.columns.begin() + static_cast<std::ptrdiff_t>(at), adding.begin(), adding.end());
    // A column that comes after the rows are shown takes them in once.
    data.extents.insert(data.extents.begin() + static_cast<std::ptrdiff_t>(at), adding.size(), ColumnExtent{});
    for (size_t i = at; i < at + adding.size(); ++i)
        for (size_t row = data.base; row < data.rows.size(); ++row)
            widenExtent(data.extents[i], *data.columns[i], data.rows[row]);
    if (where.fInvalidateFieldInfo) present::containerColumnsChanged(window);
    // The reply is the column count after the insert.
    return static_cast<ULONG>(data.columns.size());
}

void freeRecords(ContainerData& data, PRECORDCORE* records, USHORT count)
{
    // Only records allocated here and not inserted are freed; the rest are passed over.
    for (ULONG i = 0; records && i < count; ++i)
        if (ownedHere(data, records[i]) && !headerOf(records[i])->inserted) freeRecord(records[i]);
}

// Every row when `count` is 0, else those of `records` that are inserted here.
std::vector<PRECORDCORE> rowsToRemove(ContainerData& data, PRECORDCORE* records, USHORT count)
{
    // Returns a copy, so takeOut can change rows while the caller walks the list.
    if (count == 0) return {data.rows.begin() + static_cast<std::ptrdiff_t>(data.base), data.rows.end()};
    std::vector<PRECORDCORE> removing;
    for (USHORT i = 0; records && i < count; ++i)
        if (ownedHere(data, records[i]) && headerOf(records[i])->inserted) removing.push_back(records[i]);
    return removing;
}

ULONG removeRecords(WindowRecord& window, ContainerData& data, PRECORDCORE* records, USHORT count, USHORT flags)
{
    for (PRECORDCORE record : rowsToRemove(data, records, count)) {
        takeOut(data, record);
        // Without CMA_FREE the records stay allocated for the caller to reinsert or free.
        if (flags & CMA_FREE) freeRecord(record);
    }
    if (flags & CMA_INVALIDATE) publish(window, data);
    // The reply is the number of rows left.
    return static_cast<ULONG>(data.liveCount());
}

PFIELDINFO allocateFields(ULONG count)
{
    // Zeroed FIELDINFOs chained through pNextFieldInfo; a failed allocation ends the chain short.
    PFIELDINFO first = nullptr, previous = nullptr;
    for (ULONG i = 0; i < count; ++i) {
        auto* field = static_cast<PFIELDINFO>(std::calloc(1, sizeof(FIELDINFO)));
        if (!field) break;
        field->cb = sizeof(FIELDINFO);
        if (previous)
            previous->pNextFieldInfo = field;
        else
            first = field;
        previous = field;
    }
    return first;
}

// Fills at most `size` bytes of `info` (all of it when `size` is 0); the bytes filled.
ULONG queryCnrInfo(const ContainerData& data, CNRINFO& info, USHORT size)
{
    CNRINFO filled{};
    filled.cb = sizeof filled;
    filled.flWindowAttr = data.flWindowAttr;
    filled.cRecords = static_cast<ULONG>(data.liveCount());
    filled.cFields = static_cast<ULONG>(data.columns.size());
    // A size of 0 or one larger than the struct copies all of it. A size of 8 copies the first 8
    // bytes and returns 8.
    size_t copied = std::min<size_t>(sizeof filled, size ? size : sizeof filled);
    std::memcpy(&info, &filled, copied);
    return static_cast<ULONG>(copied);
}

// The part of the workspace in view: its top edge is 0, y counts up.
void queryViewport(WindowRecord& window, RECTL& rect)
{
    rect.xLeft = 0;
    // Scrolled down 40 pixels with a 300-pixel view, yTop is -40 and yBottom is -340.
    rect.yTop = -present::containerScrolledDown(window);
    rect.yBottom = rect.yTop - present::containerViewHeight(window);
    rect.xRight = window.cx;
}

// Draws rows again from their fields: the given ones, or every row.
BOOL redrawRecords(WindowRecord& window, ContainerData& data, PRECORDCORE* records, USHORT count)
{
    if (count == 0) {
        present::containerRowsChanged(window);
        return TRUE;
    }
    BOOL all = TRUE;
    for (USHORT i = 0; i < count; ++i) {
        // A missing array or a record from elsewhere makes the reply FALSE, but the other records
        // are still redrawn. Rows that are not shown, whether filtered or not yet published, are
        // skipped.
        if (!records || !ownedHere(data, records[i])) {
            all = FALSE;
            continue;
        }
        const RecordHeader* header = headerOf(records[i]);
        if (header->inserted && header->shown)
            present::containerRowChanged(window, static_cast<int>(header->shownIndex));
    }
    return all;
}

MRESULT containerWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WindowRecord* window = findWindow(hwnd);
    ContainerData* data = window ? containerOf(*window) : nullptr;
    // containerOf creates the data on first use and gives null for a window of another kind, which
    // then gets a reply of 0.
    if (!data) return nullptr;
    switch (msg) {
    case CM_ALLOCRECORD:
        // A count of 0 allocates one record; CM_ALLOCDETAILFIELDINFO does the same for fields.
        return allocateRecords(*data, LONGFROMMP(mp1), std::max<ULONG>(LONGFROMMP(mp2), 1));
    case CM_FREERECORD:
        freeRecords(*data, static_cast<PRECORDCORE*>(mp1), SHORT1FROMMP(mp2));
        return MRFROMLONG(TRUE);
    case CM_INSERTRECORD: {
        const auto* where = static_cast<const RECORDINSERT*>(mp2);
        // 0 on failure, otherwise the number of rows.
        if (!where || !insertRecords(*window, *data, static_cast<PRECORDCORE>(mp1), *where)) return nullptr;
        return MRFROMLONG(static_cast<ULONG>(data->liveCount()));
    }
    case CM_REMOVERECORD:
        return MRFROMLONG(
            removeRecords(*window, *data, static_cast<PRECORDCORE*>(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)));
    case CM_INVALIDATERECORD:
        return MRFROMLONG(redrawRecords(*window, *data, static_cast<PRECORDCORE*>(mp1), SHORT1FROMMP(mp2)));
    case CM_QUERYRECORD:
        return queryRecord(*data, static_cast<PRECORDCORE>(mp1), SHORT1FROMMP(mp2));
    case CM_QUERYRECORDEMPHASIS:
        return queryEmphasis(*data, mp1, SHORT1FROMMP(mp2));
    case CM_SETRECORDEMPHASIS:
        setEmphasis(hwnd, static_cast<PRECORDCORE>(mp1), SHORT1FROMMP(mp2) != 0, SHORT2FROMMP(mp2));
        return MRFROMLONG(TRUE);
    case CM_ALLOCDETAILFIELDINFO:
        return allocateFields(std::max<ULONG>(SHORT1FROMMP(mp1), 1));
    case CM_INSERTDETAILFIELDINFO: {
        const auto* where = static_cast<const FIELDINFOINSERT*>(mp2);
        if (!where || !mp1) return nullptr;
        return MRFROMLONG(insertFields(*window, *data, static_cast<PFIELDINFO>(mp1), *where));
    }
    case CM_INVALIDATEDETAILFIELDINFO:
        // Rows and columns are shown anew in one refresh of the view.
        reshow(*data);
        present::containerColumnsChanged(*window);
        return MRFROMLONG(TRUE);
    case CM_FILTER:
        // The rows are only shown anew: none is removed, moved or measured.
        data->filter = reinterpret_cast<PFNCNRFILTER>(mp1);
        data->filterStorage = mp2;
        refilter(*data);
        present::containerRowsFiltered(*window);
        return MRFROMLONG(static_cast<ULONG>(data->shown.size()));
    case CM_SETCNRINFO: {
        const auto* info = static_cast<const CNRINFO*>(mp1);
        // Only the window attributes are taken, and only when CMA_FLWINDOWATTR asks for them; the
        // columns are refreshed either way.
        if (info && (LONGFROMMP(mp2) & CMA_FLWINDOWATTR)) data->flWindowAttr = info->flWindowAttr;
        present::containerColumnsChanged(*window);
        return MRFROMLONG(TRUE);
    }
    case CM_QUERYCNRINFO:
        if (!mp1) return nullptr;
        return MRFROMLONG(queryCnrInfo(*data, *static_cast<CNRINFO*>(mp1), SHORT1FROMMP(mp2)));
    case CM_QUERYDETAILFIELDINFO:
        if (data->columns.empty()) return nullptr;
        // Any command but CMA_LAST gives the first column.
        return SHORT1FROMMP(mp2) == CMA_LAST ? data->columns.back() : data->columns.front();
    case CM_QUERYVIEWPORTRECT:
        if (!mp1) return MRFROMLONG(FALSE);
        queryViewport(*window, *static_cast<PRECTL>(PVOIDFROMMP(mp1)));
        return MRFROMLONG(TRUE);
    case CM_SCROLLWINDOW:
        // Only vertical scrolling is done; mp2 is the amount passed to the view.
        if (SHORT1FROMMP(mp1) != CMA_VERTICAL) return MRFROMLONG(FALSE);
        present::containerScrollDown(*window, LONGFROMMP(mp2));
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

ContainerData::~ContainerData()
{
    // Frees the rows still inserted and every column. Records allocated but never inserted, or
    // removed without CMA_FREE, are not freed here.
    for (size_t i = base; i < rows.size(); ++i)
        if (rows[i]) freeRecord(rows[i]);
    for (PFIELDINFO field : columns) std::free(field);
}

ContainerData* containerOf(WindowRecord& record)
{
    // Only for a container; the data is made on first use.
    if (record.kind != Kind::Container) return nullptr;
    if (!record.data) record.data = std::make_unique<ContainerData>();
    return static_cast<ContainerData*>(record.data.get());
}

void registerContainerClass() { registerBuiltInClass(WC_CONTAINER, containerWndProc, Kind::Container); }

}  // namespace win

namespace win::input {

namespace {

PRECORDCORE shownRecord(HWND container, int row)
{
    WindowRecord* window = findWindow(container);
    ContainerData* data = window ? containerOf(*window) : nullptr;
    // A row past the end gives null, as does a slot emptied by takeOut before the next refilter.
    if (!data || row < 0 || static_cast<size_t>(row) >= data->shown.size()) return nullptr;
    return data->shown[static_cast<size_t>(row)];
}

}  // namespace

void containerRowClicked(HWND container, int shownRow)
{
    PRECORDCORE record = shownRecord(container, shownRow);
    if (!record) return;
    WindowRecord* window = findWindow(container);
    ContainerData* data = containerOf(*window);
    // The click moves the cursor here and toggles the row's selection: one report for the row.
    if (data->cursored && data->cursored != record) setEmphasis(container, data->cursored, false, CRA_CURSORED);
    // The bits are set by hand so the clicked row gets one CN_EMPHASIS. A click on a row that is
    // neither cursored nor selected reports CRA_CURSORED | CRA_SELECTED and selects it. A click on
    // a cursored, selected row reports CRA_SELECTED and deselects it.
    bool select = !(record->flRecordAttr & CRA_SELECTED);
    ULONG changed = 0;
    if (!(record->flRecordAttr & CRA_CURSORED)) changed |= CRA_CURSORED;
    record->flRecordAttr |= CRA_CURSORED;
    data->cursored = record;
    markSelected(*data, record, select);
    changed |= CRA_SELECTED;
    notifyEmphasis(*window, record, changed);
}

void containerCursorMoved(HWND container, int shownRow)
{
    // Moves only the cursor; the selection is left as it is.
    if (PRECORDCORE record = shownRecord(container, shownRow)) setEmphasis(container, record, true, CRA_CURSORED);
}

void containerRowToggled(HWND container, int shownRow)
{
    PRECORDCORE record = shownRecord(container, shownRow);
    // Flips the row's selection alone, with one report.
    if (record) setEmphasis(container, record, !(record->flRecordAttr & CRA_SELECTED), CRA_SELECTED);
}

void containerRangeSelected(HWND container, int shownRow)
{
    WindowRecord* window = findWindow(container);
    ContainerData* data = window ? containerOf(*window) : nullptr;
    PRECORDCORE record = shownRecord(container, shownRow);
    if (!data || !record) return;
    // From the cursored row, when it is shown; else the range is this row alone.
    size_t from = static_cast<size_t>(shownRow);
    if (PRECORDCORE cursored = data->cursored; cursored && headerOf(cursored)->shown) {
        const size_t at = headerOf(cursored)->shownIndex;
        // The comparison guards against a stale shownIndex left by a removal.
        if (at < data->shown.size() && data->shown[at] == cursored) from = at;
    }
    // With the cursor on shown row 2, a shift click on row 5 gives rows 2 to 5. With the cursor on
    // row 5, a click on row 2 gives the same range.
    const size_t low = std::min(from, static_cast<size_t>(shownRow));
    const size_t high = std::max(from, static_cast<size_t>(shownRow));
    // Taken before the reports: the owner's answers must not move the range.
    const std::vector<PRECORDCORE> range(data->shown.begin() + static_cast<std::ptrdiff_t>(low),
                                         data->shown.begin() + static_cast<std::ptrdiff_t>(high + 1));
    const USHORT id = static_cast<USHORT>(window->id);
    const HWND owner = window->owner;
    // The clicked row takes the cursor and selection first. Rows that are already selected give no
    // report.
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, CN_BEGINEMPHASIS), nullptr);
    setEmphasis(container, record, true, CRA_CURSORED | CRA_SELECTED);
    for (PRECORDCORE row : range)
        if (row && row != record) setEmphasis(container, row, true, CRA_SELECTED);
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, CN_ENDEMPHASIS), nullptr);
}

void containerRowMenu(HWND container, int shownRow, int column, LONG x, LONG y)
{
    PRECORDCORE record = shownRecord(container, shownRow);
    if (!record) return;
    setEmphasis(container, record, true, CRA_CURSORED | CRA_SELECTED);
    // The owner's answer to the report may have taken the row or the view away.
    WindowRecord* window = findWindow(container);
    ContainerData* data = window ? containerOf(*window) : nullptr;
    // The menu is reported only when the same record is still at that view row.
    if (!data || shownRecord(container, shownRow) != record) return;
    // A column out of range gives a null field, not a failed report.
    PFIELDINFO field =
        column >= 0 && static_cast<size_t>(column) < data->columns.size() ? data->columns[static_cast<size_t>(column)]
                                                                          : nullptr;
    CNRROWMENUINFO info{record, field, {x, y}};
    WinSendMsg(window->owner, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(window->id), CN_ROWMENU), &info);
}

void containerRowEntered(HWND container, int shownRow, bool byKey)
{
    PRECORDCORE record = shownRecord(container, shownRow);
    WindowRecord* window = findWindow(container);
    if (!record || !window) return;
    // The second field is 1 when the row was entered by a key and 0 otherwise.
    NOTIFYRECORDENTER info{container, byKey ? 1u : 0u, record};
    WinSendMsg(window->owner, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(window->id), CN_ENTER), &info);
}

bool containerOwnerDrawsCell(HWND container, int shownRow, int column)
{
    PRECORDCORE record = shownRecord(container, shownRow);
    WindowRecord* window = findWindow(container);
    ContainerData* data = window ? containerOf(*window) : nullptr;
    if (!record || !data || column < 0 || static_cast<size_t>(column) >= data->columns.size()) return false;
    CNRDRAWITEMINFO info{record, data->columns[static_cast<size_t>(column)]};
    OWNERITEM item{};
    item.hwnd = container;
    item.idItem = static_cast<LONG>(column);
    item.hItem = reinterpret_cast<WINWORD>(&info);
    // A nonzero reply from the owner makes this true, telling the caller the owner drew the cell.
    return WinSendMsg(window->owner, WM_DRAWITEM, MPFROMSHORT(static_cast<USHORT>(window->id)), &item) != nullptr;
}

std::string containerOwnerTip(HWND container, int shownRow, int column)
{
    PRECORDCORE record = shownRecord(container, shownRow);
    WindowRecord* window = findWindow(container);
    ContainerData* data = window ? containerOf(*window) : nullptr;
    if (!record || !data || column < 0 || static_cast<size_t>(column) >= data->columns.size()) return {};
    CNRTIPINFO info{record, data->columns[static_cast<size_t>(column)], {}};
    WinSendMsg(window->owner, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(window->id), CN_QUERYTIP), &info);
    // The last byte is forced to end the string, so a tip the owner filled to the brim is cut
    // short rather than overrun. A tip the owner leaves untouched stays empty.
    info.szTip[sizeof info.szTip - 1] = '\0';
    return info.szTip;
}

}  // namespace win::input
