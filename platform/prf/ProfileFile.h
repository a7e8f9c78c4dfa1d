// The user profile's file: reading, writing in one atomic step, and keeping
// an unreadable file aside.
#pragma once

#include <map>
#include <string>

namespace prf {

struct ProfileValue {
    bool isString = false;
    std::string bytes;  // a string without its terminator
};

using ProfileKeys = std::map<std::string, ProfileValue>;
using Profile = std::map<std::string, ProfileKeys>;

enum class LoadResult { Missing, Loaded, Unreadable };

// Where the profile lives: $USER_INI, else $XDG_CONFIG_HOME/tandrel/user.ini,
// else ~/.config/tandrel/user.ini.
std::string profilePath();

LoadResult parseProfile(const std::string& text, Profile& profile);
std::string formatProfile(const Profile& profile);

LoadResult loadProfile(const std::string& path, Profile& profile);
// Replaces the file with `profile` through a temporary file and a rename.
bool saveProfile(const std::string& path, const Profile& profile);
// Renames an unreadable file out of the way; the new name, or empty.
std::string keepAside(const std::string& path);

}  // namespace prf
