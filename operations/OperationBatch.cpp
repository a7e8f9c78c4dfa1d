#include "OperationBatch.h"

#include "engine/PairList.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "view/ContainerOperations.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

enum class Half { None, Source, Target, SourceOfPair };

Half halfFor(USHORT command)
{
    switch (command) {
    case CMD_COMPARE:
        return Half::SourceOfPair;
    case CMD_COPY_TO_TARGET:
    case CMD_SOURCE_OPEN:
    case CMD_SOURCE_EDIT:
    case CMD_SOURCE_MOVE:
    case CMD_SOURCE_DELETE:
    case CMD_SOURCE_PROTECT:
    case CMD_SOURCE_UNPROTECT:
        return Half::Source;
    case CMD_COPY_TO_SOURCE:
    case CMD_TARGET_OPEN:
    case CMD_TARGET_EDIT:
    case CMD_TARGET_MOVE:
    case CMD_TARGET_DELETE:
    case CMD_TARGET_PROTECT:
    case CMD_TARGET_UNPROTECT:
        return Half::Target;
    default:
        return Half::None;
    }
}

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

}  // namespace

ULONG gatherBatch(HWND container)
{
    freeBatch();
    ULONG count = 0;
    FileEntry* tail = &appState.batch;
    const Half half = halfFor(appState.currentCommand);

    for (PRECORDCORE r = cnrNextSelected(container, nullptr); r; r = cnrNextSelected(container, r)) {
        const auto* row = reinterpret_cast<const PairRecord*>(r);
        const bool source = (half == Half::Source && row->sourceName) ||
                            (half == Half::SourceOfPair && row->sourceName && row->targetName);
        const bool target = half == Half::Target && row->targetName;
        if (!source && !target) continue;
        const char* name = source ? row->sourceName : row->targetName;
        const char* other = source ? row->targetName : row->sourceName;
        const ULONGLONG size = source ? row->sourceSize : row->targetSize;

        auto* entry = static_cast<FileEntry*>(std::calloc(1, sizeof(FileEntry)));
        auto* partner = new (std::nothrow) ShownPartner{};
        if (!entry || !partner) {
            // Half a batch would act on part of the selection unseen: none.
            std::free(entry);
            delete partner;
            freeBatch();
            return 0;
        }
        std::strncpy(entry->find.achName, name, sizeof entry->find.achName - 1);
        entry->find.cchName = static_cast<UCHAR>(std::strlen(entry->find.achName));
        entry->lastWriteSeconds = source ? row->sourceSeconds : row->targetSeconds;
        // The other side's file keeps its own letter case: a copy replaces
        // Makefile's one namesake MAKEFILE instead of adding a second file.
        partner->present = other != nullptr;
        if (other) {
            std::strncpy(partner->name, other, sizeof partner->name - 1);
            partner->size = source ? row->targetSize : row->sourceSize;
            partner->lastWriteSeconds = source ? row->targetSeconds : row->sourceSeconds;
        }
        entry->partner = partner;
        // Sizes and the total are whole 64-bit numbers; the record's 32-bit
        // fields hold them clamped.
        entry->fileSize = size;
        entry->find.cbFile = clampedToRecord(size);
        tail->next = entry;
        tail = entry;
        appState.batch.fileSize += size;
        count += 1;
    }
    appState.batch.find.cbFile = clampedToRecord(appState.batch.fileSize);
    return count;
}
