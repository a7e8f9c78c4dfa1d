// What the listing tests read of a FileList, and how they free it (a listing
// is the caller's to free, entry by entry).
#pragma once

#include "state/FileEntry.h"

#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<std::string> namesOf(const FileList& list)
{
    std::vector<std::string> names;
    for (const FileEntry* e = list.next; e; e = e->next) names.push_back(e->find.achName);
    return names;
}

inline void freeList(FileList& list)
{
    for (FileEntry* e = list.next; e;) {
        FileEntry* next = e->next;
        std::free(e);
        e = next;
    }
    list.next = nullptr;
}
