#include "ProfileFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace prf {

namespace {

const char HEX[] = "0123456789abcdef";

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Names and strings are written as they are, but for '%', the characters
// that shape a line, and control characters, which become %XX.
std::string escape(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '%' || c == '=' || c == '[' || c == ']') {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool unhex(const std::string& text, std::string& out)
{
    if (text.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = hexValue(text[i]), low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::string directoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool makeDirectories(const std::string& dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = directoryOf(dir);
    if (parent != dir && !makeDirectories(parent)) return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string profilePath()
{
    if (const char* ini = std::getenv("USER_INI"); ini && *ini) return ini;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/tandrel/user.ini";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env)
        home = env;
    else if (const passwd* user = getpwuid(getuid()))
        home = user->pw_dir;
    return home + "/.config/tandrel/user.ini";
}

LoadResult parseProfile(const std::string& text, Profile& profile)
{
    profile.clear();
    std::istringstream lines(text);
    std::string line;
    ProfileKeys* application = nullptr;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            std::string name;
            if (line.back() != ']' || !unescape(line.substr(1, line.size() - 2), name))
                return LoadResult::Unreadable;
            application = &profile[name];
            continue;
        }
        size_t equals = line.find('=');
        if (!application || equals == std::string::npos) return LoadResult::Unreadable;
        std::string key;
        if (!unescape(line.substr(0, equals), key)) return LoadResult::Unreadable;
        std::string value = line.substr(equals + 1);
        ProfileValue entry;
        bool ok;
        if (value.compare(0, 2, "s:") == 0) {
            entry.isString = true;
            ok = unescape(value.substr(2), entry.bytes);
        } else if (value.compare(0, 2, "x:") == 0) {
            ok = unhex(value.substr(2), entry.bytes);
        } else {
            ok = false;
        }
        if (!ok) return LoadResult::Unreadable;
        (*application)[key] = std::move(entry);
    }
    return LoadResult::Loaded;
}

std::string formatProfile(const Profile& profile)
{
    std::string text = "# Tandrel user profile. s: strings, x: bytes in hexadecimal.\n";
    for (const auto& [application, keys] : profile) {
        text += "[" + escape(application) + "]\n";
        for (const auto& [key, value] : keys) {
            text += escape(key) + "=";
            if (value.isString) {
                text += "s:" + escape(value.bytes);
            } else {
                text += "x:";
                for (unsigned char c : value.bytes) {
                    text += HEX[c >> 4];
                    text += HEX[c & 15];
                }
            }
            text += '\n';
        }
    }
    return text;
}

LoadResult loadProfile(const std::string& path, Profile& profile)
{
    profile.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return LoadResult::Unreadable;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    LoadResult result = parseProfile(text, profile);
    if (result != LoadResult::Loaded) profile.clear();
    return result;
}

bool saveProfile(const std::string& path, const Profile& profile)
{
    std::string dir = directoryOf(path);
    if (!makeDirectories(dir)) return false;
    std::string temporary = path + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0600) == 0 && writeAll(fd, formatProfile(profile)) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

std::string keepAside(const std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = path + ".unreadable" + (attempt ? "." + std::to_string(attempt) : "");
        struct stat st;
        if (lstat(aside.c_str(), &st) == 0) continue;
        if (rename(path.c_str(), aside.c_str()) == 0) {
            std::fprintf(stderr, "tandrel: the user profile %s could not be read; kept as %s\n",
                         path.c_str(), aside.c_str());
            return aside;
        }
        return {};
    }
    return {};
}

}  // namespace prf
