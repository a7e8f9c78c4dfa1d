#include "OperationBatch.h"

#include "engine/PairList.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "view/ContainerOperations.h"

#include <cstdlib>
#include <cstring>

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
        std::free(entry->otherName);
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
        const char* name = nullptr;
        const char* other = nullptr;
        ULONGLONG size = 0;
        if ((half == Half::Source && row->sourceName) ||
            (half == Half::SourceOfPair && row->sourceName && row->targetName)) {
            name = row->sourceName;
            other = row->targetName;
            size = row->sourceSize;
        } else if (half == Half::Target && row->targetName) {
            name = row->targetName;
            other = row->sourceName;
            size = row->targetSize;
        }
        if (!name) continue;

        auto* entry = static_cast<FileEntry*>(std::calloc(1, sizeof(FileEntry)));
        if (!entry) {
            // Half a batch would act on part of the selection unseen: none.
            freeBatch();
            return 0;
        }
        std::strncpy(entry->find.achName, name, sizeof entry->find.achName - 1);
        // The other side's file keeps its own letter case: a copy replaces
        // README's namesake readme instead of adding a second file beside it.
        if (other && std::strcmp(other, name) != 0) {
            entry->otherName = strdup(other);
            if (!entry->otherName) {
                std::free(entry);
                freeBatch();
                return 0;
            }
        }
        entry->find.cchName = static_cast<UCHAR>(std::strlen(entry->find.achName));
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
