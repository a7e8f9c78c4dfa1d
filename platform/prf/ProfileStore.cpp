// The profile calls over the profile file. The file is read once and kept in
// memory: queries are answered from memory, and each write changes memory
// and replaces the whole file at once. Each call still compares the file's
// stamp with the one it read, so the writes of a second running copy of the
// program are read in before they could be overwritten.
#include "../Profile.h"
#include "ProfileFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

using namespace prf;

namespace {

// The profile as last read or written. Every profile call, on any thread,
// uses it under profileMutex.
struct LoadedProfile {
    bool valid = false;
    std::string path;  // the profile path it was located from
    ProfileFile file;
    LoadResult state = LoadResult::Missing;
    Profile profile;   // empty unless the file was loaded
};

std::mutex profileMutex;
LoadedProfile loaded;
std::set<std::string> refusedPaths;  // said on stderr once per process

bool isUserProfile(HINI hini) { return hini == HINI_USERPROFILE; }

const ProfileValue* findValue(const Profile& profile, PCSZ app, PCSZ key)
{
    auto application = profile.find(app);
    if (application == profile.end()) return nullptr;
    auto value = application->second.find(key);
    return value == application->second.end() ? nullptr : &value->second;
}

void sayRefused(const std::string& path, const ProfileFile& file)
{
    if (!refusedPaths.insert(path).second) return;
    std::string named = file.target == path ? "" : " (the link names " + file.target + ")";
    std::fprintf(stderr,
                 "tandrel: the user profile %s%s is not a regular file that can be read or created; "
                 "settings are neither read from it nor written to it\n",
                 path.c_str(), named.c_str());
}

bool sameFile(const ProfileFile& a, const ProfileFile& b)
{
    return a.target == b.target && a.kind == b.kind && (a.kind != FileKind::Regular || a.stamp == b.stamp);
}

// The profile as its file now stands, read again only when the path or the
// file changed. The caller holds profileMutex.
LoadedProfile& currentProfile()
{
    std::string path = profilePath();
    ProfileFile now = locateProfile(path);
    if (loaded.valid && loaded.path == path && sameFile(loaded.file, now)) return loaded;
    loaded.valid = true;
    loaded.path = path;
    loaded.file = now;
    loaded.state = loadProfile(loaded.file, loaded.profile);
    if (loaded.state == LoadResult::Refused) sayRefused(path, loaded.file);
    return loaded;
}

// Changes the profile and writes it back. A file that was not loaded is
// renamed out of the way first, so that it is never overwritten; one that is
// not a regular file is never written.
template <typename Change>
BOOL updateProfile(Change change)
{
    std::lock_guard<std::mutex> lock(profileMutex);
    LoadedProfile& current = currentProfile();
    if (current.state == LoadResult::Refused) return FALSE;
    if (current.state == LoadResult::Unreadable || current.state == LoadResult::TooLarge) {
        std::string why = current.state == LoadResult::TooLarge
                              ? "is larger than " + std::to_string(LARGEST_PROFILE >> 20) + " MiB"
                              : "could not be read";
        if (keepAside(current.file.target, why.c_str()).empty()) return FALSE;
        current.file.kind = FileKind::Absent;
        current.state = LoadResult::Missing;
    }
    if (!change(current.profile)) return TRUE;  // nothing to change
    if (!saveProfile(current.file, current.profile)) {
        current.valid = false;  // the file is as it was: read it again
        return FALSE;
    }
    current.state = LoadResult::Loaded;
    return TRUE;
}

bool removeEntry(Profile& profile, PCSZ app, PCSZ key)
{
    auto application = profile.find(app);
    if (application == profile.end()) return false;
    if (!key) {
        profile.erase(application);
        return true;
    }
    if (!application->second.erase(key)) return false;
    if (application->second.empty()) profile.erase(application);
    return true;
}

BOOL writeValue(PCSZ app, PCSZ key, const ProfileValue* value)
{
    return updateProfile([&](Profile& profile) {
        if (!key || !value) return removeEntry(profile, app, key);
        ProfileValue& slot = profile[app][key];
        if (slot.isString == value->isString && slot.bytes == value->bytes) return false;
        slot = *value;
        return true;
    });
}

}  // namespace

ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax)
{
    auto* buffer = static_cast<char*>(pBuffer);
    auto copyOut = [&](const char* text, size_t length) -> ULONG {
        if (!buffer || cchBufferMax == 0) return 0;
        length = std::min<size_t>(length, cchBufferMax - 1);
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        return static_cast<ULONG>(length + 1);
    };
    if (isUserProfile(hini) && pszApp && pszKey) {
        std::lock_guard<std::mutex> lock(profileMutex);
        if (const ProfileValue* value = findValue(currentProfile().profile, pszApp, pszKey)) {
            size_t length = value->bytes.find('\0');
            if (length == std::string::npos) length = value->bytes.size();
            return copyOut(value->bytes.data(), length);
        }
    }
    const char* fallback = pszDefault ? pszDefault : "";
    copyOut(fallback, std::strlen(fallback));
    return 0;
}

BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData)
{
    if (!isUserProfile(hini) || !pszApp) return FALSE;
    ProfileValue value;
    value.isString = true;
    if (pszData) value.bytes = pszData;
    return writeValue(pszApp, pszKey, pszData ? &value : nullptr);
}

BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferLength)
{
    if (!isUserProfile(hini) || !pszApp || !pszKey || !pulBufferLength) return FALSE;
    std::lock_guard<std::mutex> lock(profileMutex);
    const ProfileValue* value = findValue(currentProfile().profile, pszApp, pszKey);
    if (!value) return FALSE;
    // A string is kept with its terminator, as it was handed over.
    std::string bytes = value->bytes;
    if (value->isString) bytes += '\0';
    if (bytes.size() > *pulBufferLength || (!pBuffer && !bytes.empty())) return FALSE;
    if (!bytes.empty()) std::memcpy(pBuffer, bytes.data(), bytes.size());
    *pulBufferLength = static_cast<ULONG>(bytes.size());
    return TRUE;
}

BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cchDataLength)
{
    if (!isUserProfile(hini) || !pszApp) return FALSE;
    ProfileValue value;
    if (pData) value.bytes.assign(static_cast<const char*>(pData), cchDataLength);
    return writeValue(pszApp, pszKey, pData ? &value : nullptr);
}
