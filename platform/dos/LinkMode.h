// How the calling thread's file calls meet a symbolic link that stands in a
// file's own place (DosSetLinkMode, DosFiles.h): as the file it names, the
// platform's rule, or as an entry of its own. Each thread's own setting,
// written and read on that thread only.
#pragma once

namespace dos {

bool linksAsEntries();

}  // namespace dos
