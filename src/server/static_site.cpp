/*
 * Answers requests for files under one root folder. StaticSite::answer turns the path into names,
 * resolves them to a real path inside the root, opens the file, perhaps swaps in its gzip twin,
 * and only then builds the tag and headers, as these depend on which of the two is sent. Each file
 * is described by the fstat of its open descriptor, and ownership of the chosen descriptor moves
 * to the caller in SiteAnswer. The one state that changes between calls is the CRC cache in holds,
 * guarded by crc_lock_.
 */
#include "server/static_site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

#include "server/request_target.h"

#include <zlib.h>

namespace souradnice::server {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its number, which
    // would be closed a second time later.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

struct Kind {
    std::string_view extension;
    std::string_view type;
};

// Compared as suffixes, case included, so ".js" does not catch "a.json". The twin's own ".gz" is
// not looked up here: answer passes the requested name.
constexpr Kind kinds[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".webmanifest", "application/manifest+json"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".txt", "text/plain; charset=utf-8"},
    {".png", "image/png"},
    {".ico", "image/vnd.microsoft.icon"},
    {".pdf", "application/pdf"},
    {".gz", "application/gzip"},
};

// The real path of a path, when it exists and lies in root (or is root).
std::optional<std::string> real_path_inside(const std::string& root, const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    const std::string_view resolved = real.get();
    // The '/' after the root tells the folder from a neighbour: with root "/srv/site",
    // "/srv/site2/a" starts with the root but has '2' at that index. "/" is let through first,
    // since no second '/' follows it.
    if (root != "/" && resolved != root && !(resolved.starts_with(root) && resolved[root.size()] == '/')) {
        return std::nullopt;
    }
    return std::string(resolved);
}

std::string percent_encode_path(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded.push_back(c);
        } else {
            // Works byte by byte, so a space (0x20) becomes "%20" and a two-byte UTF-8 letter two
            // escapes. '/' stays as it is, to keep separating the names.
            encoded += {'%', hex[byte >> 4], hex[byte & 15]};
        }
    }
    return encoded;
}

std::optional<OpenFile> open_regular(const std::string& path) {
    // O_NONBLOCK: opening a FIFO someone left in the folder must not hang a thread.
    OpenFile file{FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)), {}};
    // fstat asks about the descriptor, not the path, so the status belongs to the file that will
    // be read even if the path is replaced meanwhile. On failure the handle closes itself.
    if (file.handle.get() < 0 || ::fstat(file.handle.get(), &file.status) != 0 ||
        !S_ISREG(file.status.st_mode)) {
        return std::nullopt;
    }
    return file;
}

std::string entity_tag(const struct stat& status, bool gzip) {
    char tag[96];
    // Inode, size and modification time in nanoseconds, so a replaced or rewritten file normally
    // gets a new tag. The suffix keeps the gzip and plain forms apart in caches. The longest
    // result, 57 characters, fits the buffer.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx-%llx%s\"",
                  static_cast<unsigned long long>(status.st_ino),
                  static_cast<unsigned long long>(status.st_size),
                  static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(status.st_mtim.tv_nsec),
                  gzip ? "-gzip" : "");
    return tag;
}

// If-None-Match names this tag (weakly compared) or is "*".
bool tag_matches(std::string_view if_none_match, std::string_view tag) {
    while (!if_none_match.empty()) {
        const std::size_t comma = if_none_match.find(',');
        std::string_view item = if_none_match.substr(0, comma);
        if_none_match = comma == std::string_view::npos ? std::string_view{} : if_none_match.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == "*" || item == tag) return true;
    }
    return false;
}

// pread leaves the descriptor's own position alone, so the same handle can still be sent from its
// start afterwards. A read error gives nullopt, not the CRC of a part.
std::optional<std::uint32_t> crc_of(int fd) {
    uLong crc = ::crc32(0, nullptr, 0);
    unsigned char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0) return std::nullopt;
        if (got == 0) return static_cast<std::uint32_t>(crc);
        crc = ::crc32(crc, buffer, static_cast<uInt>(got));
        at += got;
    }
}

