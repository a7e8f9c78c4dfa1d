// Listing one directory through the file mask into a sorted FileList; with
// subdirectories on, the whole tree below it.
#pragma once

#include "ExcludePatterns.h"
#include "state/FileEntry.h"

#include <string>
#include <vector>

// Compares two names byte by byte with 'A'-'Z' folded to 'a'-'z' only;
// the difference of the first differing bytes (unsigned), 0 when equal.
int compareNames(PCSZ a, PCSZ b);

// Compares two relative paths ("sub\dir\file.c") as the listing orders them:
// level by level, the files of a directory before everything in its
// subdirectories, names at each level as compareNames orders them (so a
// directory's subtree stands together: "a\x" before "a b" and "a.b\y").
// Negative, zero or positive; zero exactly where compareNames gives zero,
// and the same sign as compareNames for names without a separator.
int comparePaths(PCSZ a, PCSZ b);

// What a walk of a tree had to leave out, each with why: directories that
// could not be read, directories holding names whose path below the
// compared directory passes the 255 characters a find record holds, pipes,
// sockets and devices, and names that hold a backslash (which no path can).
// Each is counted once; the first few are kept by the text that names them
// (a platform path; a name with a backslash beside the directory's path),
// for the one message of a run. Filled by ScanDirectory on the thread that
// lists; read by the compare run once both listings have ended. Owned by the
// caller.
struct ListingGaps {
    static constexpr size_t NAMED = 5;
    ULONG count = 0;
    // The names the exclude patterns left out, counted alone: never named,
    // nor in `count`. A directory counts once, for nothing below it is read.
    ULONG excluded = 0;
    // Without subdirectories, the names the listing did not compare: the
    // subdirectories (hidden ones too), and the hidden files when hidden
    // names are not listed, whether an exclude pattern matches them or not.
    std::vector<std::string> skippedSubdirectories;
    std::vector<std::string> skippedHiddenFiles;
    std::vector<std::string> named;    // at most NAMED
    std::vector<std::string> reasons;  // why each of `named` was left out
    std::string lastAdded;

    void add(const std::string& what, const std::string& why);
};

// The text of the one message that names what both sides left out, each
// with why, or an empty text when nothing was.
std::string gapsMessage(const ListingGaps& source, const ListingGaps& target);

// What a listing without subdirectories did not compare on either side, a
// name that both sides hold counted once.
struct NotCompared {
    ULONG subdirectories = 0;
    ULONG hiddenFiles = 0;
};
NotCompared notCompared(const ListingGaps& source, const ListingGaps& target);

// Lists `directory` (drive letter, colon, path) into `list`; 1 when the
// directory was reached and every entry stored, else 0. The byte total is
// kept in 64 bits, so that directories past 2 GB show their true size.
// With appState.includeSubdirectories the files of every subdirectory are
// listed as well, named by their path below `directory`; what cannot be
// listed goes to `gaps` (when given) and the rest is listed. Without, the
// subdirectories and unlisted hidden names go to `gaps` by name. Pipes, sockets
// and devices are never listed, nor the user's Trash directories. With
// appState.showHiddenFiles names beginning with "." are listed (and walked).
// A name that `exclude` matches is neither listed nor walked, only counted
// in `gaps`; the compared directory itself is never matched.
ULONG ScanDirectory(FileList* list, PCSZ directory, ULONG* count, ULONGLONG* bytes, ListingGaps* gaps = nullptr,
                    const ExcludePatterns* exclude = nullptr);

// The mask within the directory (C:\DIR and *.C give C:\DIR\*.C), so that a
// search never depends on the current directory; a mask that names its own
// drive or root stands as it is. False when the whole would pass 260
// characters.
bool searchPattern(PCSZ directory, PCSZ mask, char (&pattern)[CCHMAXPATH + 1]);

// Links one entry into the list at its place (comparePaths), after any
// equal names; 1.
ULONG InsertSorted(FileList* list, FileEntry* entry);

// The platform path of `name` (sub\dir\file in a tree) listed in `directory`.
std::string listedPath(PCSZ directory, PCSZ name);

// The path that the link `name` (sub\dir\link in a tree) listed in
// `directory` holds, as the platform reads it; empty when it cannot be read.
std::string listedLinkText(PCSZ directory, PCSZ name);
