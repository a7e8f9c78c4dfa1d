#include "DirectoryListing.h"

#include "state/AppState.h"
#include "state/MessageHelpers.h"
#include "state/TandrelRes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool before(const FileEntry* a, const FileEntry* b) { return comparePaths(a->find.achName, b->find.achName) < 0; }

// Puts the entries after `head` in path order: the same chain, equal names
// in the same order, that inserting them one by one would give, without the
// quadratic walk. Only needed when the search's byte order was not name
// order already (capitals standing among small letters). The last entry.
FileEntry* sortAfter(FileEntry* head)
{
    std::vector<FileEntry*> entries;
    for (FileEntry* entry = head->next; entry; entry = entry->next) entries.push_back(entry);
    std::stable_sort(entries.begin(), entries.end(), before);
    FileEntry* previous = head;
    for (FileEntry* entry : entries) {
        previous->next = entry;
        previous = entry;
    }
    previous->next = nullptr;
    return previous;
}

// The standard find record of an entry, its sizes clamped to 32 bits as the
// record holds them, beside the whole size and the exact stamp. The name is
// the caller's.
void takeFound(FileEntry& entry, const FILEFINDBUF3L& found)
{
    FILEFINDBUF3& find = entry.find;
    find.oNextEntryOffset = 0;
    find.fdateCreation = found.fdateCreation;
    find.ftimeCreation = found.ftimeCreation;
    find.fdateLastAccess = found.fdateLastAccess;
    find.ftimeLastAccess = found.ftimeLastAccess;
    find.fdateLastWrite = found.fdateLastWrite;
    find.ftimeLastWrite = found.ftimeLastWrite;
    find.cbFile = clampedToRecord(static_cast<ULONGLONG>(found.cbFile));
    find.cbFileAlloc = clampedToRecord(static_cast<ULONGLONG>(found.cbFileAlloc));
    find.attrFile = found.attrFile;
    entry.fileSize = static_cast<ULONGLONG>(found.cbFile);
    entry.lastWriteSeconds = found.lastWriteSeconds;
}

// What the find record's name holds: 255 characters and the terminator.
constexpr size_t MAX_LISTED_NAME = 255;

// One listing under way: where the next entry goes, and its totals.
struct Listing {
    FileList* list;
    FileEntry* last;
    ULONG* count;
    ULONGLONG* bytes;
    bool ok = true;
    bool inOrder = true;  // every directory's files stand after the one before
    const ExcludePatterns* exclude = nullptr;  // null or empty: nothing is left out
    ULONG excluded = 0;
    // Without subdirectories: what the search found that is not compared.
    std::vector<std::string> skippedSubdirectories{};
    std::vector<std::string> skippedHiddenFiles{};
};

// The directories a walk has read, by their identity.
using Entered = std::set<std::pair<ULONGLONG, ULONGLONG>>;

// Stores one found file, named `relative`\name (or name alone), at the end
// of the listing; false when no memory, after the message.
bool appendFound(Listing& listing, const FILEFINDBUF3L& found, const std::string& relative)
{
    *listing.count += 1;
    *listing.bytes += static_cast<ULONGLONG>(found.cbFile);
    const size_t prefix = relative.empty() ? 0 : relative.size() + 1;
    const size_t nameLength = prefix + found.cchName;
    // The entry is made whole here and stored with room for its name only.
    const size_t size = listedEntrySize(nameLength);
    auto* entry = static_cast<FileEntry*>(std::malloc(size));
    if (!entry) {
        showWarning(HWND_DESKTOP, "Tandrel", "Memory allocation failed.");
        listing.ok = false;
        return false;
    }
    FileEntry made;
    made.next = nullptr;
    made.partner = nullptr;
    takeFound(made, found);
    if (prefix) {
        std::memcpy(made.find.achName, relative.data(), relative.size());
        made.find.achName[relative.size()] = '\\';
    }
    std::memcpy(made.find.achName + prefix, found.achName, found.cchName + 1u);
    made.find.cchName = static_cast<UCHAR>(nameLength);
    // Years count from 1900 from here on; the date word keeps the low 7 bits.
    made.lastWriteYear = static_cast<USHORT>(found.fdateLastWrite.year + 80);
    made.find.fdateLastWrite.year = static_cast<USHORT>((found.fdateLastWrite.year + 80) & 0x7f);
    std::memcpy(static_cast<void*>(entry), &made, size);
    listing.last->next = entry;
    listing.last = entry;
    return true;
}

