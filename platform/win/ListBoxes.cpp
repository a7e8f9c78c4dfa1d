// List boxes with single selection.
#include "../WinControls.h"
#include "Input.h"
#include "Presentation.h"
#include "WindowRecord.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace win {

namespace {

// The list's texts in order and the index of the selected one (LIT_NONE for none); insertion and
// deletion shift `selected` so it keeps naming the same text.
struct ListData : ControlData {
    std::vector<std::string> items;
    int selected = LIT_NONE;
};

// Creates the list data on first use. An existing `record.data` is assumed to be a ListData.
ListData& dataOf(WindowRecord& record)
{
    if (!record.data) record.data = std::make_unique<ListData>();
    return static_cast<ListData&>(*record.data);
}

// Sorted insertion orders letters without regard to case.
bool sortsBefore(const std::string& a, const std::string& b)
{
    // Only ASCII A–Z fold to lower case (plus 32); other bytes compare as they are. So "apple"
    // sorts before "Banana".
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

void show(WindowRecord& record)
{
    ListData& data = dataOf(record);
    // Republishes the whole list. Single inserts and removals use the cheaper per-item calls
    // instead.
    present::listShowItems(record, data.items, data.selected);
}

// Where LM_INSERTITEM puts a text: `where` is an index, LIT_END, or a sort order.
int insertionIndex(const ListData& data, const std::string& text, SHORT where)
{
    int count = static_cast<int>(data.items.size());
    // upper_bound puts the text after any equal ones, assuming the list is already sorted. For
    // example, "B" into {"a","b","c"} goes to index 2.
    if (where == LIT_SORTASCENDING)
        return static_cast<int>(std::upper_bound(data.items.begin(), data.items.end(), text, sortsBefore) -
                                data.items.begin());
    // Descending order never compares: every text goes to the front.
    if (where == LIT_SORTDESCENDING) return 0;
    // An index past the end appends. With 3 items, 7 gives 3.
    if (where == LIT_END || where < 0 || where > count) return count;
    return where;
}

int insertItem(WindowRecord& record, ListData& data, SHORT where, const std::string& text)
{
    int index = insertionIndex(data, text, where);
    data.items.insert(data.items.begin() + index, text);
    // A selection at or after the new item moves with it. Selected 2 and an insert at 1 makes it
    // 3.
    if (data.selected >= index) ++data.selected;
    present::listInsertItem(record, index, text, data.selected);
    return index;
}

// The count of items left.
int deleteItem(WindowRecord& record, ListData& data, int index)
{
    int count = static_cast<int>(data.items.size());
    // An index outside the list changes nothing and reports the current count.
    if (index < 0 || index >= count) return count;
    data.items.erase(data.items.begin() + index);
    // Deleting the selected item clears the selection; a selection after it moves up one.
    if (data.selected == index)
        data.selected = LIT_NONE;
    else if (data.selected > index)
        --data.selected;
    present::listRemoveItem(record, index, data.selected);
    return count - 1;
}

// Copies at most `size - 1` bytes of the item's text and a terminator; the bytes copied.
USHORT copyItemText(const ListData& data, int index, int size, char* buffer)
{
    if (index < 0 || index >= static_cast<int>(data.items.size()) || !buffer || size <= 0) return 0;
    // For "hello" with size 4, "hel" and a terminator are copied and 3 is returned.
    size_t length = std::min<size_t>(data.items[index].size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, data.items[index].data(), length);
    buffer[length] = '\0';
    return static_cast<USHORT>(length);
}

MRESULT listWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WindowRecord* record = findWindow(hwnd);
    if (!record) return nullptr;
    ListData& data = dataOf(*record);
    int count = static_cast<int>(data.items.size());
    // The low word of mp1 is read as a signed short, the form insertionIndex compares against the
    // LIT_ codes.
    int index = static_cast<SHORT>(SHORT1FROMMP(mp1));
    switch (msg) {
    case LM_INSERTITEM:
        return MRFROMLONG(static_cast<ULONG>(
            insertItem(*record, data, static_cast<SHORT>(index), mp2 ? static_cast<const char*>(mp2) : "")));
    case LM_DELETEITEM:
        return MRFROMLONG(static_cast<ULONG>(deleteItem(*record, data, index)));
    case LM_DELETEALL:
        data.items.clear();
        data.selected = LIT_NONE;
        show(*record);
        return MRFROMLONG(TRUE);
    case LM_QUERYITEMCOUNT:
        return MRFROMLONG(static_cast<ULONG>(count));
    case LM_SELECTITEM:
        if (index < LIT_NONE || index >= count) return MRFROMLONG(FALSE);
        // Selecting (mp2 nonzero) sets the index. Deselecting clears only when that index is the
        // selected one; otherwise the selection stays.
        data.selected = SHORT1FROMMP(mp2) ? index : (data.selected == index ? LIT_NONE : data.selected);
        show(*record);
        return MRFROMLONG(TRUE);
    case LM_QUERYSELECTION:
        return MRFROMSHORT(static_cast<USHORT>(static_cast<SHORT>(data.selected)));
    case LM_QUERYITEMTEXTLENGTH:
        // Out of range gives LIT_ERROR, not a length.
        if (index < 0 || index >= count) return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
        return MRFROMSHORT(static_cast<USHORT>(data.items[index].size()));
    case LM_QUERYITEMTEXT:
        // The buffer's size is the high word of mp1.
        return MRFROMSHORT(copyItemText(data, index, SHORT2FROMMP(mp1), static_cast<char*>(mp2)));
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

// WC_LISTBOX windows get listWndProc as their procedure.
void registerListBoxClass() { registerBuiltInClass(WC_LISTBOX, listWndProc, Kind::ListBox); }

}  // namespace win

namespace win::input {

void listItemSelected(HWND list, int index)
{
    WindowRecord* record = findWindow(list);
    if (!record) return;
    // The user's choice is stored before the owner hears of it, so LM_QUERYSELECTION in the
    // owner's WM_CONTROL handler already sees it.
    dataOf(*record).selected = index;
    WinSendMsg(record->owner, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(record->id), LN_SELECT),
               MPFROMHWND(list));
}

void listItemEntered(HWND list, int index)
{
    WindowRecord* record = findWindow(list);
    if (!record) return;
    dataOf(*record).selected = index;
    // Like a selection, but the owner gets LN_ENTER; the control's id is in the low word of mp1.
    WinSendMsg(record->owner, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(record->id), LN_ENTER),
               MPFROMHWND(list));
}

}  // namespace win::input
