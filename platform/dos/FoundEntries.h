// The entries a directory search found. Each is written once, its name right
// behind it, into blocks that never move while the directory is read;
// sortByName then copies them, in ascending byte order of the names, into
// one block that the search hands out from front to back.
#pragma once

#include "../DosFiles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dos {

// What a search keeps of an entry: enough for either find level.
struct FoundEntry {
    LONGLONG size;
    LONGLONG allocated;
    LONGLONG lastWriteSeconds;
    FDATE writeDate;
    FTIME writeTime;
    FDATE accessDate;
    FTIME accessTime;
    ULONG attributes;
    UCHAR nameLength;

    // The name, with its terminator, stands right behind the entry, in
    // storedNameBytes(): a multiple of eight, zeros after the terminator.
    const char* name() const { return reinterpret_cast<const char*>(this + 1); }
    char* name() { return reinterpret_cast<char*>(this + 1); }
    size_t storedNameBytes() const { return storedNameBytes(nameLength); }
    static constexpr size_t storedNameBytes(size_t nameLength) { return (nameLength + 1 + 7) / 8 * 8; }
};

// Copies `bytes` (a multiple of eight) eight at a time: entries and names
// are short, and a string copy of a length known to be small is otherwise
// made an instruction whose start-up costs more than the copy.
void copyWords(char* to, const char* from, size_t bytes);

class FoundEntries {
public:
    // A new entry holding a copy of `name` (at most 255 bytes); the caller
    // fills in the other fields.
    FoundEntry& add(const char* name, size_t nameLength);

    // Puts the entries added so far in ascending byte order of their names
    // and starts handing them out from the first.
    void sortByName();

    size_t size() const { return count_; }
    // After sortByName: the next entry in name order; null past the last.
    const FoundEntry* next();

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t used;
    };

    std::vector<Block> blocks_;
    size_t count_ = 0;
    size_t nextAt_ = 0;  // in the one block that holds them in name order
};

}  // namespace dos