// What one directory of a walk gave besides its files: the paths of its
// subdirectories, what it held that cannot be listed (by the name that tells
// it and why), and whether a name's path would not fit a find record.
struct WalkStep {
    std::vector<std::string> subdirectories;
    std::vector<std::pair<std::string, std::string>> leftOut;
    bool tooLong = false;
};

// Why an entry that the walk's search marked (FILE_LEFT_OUT_MARKS) is left out.
const char* whyLeftOut(ULONG attributes)
{
    if (attributes & FILE_NOPATH)
        return attributes & FILE_DIRECTORY ? "a directory whose name holds a backslash, which no path can"
                                           : "a file whose name holds a backslash, which no path can";
    if (attributes & FILE_PIPE) return "a pipe, not a file";
    if (attributes & FILE_SOCKET) return "a socket, not a file";
    return "a device, not a file";
}

// Where one directory's run of entries stands in the listing.
struct DirectoryRun {
    FileEntry* head;      // this directory's files follow it
    size_t prefix;        // the length of its relative path and a separator
    bool inOrder = true;  // its entries so far came in name order
};

// Whether the search's directory is in `entered` already (it is reached a
// second way, as through a bind mount of one of its ancestors); else it is
// noted there.
bool enteredBefore(HDIR handle, Entered* entered)
{
    ULONGLONG volumeId, fileId;
    return entered && DosQueryFindIdentity(handle, &volumeId, &fileId) == NO_ERROR &&
           !entered->insert({volumeId, fileId}).second;
}

// Without subdirectories, whether the search's entry is one the listing
// does not compare, noted by its name: a subdirectory, or a hidden file
// while hidden names are not listed.
bool skippedFlat(Listing& listing, const FILEFINDBUF3L& found)
{
    if (found.attrFile & FILE_DIRECTORY)
        listing.skippedSubdirectories.emplace_back(found.achName, found.cchName);
    else if ((found.attrFile & FILE_HIDDEN) && !appState.showHiddenFiles)
        listing.skippedHiddenFiles.emplace_back(found.achName, found.cchName);
    else
        return false;
    return true;
}

// One result of the search: a file goes at the end of the listing; with a
// walk's step, a subdirectory goes to the step, and what is left out is said.
void takeFound(Listing& listing, const FILEFINDBUF3L& found, const std::string& relative, WalkStep* step,
               DirectoryRun& run)
{
    if (!step && skippedFlat(listing, found)) return;
    // An excluded name is neither listed, walked nor said to be left out.
    if (listing.exclude && !listing.exclude->patterns.empty() &&
        isExcluded(*listing.exclude, found.achName, (found.attrFile & FILE_DIRECTORY) != 0)) {
        listing.excluded += 1;
    } else if (step && (found.attrFile & FILE_LEFT_OUT_MARKS)) {
        step->leftOut.push_back({found.achName, whyLeftOut(found.attrFile)});
    } else if (run.prefix + found.cchName > MAX_LISTED_NAME) {
        if (step) step->tooLong = true;
    } else if (found.attrFile & FILE_DIRECTORY) {
        if (step) step->subdirectories.push_back(run.prefix ? relative + '\\' + found.achName : found.achName);
    } else {
        FileEntry* previous = listing.last;
        const bool stored = appendFound(listing, found, relative);
        if (stored && run.inOrder && previous != run.head && before(listing.last, previous)) run.inOrder = false;
    }
}

