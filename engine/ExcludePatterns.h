// The names a listing leaves out on purpose: shell patterns (*, ?, [...])
// matched against each name of the tree, at any depth; a pattern ending in
// "/" matches directories only. An excluded directory is not walked.
#pragma once

#include <string>
#include <vector>

struct ExcludePattern {
    std::string name;  // without the final "/"
    bool directoriesOnly = false;
};

// The patterns of one compare run. Built on the window thread before the
// run's thread starts; both listings read it, neither writes it.
struct ExcludePatterns {
    std::vector<ExcludePattern> patterns;
};

// The directories of the version-control systems, which the Select
// Directories dialog's check box leaves out of a tree.
extern const char* const VERSION_CONTROL_PATTERNS;

// Why `pattern` cannot be used (a "/" or "\" inside it names a path, which
// no name holds), or an empty text when it can.
std::string excludePatternFault(const std::string& pattern);

// Adds one pattern as typed, "build/" for directories only; false, adding
// nothing, when excludePatternFault refuses it.
bool addExcludePattern(ExcludePatterns& exclude, const std::string& pattern);

// Adds the patterns of a text, separated by spaces. The first that cannot
// be used is named in `refused` (when given) with why, and left out; false
// when there was one.
bool addExcludeText(ExcludePatterns& exclude, const char* text, std::string* refused = nullptr);

// Whether the shell pattern matches the whole name: '*' any run of
// characters, '?' one, "[a-c]" one of a set ("[!x]" or "[^x]" one outside
// it; a '[' that is never closed stands for itself). Letters match without
// regard to case, as the file mask and the pairing of names do, so that a
// pair is excluded on both sides or on neither.
bool patternMatches(const std::string& pattern, const char* name);

// Whether the entry `name` (one name, without its directory) is excluded.
bool isExcluded(const ExcludePatterns& exclude, const char* name, bool directory);
