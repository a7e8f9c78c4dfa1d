// The user profile's file: finding the file a profile path names (through
// symbolic links), reading it without ever blocking, writing it in one atomic
// step beside that file, and keeping an unreadable file aside.
//
// Only regular files are read or written. A device, a pipe, a directory or a
// path that cannot lead to a file is left alone: it reads as an empty profile
// and every write to it fails.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <map>
#include <string>

namespace prf {

struct ProfileValue {
    bool isString = false;
    std::string bytes;  // a string without its terminator
};

using ProfileKeys = std::map<std::string, ProfileValue>;
using Profile = std::map<std::string, ProfileKeys>;

// A profile holds four short keys; a file larger than this was not written by
// the program and is kept aside rather than read into memory at every start.
constexpr off_t LARGEST_PROFILE = 16 << 20;

// Where the profile lives: $USER_INI, else $XDG_CONFIG_HOME/tandrel/user.ini,
// else ~/.config/tandrel/user.ini.
std::string profilePath();

enum class FileKind {
    Regular,
    Absent,      // may be created: no such file, and a link's directory exists
    NotAFile,    // a device, pipe, socket or directory
    Unreachable  // a link into a missing directory, a loop of links, a path through a file
};

// Tells one state of a file from another: a rewrite through a rename is a new
// inode, a rewrite in place a new size or change time.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const FileStamp& other) const;
};

struct ProfileFile {
    std::string target;  // the file itself, every link followed
    FileKind kind = FileKind::Absent;
    FileStamp stamp;     // of a regular file
    mode_t mode = 0600;  // permission bits of a regular file, kept when it is rewritten
    uid_t owner = 0;
    gid_t group = 0;
};

// Follows the links of `path` (not its directories) to the file they name.
ProfileFile locateProfile(const std::string& path);

// Refused: not a regular file, or not one that can be reached or created.
enum class LoadResult { Missing, Loaded, Unreadable, TooLarge, Refused };

LoadResult parseProfile(const std::string& text, Profile& profile);
std::string formatProfile(const Profile& profile);

// Reads the located file, refusing anything that is not a regular file or is
// larger than LARGEST_PROFILE; updates `file` to what was read.
LoadResult loadProfile(ProfileFile& file, Profile& profile);
// Replaces the located file with `profile`: a temporary file beside it,
// written and flushed, renamed over it, and the directory flushed. The file
// keeps its permission bits and, where allowed, its owner; a new file is 0600.
// Creates a missing profile's directories. `file` then describes the new file.
bool saveProfile(ProfileFile& file, const Profile& profile);
// Renames a file that was not loaded out of the way, saying so on stderr
// with `why`; the new name, or empty.
std::string keepAside(const std::string& target, const char* why);

}  // namespace prf
