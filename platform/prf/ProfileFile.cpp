#include "ProfileFile.h"

#include "../dos/OwnedFd.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace prf {

namespace {

using dos::OwnedFd;

const char HEX[] = "0123456789abcdef";

// As many links as the kernel follows in one path.
constexpr int MOST_LINKS = 40;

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

bool unescape(std::string_view text, std::string& out)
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

bool unhex(std::string_view text, std::string& out)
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

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirectories(const std::string& dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = directoryOf(dir);
    if (parent != dir && !makeDirectories(parent)) return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// The path a symbolic link names, relative to the link's own directory.
bool followLink(std::string& path)
{
    char named[PATH_MAX];
    ssize_t length = readlink(path.c_str(), named, sizeof named);
    if (length <= 0 || static_cast<size_t>(length) == sizeof named) return false;
    std::string text(named, static_cast<size_t>(length));
    if (text.front() == '/') {
        path = text;
    } else {
        std::string dir = directoryOf(path);
        path = (dir == "/" ? dir : dir + "/") + text;
    }
    return true;
}

void describe(ProfileFile& file, const struct stat& st)
{
    file.kind = S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::NotAFile;
    file.stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    file.mode = st.st_mode & 07777;
    file.owner = st.st_uid;
    file.group = st.st_gid;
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

// Reads to the end, giving up once the text passes `most` bytes.
bool readAll(int fd, std::string& text, size_t expected, size_t most)
{
    text.reserve(expected);
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > most) return true;
    }
}

// The rename is only lasting once the directory that holds it is flushed.
void syncDirectory(const std::string& dir)
{
    OwnedFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) fsync(fd.get());
}

// A profile that root rewrites stays its user's; where the owner may not be
// given away the new file is the writer's, as any new file would be.
void keepOwner(int fd, const ProfileFile& file)
{
    if (file.owner != geteuid() || file.group != getegid()) (void)!fchown(fd, file.owner, file.group);
}

// The next line of `rest` without its line end; `rest` moves past it.
std::string_view takeLine(std::string_view& rest)
{
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// "[name]": the application the keys below it belong to.
bool readApplication(std::string_view line, Profile& profile, ProfileKeys*& application)
{
    std::string name;
    if (line.back() != ']' || !unescape(line.substr(1, line.size() - 2), name)) return false;
    application = &profile[name];
    return true;
}

// A key's value: "s:" and a string, or "x:" and bytes in hexadecimal.
bool readValue(std::string_view value, ProfileValue& entry)
{
    if (value.substr(0, 2) == "s:") {
        entry.isString = true;
        return unescape(value.substr(2), entry.bytes);
    }
    return value.substr(0, 2) == "x:" && unhex(value.substr(2), entry.bytes);
}

// "name=value", under an application.
bool readKey(std::string_view line, ProfileKeys* application)
{
    size_t equals = line.find('=');
    std::string name;
    if (!application || equals == std::string_view::npos || !unescape(line.substr(0, equals), name)) return false;
    ProfileValue entry;
    if (!readValue(line.substr(equals + 1), entry)) return false;
    (*application)[name] = std::move(entry);
    return true;
}

}  // namespace

bool FileStamp::operator==(const FileStamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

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

ProfileFile locateProfile(const std::string& path)
{
    ProfileFile file;
    file.target = path;
    for (int links = 0; links <= MOST_LINKS; ++links) {
        struct stat st;
        if (lstat(file.target.c_str(), &st) != 0) {
            // A profile of its own is made with its directories; a link's
            // file only where the link's owner made its directory.
            bool creatable = errno == ENOENT && (links == 0 || isDirectory(directoryOf(file.target)));
            file.kind = creatable ? FileKind::Absent : FileKind::Unreachable;
            return file;
        }
        if (!S_ISLNK(st.st_mode)) {
            describe(file, st);
            return file;
        }
        if (!followLink(file.target)) break;
    }
    file.kind = FileKind::Unreachable;
    return file;
}

LoadResult parseProfile(const std::string& text, Profile& profile)
{
    profile.clear();
    ProfileKeys* application = nullptr;
    for (std::string_view rest = text; !rest.empty();) {
        std::string_view line = takeLine(rest);
        if (line.empty() || line[0] == '#') continue;
        bool read = line.front() == '[' ? readApplication(line, profile, application) : readKey(line, application);
        if (!read) return LoadResult::Unreadable;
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

namespace {

// Reads the profile from `fd`, open on the located file.
LoadResult readOpened(int fd, ProfileFile& file, Profile& profile)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return LoadResult::Unreadable;
    describe(file, st);
    if (file.kind != FileKind::Regular) return LoadResult::Refused;
    if (st.st_size > LARGEST_PROFILE) return LoadResult::TooLarge;
    std::string text;
    if (!readAll(fd, text, static_cast<size_t>(st.st_size), LARGEST_PROFILE)) return LoadResult::Unreadable;
    if (text.size() > static_cast<size_t>(LARGEST_PROFILE)) return LoadResult::TooLarge;
    return parseProfile(text, profile);
}

// Gives the new file `fd` the located file's owner and mode, writes
// `profile` into it and to the disk, and renames it (`temporary`) over the
// located file, which `file` then describes. Closes `fd`.
bool writeReplacing(OwnedFd fd, const std::string& temporary, ProfileFile& file, const Profile& profile)
{
    // The owner first: a change of owner clears set-id bits the mode may carry.
    if (file.kind == FileKind::Regular) keepOwner(fd.get(), file);
    mode_t mode = file.kind == FileKind::Regular ? file.mode : 0600;
    bool ok = fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), formatProfile(profile)) && fsync(fd.get()) == 0 &&
              rename(temporary.c_str(), file.target.c_str()) == 0;
    struct stat st;
    if (ok && fstat(fd.get(), &st) == 0) describe(file, st);
    return ok;
}

}  // namespace

LoadResult loadProfile(ProfileFile& file, Profile& profile)
{
    profile.clear();
    if (file.kind == FileKind::Absent) return LoadResult::Missing;
    if (file.kind != FileKind::Regular) return LoadResult::Refused;
    // Without O_NONBLOCK a pipe put in the file's place would hold the open
    // until a writer came; with it, what was opened is looked at first.
    OwnedFd fd(open(file.target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno != ENOENT) return LoadResult::Unreadable;
        file.kind = FileKind::Absent;
        return LoadResult::Missing;
    }
    LoadResult result = readOpened(fd.get(), file, profile);
    if (result != LoadResult::Loaded) profile.clear();
    return result;
}

bool saveProfile(ProfileFile& file, const Profile& profile)
{
    if (file.kind != FileKind::Regular && file.kind != FileKind::Absent) return false;
    std::string dir = directoryOf(file.target);
    if (!makeDirectories(dir)) return false;
    std::string temporary = file.target + ".XXXXXX";
    OwnedFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) return false;
    if (!writeReplacing(std::move(fd), temporary, file, profile)) {
        unlink(temporary.c_str());
        return false;
    }
    syncDirectory(dir);
    return true;
}

std::string keepAside(const std::string& target, const char* why)
{
    // Only a regular file is ever moved.
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = target + ".unreadable" + (attempt ? "." + std::to_string(attempt) : "");
        if (lstat(aside.c_str(), &st) == 0) continue;
        if (rename(target.c_str(), aside.c_str()) == 0) {
            std::fprintf(stderr, "tandrel: the user profile %s %s; kept as %s\n", target.c_str(), why, aside.c_str());
            return aside;
        }
        return {};
    }
    return {};
}

}  // namespace prf
