#include "OperationBatch.h"

#include "FileCommands.h"
#include "engine/PairList.h"
#include "state/AppState.h"
#include "view/ContainerOperations.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

void freeBatch()
{
    for (FileEntry* entry = appState.batch.next; entry;) {
        FileEntry* next = entry->next;
        delete entry->partner;
        std::free(entry);
        entry = next;
    }
    std::memset(&appState.batch, 0, sizeof appState.batch);
}

// Whether the command takes the row's file: one on its side, and for a
// command on pairs one on the other side as well.
bool takesRow(const FileCommand& command, const PairRecord& row)
{
    if (command.pairsOnly && !(row.sourceName && row.targetName)) return false;
    return (command.side == Side::Source ? row.sourceName : row.targetName) != nullptr;
}

// The batch entry of the row's file on `side`, with the other side's file
// as the view showed it; none without the memory for it.
FileEntry* entryOf(const PairRecord& row, Side side)
{
    const bool source = side == Side::Source;
    const char* name = source ? row.sourceName : row.targetName;
    const char* other = source ? row.targetName : row.sourceName;
    const ULONGLONG size = source ? row.sourceSize : row.targetSize;

    auto* entry = static_cast<FileEntry*>(std::calloc(1, sizeof(FileEntry)));
    auto* partner = new (std::nothrow) ShownPartner{};
    if (!entry || !partner) {
        std::free(entry);
        delete partner;
        return nullptr;
    }
    std::strncpy(entry->find.achName, name, sizeof entry->find.achName - 1);
    entry->find.cchName = static_cast<UCHAR>(std::strlen(entry->find.achName));
    entry->lastWriteSeconds = source ? row.sourceSeconds : row.targetSeconds;
    // The other side's file keeps its own letter case: a copy replaces
    // Makefile's one namesake MAKEFILE instead of adding a second file.
    partner->present = other != nullptr;
    if (other) {
        std::strncpy(partner->name, other, sizeof partner->name - 1);
        partner->size = source ? row.targetSize : row.sourceSize;
        partner->lastWriteSeconds = source ? row.targetSeconds : row.sourceSeconds;
        partner->sameBytes = row.content == RowContent::SameBytes;
    }
    entry->partner = partner;
    // Sizes and the total are whole 64-bit numbers; the record's 32-bit
    // fields hold them clamped.
    entry->fileSize = size;
    entry->find.cbFile = clampedToRecord(size);
    return entry;
}

// Adds the row's file after `tail` when the command takes it; false
// without the memory for it.
bool addRow(const FileCommand& command, PRECORDCORE record, FileEntry*& tail, ULONG& count)
{
    const auto& row = *reinterpret_cast<const PairRecord*>(record);
    if (!takesRow(command, row)) return true;
    FileEntry* entry = entryOf(row, command.side);
    if (!entry) return false;
    tail->next = entry;
    tail = entry;
    appState.batch.fileSize += entry->fileSize;
    count += 1;
    return true;
}

}  // namespace

ULONG gatherBatch(HWND container, bool withHidden)
{
    freeBatch();
    const FileCommand* command = fileCommand(appState.currentCommand);
    if (!command) return 0;
    ULONG count = 0;
    FileEntry* tail = &appState.batch;
    for (PRECORDCORE r = cnrNextSelected(container, nullptr); r; r = cnrNextSelected(container, r)) {
        if (!withHidden && (r->flRecordAttr & CRA_FILTERED)) continue;
        if (!addRow(*command, r, tail, count)) {
            // Half a batch would act on part of the selection unseen: none.
            freeBatch();
            return 0;
        }
    }
    appState.batch.find.cbFile = clampedToRecord(appState.batch.fileSize);
    return count;
}

ULONG hiddenSelectedRows(HWND container)
{
    const FileCommand* command = fileCommand(appState.currentCommand);
    ULONG count = 0;
    for (PRECORDCORE r = cnrNextSelected(container, nullptr); command && r; r = cnrNextSelected(container, r))
        if ((r->flRecordAttr & CRA_FILTERED) && takesRow(*command, *reinterpret_cast<const PairRecord*>(r)))
            count += 1;
    return count;
}

ULONG gatherRowBatch(PRECORDCORE record)
{
    freeBatch();
    const FileCommand* command = fileCommand(appState.currentCommand);
    ULONG count = 0;
    FileEntry* tail = &appState.batch;
    if (!command || !record || !addRow(*command, record, tail, count)) return 0;
    appState.batch.find.cbFile = clampedToRecord(appState.batch.fileSize);
    return count;
}
