// The profile calls over the profile file. Every call reads the file afresh,
// so two running copies of the program see each other's writes; every write
// replaces the whole file at once.
#include "../Profile.h"
#include "ProfileFile.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace prf;

namespace {

std::mutex profileMutex;

bool isUserProfile(HINI hini) { return hini == HINI_USERPROFILE; }

const ProfileValue* findValue(const Profile& profile, PCSZ app, PCSZ key)
{
    auto application = profile.find(app);
    if (application == profile.end()) return nullptr;
    auto value = application->second.find(key);
    return value == application->second.end() ? nullptr : &value->second;
}

// Reads the profile, changes it and writes it back. An unreadable file is
// renamed out of the way first, so that it is never overwritten.
template <typename Change>
BOOL updateProfile(Change change)
{
    std::lock_guard<std::mutex> lock(profileMutex);
    std::string path = profilePath();
    Profile profile;
    LoadResult loaded = loadProfile(path, profile);
    if (loaded == LoadResult::Unreadable && keepAside(path).empty()) return FALSE;
    if (!change(profile)) return TRUE;  // nothing to change
    return saveProfile(path, profile) ? TRUE : FALSE;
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
        Profile profile;
        if (loadProfile(profilePath(), profile) == LoadResult::Loaded) {
            if (const ProfileValue* value = findValue(profile, pszApp, pszKey)) {
                size_t length = value->bytes.find('\0');
                if (length == std::string::npos) length = value->bytes.size();
                return copyOut(value->bytes.data(), length);
            }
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
    Profile profile;
    if (loadProfile(profilePath(), profile) != LoadResult::Loaded) return FALSE;
    const ProfileValue* value = findValue(profile, pszApp, pszKey);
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