// Lists the files that the search of `pattern` finds at the end of the
// listing, named below `relative`. With a walk's `step` (and attributes),
// the paths of the subdirectories it finds go to the step, with what it
// cannot list; names whose path would not fit a find record are left out
// and the step says so; and a directory that is in `entered` already adds
// nothing. The entries come in the search's byte order, which is name
// order unless capitals stand among small letters: then this directory's
// run of entries is sorted once, so the listing never costs more than
// n log n. The search's first result.
APIRET listFound(Listing& listing, PCSZ pattern, ULONG attributes, const std::string& relative, WalkStep* step,
                 Entered* entered)
{
    // The large-file level gives whole sizes and exact stamps.
    HDIR handle = HDIR_SYSTEM;
    FILEFINDBUF3L found;
    ULONG searchCount = 1;
    APIRET first = DosFindFirst(pattern, &handle, attributes, &found, sizeof found, &searchCount, FIL_STANDARDL);
    if (first == NO_ERROR && enteredBefore(handle, entered)) {
        DosFindClose(handle);
        return first;
    }
    DirectoryRun run{listing.last, relative.empty() ? 0 : relative.size() + 1};
    for (APIRET rc = first; listing.ok && rc == NO_ERROR;) {
        takeFound(listing, found, relative, step, run);
        searchCount = 1;
        rc = DosFindNext(handle, &found, sizeof found, &searchCount);
    }
    if (first == NO_ERROR) DosFindClose(handle);
    if (!run.inOrder) listing.last = sortAfter(run.head);
    // Where a walk meets two directories whose names fold alike, their
    // files interleave in path order: the whole listing is sorted at the end.
    if (run.head != listing.list && run.head->next && before(run.head->next, run.head)) listing.inOrder = false;
    return first;
}

// Moves x and y on to the first bytes that differ once folded; their folded
// difference, or 0 when the two names end together.
int foldedDifference(const unsigned char*& x, const unsigned char*& y)
{
    for (;; ++x, ++y) {
        // Equal bytes fold alike: only where they differ is folding needed.
        if (*x == *y) {
            if (*x == 0) return 0;
            continue;
        }
        int difference = fold(*x) - fold(*y);
        if (difference != 0) return difference;
    }
}

}  // namespace

int compareNames(PCSZ a, PCSZ b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    return foldedDifference(x, y);
}

int comparePaths(PCSZ a, PCSZ b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    int difference = foldedDifference(x, y);
    if (difference == 0) return 0;
    // The paths part in the same directory. A name that goes on into a
    // subdirectory comes after a file of this directory; between two
    // subdirectories, the one whose name ends here (the separator) is a
    // prefix of the other's and comes first, below every byte.
    bool xDeeper = std::strchr(reinterpret_cast<const char*>(x), '\\') != nullptr;
    bool yDeeper = std::strchr(reinterpret_cast<const char*>(y), '\\') != nullptr;
    if (xDeeper != yDeeper) return xDeeper ? 1 : -1;
    if (xDeeper) return (*x == '\\' ? 0 : fold(*x)) - (*y == '\\' ? 0 : fold(*y));
    return difference;
}

void ListingGaps::add(const std::string& what, const std::string& why)
{
    // A directory is named once, however many of its names were too long.
    if (count > 0 && lastAdded == what) return;
    count += 1;
    lastAdded = what;
    if (named.size() < NAMED) {
        named.push_back(what);
        reasons.push_back(why);
    }
}

std::string gapsMessage(const ListingGaps& source, const ListingGaps& target)
{
    ULONG total = source.count + target.count;
    if (total == 0) return {};
    std::string text = "These are left out of the comparison:";
    size_t shown = 0;
    for (const ListingGaps* side : {&source, &target})
        for (size_t i = 0; i < side->named.size(); ++i)
            if (shown < ListingGaps::NAMED) {
                text += "\n" + side->named[i] + " (" + side->reasons[i] + ")";
                shown += 1;
            }
    if (total > shown) text += "\nand " + std::to_string(total - shown) + " more.";
    return text;
}

