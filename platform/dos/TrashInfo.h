// The text of a trash entry's info file: where the file was and when it
// went. Readers on the desktop decode the path byte for byte, so the name
// is kept as the bytes the file system holds, escaped as in a URL.
#pragma once

#include <ctime>
#include <string>

namespace dos {

// `path` with every byte outside the URL's unreserved characters and '/'
// written as %XX (upper-case hex): blanks, '%', newlines, bytes of any
// encoding. Decoding %XX gives back the exact bytes.
std::string percentEncodePath(const std::string& path);

// The whole info file: the group line, Path= the encoded `originalPath`
// (absolute for the home trash, relative to the mount's top directory for a
// trash there) and DeletionDate= `when` in local time, YYYY-MM-DDThh:mm:ss.
std::string trashInfoText(const std::string& originalPath, time_t when);

}  // namespace dos
