// DosCopy: the source goes into a temporary copy beside the target
// (TemporaryCopy.h: data, times, permissions, owner, extended attributes;
// written through to the disk before it replaces a file, else with the
// run's write-through), which is renamed over the target only when all of
// it is written. With DCPY_KEEPREPLACED the target is first kept in
// the desktop's Trash, and is not replaced where it cannot be kept. Any
// failure removes the temporary file and leaves the target as it was. Only
// a regular file, or a symbolic link, is ever replaced: the link itself,
// never the file it names (and the link is what the Trash keeps). Both paths
// are reached once (ReachedPath.h); every step acts in the two directories
// reached, and the source is opened only when it is a regular file
// (RegularOpen.h). Where links are entries of their own (DosSetLinkMode), a
// link is copied as a new link holding the same path.
#include "../DosFiles.h"
#include "ErrorMapping.h"
#include "FileStatus.h"
#include "LinkMode.h"
#include "ReachedPath.h"
#include "RegularOpen.h"
#include "TemporaryCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using namespace dos;

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the copy may go on to `name` in `directory`: NO_ERROR, or the
// refusal. `itself` is set when the target is the source (a copy changes
// nothing).
APIRET checkTarget(int directory, const std::string& name, const struct stat& source, ULONG option, bool& itself)
{
    itself = false;
    struct stat entry;
    if (fstatat(directory, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? NO_ERROR : errorFromErrno(errno);
    // A pipe, socket, device or directory in the target's place stays.
    if (S_ISDIR(entry.st_mode)) return errorFromErrno(EISDIR);
    if (!S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode)) return errorFromErrno(EEXIST);
    // A link is replaced by the copy, but the file it names decides as a
    // file would (a dangling one names nothing); where links are entries of
    // their own, the link itself decides.
    struct stat named = entry;
    if (S_ISLNK(entry.st_mode) && !linksAsEntries() && fstatat(directory, name.c_str(), &named, 0) != 0)
        return option & DCPY_EXISTING ? NO_ERROR : ERROR_ACCESS_DENIED;
    if (sameFile(named, source)) {
        itself = true;
        return NO_ERROR;
    }
    if (S_ISDIR(named.st_mode)) return errorFromErrno(EISDIR);
    if (!(option & DCPY_EXISTING)) return errorFromErrno(EEXIST);
    if (isReadOnly(named)) return errorFromErrno(EACCES);
    return NO_ERROR;
}

TemporaryCopy::Placing placingFor(ULONG option)
{
    return option & DCPY_KEEPREPLACED ? TemporaryCopy::Placing::KeepReplaced : TemporaryCopy::Placing::Replace;
}

// A link copied as a link: a new one holding the same path, put in as a
// copied file is.
APIRET copyLink(const ReachedPath& from, const ReachedPath& to, const struct stat& link, ULONG option)
{
    bool itself = false;
    APIRET rc = checkTarget(to.directory.get(), to.name, link, option, itself);
    if (rc != NO_ERROR || itself) return rc;
    TemporaryCopy temporary(to.directory.get());
    rc = temporary.createLink(from.directory.get(), from.name, link);
    if (rc == NO_ERROR) rc = temporary.place(to.name, placingFor(option));
    return rc;
}

}  // namespace

APIRET DosCopy(PCSZ pszOld, PCSZ pszNew, ULONG option)
{
    ReachedPath from, to;
    APIRET rc = reachPath(pszOld, from);
    if (rc != NO_ERROR) return rc;
    rc = reachPath(pszNew, to);
    if (rc != NO_ERROR) return rc;

    struct stat entry;
    if (linksAsEntries() && fstatat(from.directory.get(), from.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(entry.st_mode))
        return copyLink(from, to, entry, option);

    OwnedFd in;
    struct stat source;
    rc = openRegular(from.directory.get(), from.name, O_RDONLY, AtLink::Follow, in, source);
    if (rc != NO_ERROR) return rc;

    bool itself = false;
    rc = checkTarget(to.directory.get(), to.name, source, option, itself);
    if (rc != NO_ERROR || itself) return rc;

    TemporaryCopy temporary(to.directory.get());
    rc = temporary.create();
    if (rc == NO_ERROR) rc = temporary.fill(in.get(), source);
    if (rc == NO_ERROR) rc = temporary.place(to.name, placingFor(option));
    return rc;
}