NotCompared notCompared(const ListingGaps& source, const ListingGaps& target)
{
    auto onEitherSide = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        std::set<std::string> names(a.begin(), a.end());
        names.insert(b.begin(), b.end());
        return static_cast<ULONG>(names.size());
    };
    return {onEitherSide(source.skippedSubdirectories, target.skippedSubdirectories),
            onEitherSide(source.skippedHiddenFiles, target.skippedHiddenFiles)};
}

bool searchPattern(PCSZ directory, PCSZ mask, char (&pattern)[CCHMAXPATH + 1])
{
    bool ownPath = (mask[0] && mask[1] == ':') || mask[0] == '\\' || mask[0] == '/';
    size_t length = std::strlen(directory);
    bool separated = length > 0 && std::strchr("\\/:", directory[length - 1]);
    int written = ownPath ? std::snprintf(pattern, sizeof pattern, "%s", mask)
                          : std::snprintf(pattern, sizeof pattern, "%s%s%s", directory, separated ? "" : "\\", mask);
    return written >= 0 && static_cast<ULONG>(written) <= CCHMAXPATH;
}

ULONG InsertSorted(FileList* list, FileEntry* entry)
{
    FileEntry* prev = list;
    FileEntry* cur = list->next;
    while (cur) {
        if (comparePaths(entry->find.achName, cur->find.achName) < 0) {
            entry->next = cur;
            prev->next = entry;
            return 1;
        }
        prev = cur;
        cur = cur->next;
    }
    entry->next = nullptr;
    prev->next = entry;
    return 1;
}

namespace {

// The platform path of a directory below the compared one.
std::string joined(PCSZ directory, const std::string& relative)
{
    if (relative.empty()) return directory;
    size_t length = std::strlen(directory);
    bool separated = length > 0 && std::strchr("\\/:", directory[length - 1]);
    return directory + std::string(separated ? "" : "\\") + relative;
}

}  // namespace

std::string listedPath(PCSZ directory, PCSZ name) { return joined(directory, name); }

std::string listedLinkText(PCSZ directory, PCSZ name)
{
    char text[CCHMAXPATH * 4];
    return DosQueryLinkText(joined(directory, name).c_str(), text, sizeof text) == NO_ERROR ? std::string(text)
                                                                                             : std::string();
}

namespace {

// The mask's name part: in a walk it chooses among the files of every
// directory of the tree, so a drive or directory it names has no place.
PCSZ namePartOf(PCSZ mask)
{
    PCSZ name = mask;
    for (PCSZ c = mask; *c; ++c)
        if (*c == '\\' || *c == '/' || *c == ':') name = c + 1;
    return name;
}

bool readWhole(APIRET rc) { return rc == NO_ERROR || rc == ERROR_NO_MORE_FILES || rc == ERROR_FILE_NOT_FOUND; }

// Why a directory of the walk could not be read with `rc`, in the system's words.
std::string unreadable(APIRET rc)
{
    char words[200];
    DosQueryErrorText(rc, words, sizeof words);
    return std::string("could not be read: ") + words;
}

// Names in `gaps` what the directory `path` held that the walk left out.
void tellLeftOut(ListingGaps& gaps, const std::string& path, const WalkStep& step)
{
    if (step.tooLong) gaps.add(path, "a name in it would make a path longer than 255 characters");
    for (const auto& [name, why] : step.leftOut) {
        // A name with a backslash is shown apart from the path it cannot join.
        if (name.find('\\') != std::string::npos) gaps.add("\"" + name + "\" in " + path, why);
        else gaps.add(path + (path.back() == '\\' ? "" : "\\") + name, why);
    }
}

// Lists the tree below `directory` depth first: each directory's files, then
// its subdirectories in name order. A directory is read once, however often
// it is met; links to directories are never followed (the search leaves
// them out).
void walkTree(Listing& listing, PCSZ directory, ULONG attributes, ListingGaps* gaps)
{
    PCSZ mask = namePartOf(appState.fileMask);
    Entered entered;
    // Next on top: a directory's subdirectories are pushed last to first.
    std::vector<std::string> pending{std::string()};
    WalkStep step;
    while (listing.ok && !pending.empty()) {
        std::string relative = std::move(pending.back());
        pending.pop_back();
        std::string path = joined(directory, relative);
        char pattern[CCHMAXPATH + 1];
        step = WalkStep{};
        DosResetErrorText();
        APIRET rc = searchPattern(path.c_str(), mask, pattern)
                        ? listFound(listing, pattern, attributes, relative, &step, &entered)
                        : ERROR_FILENAME_EXCED_RANGE;
        if (gaps && !readWhole(rc)) gaps->add(path, unreadable(rc));
        if (gaps) tellLeftOut(*gaps, path, step);
        std::vector<std::string>& found = step.subdirectories;
        std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
            return compareNames(a.c_str(), b.c_str()) < 0;
        });
        for (auto sub = found.rbegin(); sub != found.rend(); ++sub) pending.push_back(std::move(*sub));
    }
}

}  // namespace

