// Drive table, current drive and directories, and path resolution, shared
// by the control program's file calls.
#pragma once

#include "../PlatformTypes.h"

#include <string>
#include <vector>

namespace dos {

struct ResolvedPath {
    int drive = 0;                    // 1 is A
    std::vector<std::string> parts;   // directory names below the drive's root
    std::string host;                 // the host path
};

// Resolves a platform path ("C:\a", "C:a", "\a", "a/b", "..") against the
// drive table and the current directories. Fails with the platform's codes:
// ERROR_FILENAME_EXCED_RANGE for more than 260 characters (also once the
// current directory is put in front), ERROR_INVALID_DRIVE for an unmapped
// letter, ERROR_PATH_NOT_FOUND for an empty path.
APIRET resolvePath(PCSZ path, ResolvedPath& out);

// The platform form of a resolved path: "C:\a\b", or "C:\" at a root.
std::string platformForm(const ResolvedPath& path);

// Maps the drives a TANDREL_DRIVES value lists ("D=/srv/data;E=/media/usb").
// Each malformed entry is ignored with one line on stderr; the rest apply.
void applyDriveSetting(const std::string& setting);

// The host root a drive is mapped onto, or an empty string.
std::string driveRoot(int drive);

}  // namespace dos
