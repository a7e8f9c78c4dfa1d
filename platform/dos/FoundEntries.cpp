#include "FoundEntries.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace dos {

namespace {

constexpr size_t BLOCK_BYTES = 256 * 1024;
constexpr size_t PREFETCH_DISTANCE = 8;

static_assert(sizeof(FoundEntry) % 8 == 0 && alignof(FoundEntry) <= 8);

// The bytes an entry with a name of `nameLength` takes in a block: the
// next entry starts aligned.
constexpr size_t storedSize(size_t nameLength) { return sizeof(FoundEntry) + FoundEntry::storedNameBytes(nameLength); }

// Eight bytes of a stored name from `from` on as one number whose order is
// the names' byte order. The bytes past a name's end, up to its entry's
// stored size, are zero, as if the name were padded with zeros.
uint64_t bytesAt(const FoundEntry& entry, size_t from)
{
    if (from >= entry.nameLength) return 0;
    uint64_t bytes;
    std::memcpy(&bytes, entry.name() + from, sizeof bytes);
    if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
    return bytes;
}

}  // namespace

void copyWords(char* to, const char* from, size_t bytes)
{
    for (size_t at = 0; at < bytes; at += 8) {
        uint64_t word;
        std::memcpy(&word, from + at, 8);
        std::memcpy(to + at, &word, 8);
    }
}

FoundEntry& FoundEntries::add(const char* name, size_t nameLength)
{
    const size_t size = storedSize(nameLength);
    if (blocks_.empty() || blocks_.back().used + size > BLOCK_BYTES)
        blocks_.push_back({std::make_unique_for_overwrite<char[]>(BLOCK_BYTES), 0});
    Block& block = blocks_.back();
    auto* entry = new (block.bytes.get() + block.used) FoundEntry{};
    entry->nameLength = static_cast<UCHAR>(nameLength);
    // The last eight bytes of the stored size are cleared before the name
    // and its terminator are written: what follows the name reads as zeros.
    char* stored = block.bytes.get() + block.used;
    std::memset(stored + size - 8, 0, 8);
    std::memcpy(entry->name(), name, nameLength);
    entry->name()[nameLength] = '\0';
    block.used += size;
    ++count_;
    return *entry;
}

// Places are sorted, each beside its name's first sixteen bytes, so most
// comparisons never reach the names; then the entries are copied in that
// order, in one pass, into a block of their exact size.
void FoundEntries::sortByName()
{
    struct Place {
        uint64_t first;
        uint64_t second;
        const FoundEntry* entry;
    };
    std::vector<Place> places;
    places.reserve(count_);
    size_t bytes = 0;
    for (const Block& block : blocks_) {
        for (size_t at = 0; at < block.used;) {
            const auto* entry = reinterpret_cast<const FoundEntry*>(block.bytes.get() + at);
            places.push_back({bytesAt(*entry, 0), bytesAt(*entry, 8), entry});
            at += storedSize(entry->nameLength);
        }
        bytes += block.used;
    }
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second != b.second) return a.second < b.second;
        // The same sixteen bytes with a zero among them: the same name.
        if ((a.second & 0xff) == 0) return false;
        return std::strcmp(a.entry->name() + 16, b.entry->name() + 16) < 0;
    });

    Block sorted{std::make_unique_for_overwrite<char[]>(std::max<size_t>(bytes, 1)), 0};
    for (size_t i = 0; i < places.size(); ++i) {
        // The entries stand in the order the directory gave them: the one a
        // few places on is fetched into the cache while this one is copied.
        if (i + PREFETCH_DISTANCE < places.size()) __builtin_prefetch(places[i + PREFETCH_DISTANCE].entry);
        const Place& place = places[i];
        const size_t size = storedSize(place.entry->nameLength);
        copyWords(sorted.bytes.get() + sorted.used, reinterpret_cast<const char*>(place.entry), size);
        sorted.used += size;
    }
    blocks_.clear();
    blocks_.push_back(std::move(sorted));
    nextAt_ = 0;
}

const FoundEntry* FoundEntries::next()
{
    if (blocks_.empty() || nextAt_ >= blocks_.front().used) return nullptr;
    const auto* entry = reinterpret_cast<const FoundEntry*>(blocks_.front().bytes.get() + nextAt_);
    nextAt_ += storedSize(entry->nameLength);
    return entry;
}

}  // namespace dos