ULONG ScanDirectory(FileList* list, PCSZ directory, ULONG* count, ULONGLONG* bytes, ListingGaps* gaps,
                    const ExcludePatterns* exclude)
{
    auto* text = static_cast<char*>(std::malloc(340));
    ULONG ok = 1;
    std::memset(list, 0, sizeof *list);
    *count = 0;
    *bytes = 0;
    DosSetLinkMode(linksAreRows() ? LINKS_AS_ENTRIES : LINKS_FOLLOWED);

    char letter = directory[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    ULONG drive = static_cast<ULONG>(static_cast<unsigned char>(letter)) - 64;
    APIRET rc = DosSetDefaultDisk(drive);
    if (rc == NO_ERROR) rc = DosSetCurrentDir(directory);
    // The directory is named in the pattern, so that nothing another thread
    // does to the current directory can redirect the search. A directory in
    // which no name fits a path cannot be listed: it is reported, as an
    // empty listing would pass for an empty directory.
    char pattern[CCHMAXPATH + 1];
    if ((rc == NO_ERROR || rc == ERROR_NOT_DOS_DISK) && !searchPattern(directory, appState.fileMask, pattern))
        rc = ERROR_FILENAME_EXCED_RANGE;
    if (rc != NO_ERROR && rc != ERROR_NOT_DOS_DISK) {
        ok = 0;
        if (text) {
            std::snprintf(text, 340, "Couldn't get to %s directory.", directory);
            showWarning(HWND_DESKTOP, "Tandrel", text);
        }
    }

    Listing listing{list, list, count, bytes};
    listing.exclude = exclude;
    if (ok) {
        // Hidden names only when asked for; directories only for a walk.
        ULONG attributes = FILE_NORMAL | (appState.showHiddenFiles ? FILE_HIDDEN : 0);
        if (appState.includeSubdirectories) {
            walkTree(listing, directory, attributes | FILE_DIRECTORY | FIND_WALK | FIND_LEFT_OUT, gaps);
        } else {
            // Every subdirectory and hidden name too, whatever the mask, to
            // say how many were not compared.
            listFound(listing, pattern, attributes | FILE_DIRECTORY | FILE_HIDDEN | FIND_WALK, std::string(),
                      nullptr, nullptr);
        }
        if (!listing.ok) ok = 0;
    }
    if (!listing.inOrder) sortAfter(list);
    if (gaps) {
        gaps->excluded += listing.excluded;
        gaps->skippedSubdirectories = std::move(listing.skippedSubdirectories);
        gaps->skippedHiddenFiles = std::move(listing.skippedHiddenFiles);
    }
    std::free(text);

    if (!ok) WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_DIRECTORIES), nullptr);
    return ok;
}