std::uint32_t little_endian(const unsigned char* bytes) {
    // The top byte is widened to unsigned first: from 0x80 up, shifted by 24, it would not fit a
    // signed int.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

StaticSite::StaticSite(const std::filesystem::path& root) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(root.c_str(), nullptr), &std::free);
    struct stat status {};
    if (!real || ::stat(real.get(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        throw std::runtime_error(root.string() + ": no such folder");
    }
    // Stored resolved, because real_path_inside compares it with resolved paths; a root reached
    // through a symbolic link would otherwise match none of its files.
    root_ = real.get();
}

SiteAnswer StaticSite::answer(std::string_view decoded_path, std::string_view accept_encoding,
                              std::string_view if_none_match) const {
    SiteAnswer answer;
    const auto names = site_names(decoded_path);
    if (!names) {
        answer.status = 400;
        return answer;
    }
    std::string relative;
    for (const std::string& name : *names) relative += "/" + name;
    // Names are joined to the root with one '/' each, also when the root is "/".
    std::string requested = (root_ == "/" ? "" : root_) + relative;
    const std::string& root = root_;
    auto real = real_path_inside(root, requested.empty() ? root : requested);
    // From here on, returning the untouched answer means 404, its default status.
    if (!real) return answer;
    struct stat status {};
    if (::stat(real->c_str(), &status) != 0) return answer;
    std::string name = names->empty() ? std::string() : names->back();
    if (S_ISDIR(status.st_mode)) {
        // The folder's own path ends in '/', so that its page's relative
        // links point into it.
        if (!relative.empty() && !decoded_path.ends_with('/')) {
            answer.status = 301;
            // relative is built from non-empty names, so it begins with exactly one '/': "//a"
            // redirects to "/a/", not to a host called "a".
            answer.headers.emplace_back("Location", percent_encode_path(relative + "/"));
            return answer;
        }
        requested += "/index.html";  // no listings: a folder is its index.html or nothing
        name = "index.html";
        // Resolved again, since index.html may itself be a symbolic link that leads out of the
        // root.
        real = real_path_inside(root, requested);
        if (!real) return answer;
    }
    auto file = open_regular(*real);
    if (!file) return answer;

    bool has_twin = false;
    // The twin is sought beside the requested name, not beside the target of a link. It counts
    // only when holds finds that it matches the file.
    if (auto twin_path = real_path_inside(root, requested + ".gz")) {
        if (auto twin = open_regular(*twin_path); twin && holds(*twin, *file)) {
            has_twin = true;
            if (accepts_gzip(accept_encoding)) {
                file = std::move(twin);
                answer.gzip = true;
            }
        }
    }
    // Must follow the choice of twin, since the tag describes the form really sent.
    const std::string tag = entity_tag(file->status, answer.gzip);
    answer.headers.emplace_back("ETag", tag);
    // Hashed names never change their contents; everything else is asked
    // again each time (a 304 when unchanged), so that a new build shows at once.
    answer.headers.emplace_back("Cache-Control", is_hashed_name(name) ? "public, max-age=31536000, immutable"
                                                                      : "no-cache");
    // Sent with the plain file too, so that a shared cache does not give one client's form to
    // another that takes different encodings.
    if (has_twin) answer.headers.emplace_back("Vary", "Accept-Encoding");
    if (tag_matches(if_none_match, tag)) {
        answer.status = 304;
        return answer;
    }
    answer.status = 200;
    answer.headers.emplace_back("Content-Type", std::string(content_type(name)));
    if (answer.gzip) answer.headers.emplace_back("Content-Encoding", "gzip");
    // The size of the chosen file, so for a twin the compressed length.
    answer.size = static_cast<std::uint64_t>(file->status.st_size);
    answer.file = std::move(file->handle);
    return answer;
}

bool StaticSite::holds(const OpenFile& twin, const OpenFile& file) const {
    unsigned char trailer[8];
    // 18 bytes are the least a gzip file has: a 10-byte header and an 8-byte trailer. The trailer
    // ends with the length modulo 2^32, hence the cast; comparing it first spares reading the
    // whole file when lengths differ.
    if (twin.status.st_size < 18 || ::pread(twin.handle.get(), trailer, 8, twin.status.st_size - 8) != 8 ||
        little_endian(trailer + 4) != static_cast<std::uint32_t>(file.status.st_size)) {
        return false;
    }
    // Size and modification time are part of the key, so a file changed in place is hashed anew.
    const FileKey key{file.status.st_dev, file.status.st_ino, file.status.st_size,
                      file.status.st_mtim.tv_sec, file.status.st_mtim.tv_nsec};
    std::optional<std::uint32_t> crc;
    {
        const std::lock_guard lock(crc_lock_);
        if (const auto known = crcs_.find(key); known != crcs_.end()) crc = known->second;
    }
    if (!crc) {
        // Hashed outside the lock, so a large file does not hold up other requests. Two threads
        // may both hash it; emplace keeps the first result.
        crc = crc_of(file.handle.get());
        if (!crc) return false;
        const std::lock_guard lock(crc_lock_);
        if (crcs_.size() > 4096) crcs_.clear();  // builds long replaced
        crcs_.emplace(key, *crc);
    }
    return little_endian(trailer) == *crc;
}

std::string_view content_type(std::string_view name) {
    for (const Kind& kind : kinds) {
        // The name must be longer than the extension: a file called just ".html" gets the fallback
        // type.
        if (name.size() > kind.extension.size() && name.ends_with(kind.extension)) return kind.type;
    }
    return "application/octet-stream";
}

bool is_hashed_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A name without a dot, or with only a leading one, has no stem to search.
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view stem = name.substr(0, dot);
    while (!stem.empty()) {
        const std::size_t separator = stem.find_first_of(".-");
        const std::string_view part = stem.substr(0, separator);
        stem = separator == std::string_view::npos ? std::string_view{} : stem.substr(separator + 1);
        if (part.size() < 8 || part.find_first_not_of("0123456789abcdef") != std::string_view::npos) continue;
        // Both kinds are required so that a date like "20240115" or a word like "deadbeef" is not
        // taken for a hash and cached for a year.
        if (part.find_first_of("0123456789") != std::string_view::npos &&
            part.find_first_of("abcdef") != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace souradnice::server
