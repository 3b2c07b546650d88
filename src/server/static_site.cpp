#include "server/static_site.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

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

namespace {

// What a file was when it was read: a file that still has it is the same
// file with the same bytes.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t seconds = 0;
    long nanoseconds = 0;

    explicit FileId(const struct stat& status)
        : device(status.st_dev), inode(status.st_ino), size(status.st_size),
          seconds(status.st_mtim.tv_sec), nanoseconds(status.st_mtim.tv_nsec) {}
    auto operator<=>(const FileId&) const = default;
};

// One file's bytes as one of its variants sends them.
struct Variant {
    std::string tag;
    std::uint64_t size = 0;
    std::shared_ptr<const std::string> bytes;  // null: opened at each request
    std::string real;                          // its real path
    FileId id;
};

struct IndexedFile {
    Variant plain;
    std::optional<Variant> twin;  // the gzip twin, while it holds plain's bytes
};

// What reading a file gave, kept for the next index while the file is unchanged.
struct Read {
    std::shared_ptr<const std::string> bytes;
    std::optional<std::uint32_t> crc;
};

}  // namespace

struct SiteIndex {
    std::unordered_map<std::string, IndexedFile> files;  // by path under the root: "/sub/index.html"
    std::unordered_set<std::string> folders;             // "" for the root itself, "/sub"
    std::vector<std::string> real_folders;               // what to watch
    std::map<FileId, Read> reads;
};

namespace {

bool inside(const std::string& root, std::string_view real) {
    return root == "/" || real == root || (real.starts_with(root) && real[root.size()] == '/');
}

// The whole of a regular file and its state once read, or nullopt. Read
// again (a few times) while it changes under the reading.
std::optional<std::pair<std::string, struct stat>> read_whole(int fd) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat before {}, after {};
        if (::fstat(fd, &before) != 0) return std::nullopt;
        std::string bytes(static_cast<std::size_t>(before.st_size), '\0');
        std::size_t got = 0;
        for (;;) {
            if (got == bytes.size()) bytes.resize(got + 65536);
            const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
            if (n < 0) return std::nullopt;
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        if (::fstat(fd, &after) != 0) return std::nullopt;
        if (FileId(before) == FileId(after) && static_cast<std::size_t>(after.st_size) == got) {
            return std::pair{std::move(bytes), after};
        }
    }
    return std::nullopt;  // still changing: the watcher reads it again once it is quiet
}

class IndexBuilder {
public:
    IndexBuilder(const std::string& root, std::uint64_t held_bytes, const SiteIndex* last)
        : root_(root), held_left_(held_bytes), last_(last) {}

    std::shared_ptr<const SiteIndex> build() {
        struct stat status {};
        if (::stat(root_.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            index_->folders.insert("");
            std::vector<std::string> ancestors{root_};
            walk(root_, "", ancestors);
        }
        // A twin counts only while its trailer (the length and CRC-32 of what
        // it holds) is its file's: a file copied over by hand is never
        // shadowed by the twin of its last build, whatever the files' times.
        for (auto& [path, file] : index_->files) {
            const auto twin = index_->files.find(path + ".gz");
            if (twin != index_->files.end() && holds(twin->second.plain, file.plain)) {
                file.twin = twin->second.plain;
                file.twin->tag.insert(file.twin->tag.size() - 1, "-gzip");
            }
        }
        return std::move(index_);
    }

private:
    void walk(const std::string& real_folder, const std::string& relative, std::vector<std::string>& ancestors) {
        index_->real_folders.push_back(real_folder);
        struct Close {
            void operator()(DIR* folder) const { ::closedir(folder); }
        };
        std::unique_ptr<DIR, Close> folder(::opendir(real_folder.c_str()));
        if (!folder) return;
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(folder.get())) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        folder.reset();
        for (const std::string& name : names) {
            const std::string path = (real_folder == "/" ? "" : real_folder) + "/" + name;
            std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
            if (!real || !inside(root_, real.get())) continue;  // a link that leads out is no file of the site
            struct stat status {};
            if (::stat(real.get(), &status) != 0) continue;
            const std::string under = relative + "/" + name;
            if (S_ISDIR(status.st_mode)) {
                // A link back to a folder it is in would never end.
                if (std::ranges::find(ancestors, std::string_view(real.get())) != ancestors.end()) continue;
                index_->folders.insert(under);
                ancestors.emplace_back(real.get());
                walk(real.get(), under, ancestors);
                ancestors.pop_back();
            } else if (S_ISREG(status.st_mode)) {
                if (auto variant = read_file(real.get())) index_->files.emplace(under, IndexedFile{std::move(*variant), {}});
            }
        }
    }

    std::optional<Variant> read_file(const std::string& real) {
        // O_NONBLOCK: a FIFO put there after the look must not hang the reading.
        FileHandle fd(::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        struct stat status {};
        if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
        Variant variant{entity_tag(status, false), static_cast<std::uint64_t>(status.st_size), nullptr, real,
                        FileId(status)};
        if (const auto known = index_->reads.find(variant.id); known != index_->reads.end()) {
            variant.bytes = known->second.bytes;
            return variant;
        }
        Read kept;
        if (last_) {
            if (const auto known = last_->reads.find(variant.id); known != last_->reads.end()) kept = known->second;
        }
        const bool hold = static_cast<std::uint64_t>(status.st_size) <= held_left_;
        if (hold && !kept.bytes) {
            auto whole = read_whole(fd.get());
            if (!whole) return std::nullopt;
            variant = Variant{entity_tag(whole->second, false), whole->first.size(), nullptr, real,
                              FileId(whole->second)};
            kept.bytes = std::make_shared<const std::string>(std::move(whole->first));
        }
        if (hold) {
            held_left_ -= kept.bytes->size();
            variant.bytes = kept.bytes;
        } else {
            kept.bytes = nullptr;
        }
        index_->reads[variant.id] = kept;
        return variant;
    }

    std::optional<std::uint32_t> crc(const Variant& file) {
        Read& read = index_->reads[file.id];
        if (!read.crc) {
            if (file.bytes) {
                read.crc = static_cast<std::uint32_t>(
                    ::crc32_z(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(file.bytes->data()),
                              file.bytes->size()));
            } else {
                const FileHandle fd(::open(file.real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
                if (fd.get() >= 0) read.crc = crc_of(fd.get());
            }
        }
        return read.crc;
    }

    bool holds(const Variant& twin, const Variant& file) {
        unsigned char trailer[8];
        if (twin.size < 18) return false;
        if (twin.bytes) {
            std::memcpy(trailer, twin.bytes->data() + twin.size - 8, 8);
        } else {
            const FileHandle fd(::open(twin.real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
            if (fd.get() < 0 || ::pread(fd.get(), trailer, 8, static_cast<off_t>(twin.size - 8)) != 8) return false;
        }
        if (little_endian(trailer + 4) != static_cast<std::uint32_t>(file.size)) return false;
        const auto sum = crc(file);
        return sum && little_endian(trailer) == *sum;
    }

    const std::string& root_;
    std::uint64_t held_left_;
    const SiteIndex* last_;
    std::shared_ptr<SiteIndex> index_ = std::make_shared<SiteIndex>();
};

// The file of a variant not held, opened again; nothing when it is no longer
// the file indexed (the next index will have it as it is now).
FileHandle open_again(const Variant& variant) {
    FileHandle fd(::open(variant.real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !(FileId(status) == variant.id)) {
        return {};
    }
    return fd;
}

}  // namespace

StaticSite::StaticSite(const std::filesystem::path& root, std::uint64_t held_bytes) : held_bytes_(held_bytes) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(root.c_str(), nullptr), &std::free);
    struct stat status {};
    if (!real || ::stat(real.get(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        throw std::runtime_error(root.string() + ": no such folder");
    }
    root_ = real.get();
    refresh();
}

StaticSite::~StaticSite() {
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        watcher_.join();
    }
    if (inotify_ >= 0) ::close(inotify_);
    if (wake_ >= 0) ::close(wake_);
}

void StaticSite::refresh() {
    const auto last = index_.load();
    auto index = IndexBuilder(root_, held_bytes_, last.get()).build();
    if (inotify_ >= 0) {
        constexpr std::uint32_t changes = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                          IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        // A folder watched already keeps its watch. One that cannot be
        // watched (the system's limit of watches reached) leaves the whole
        // folder looked at again every few seconds instead.
        for (const std::string& folder : index->real_folders) {
            if (::inotify_add_watch(inotify_, folder.c_str(), changes) < 0) looking_again_ = true;
        }
    }
    index_.store(std::move(index));
}

void StaticSite::watch() {
    if (watcher_.joinable()) return;
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) throw std::runtime_error(std::string("cannot watch the site: ") + std::strerror(errno));
    inotify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    looking_again_ = inotify_ < 0;
    refresh();  // with its watches, so that no change after it goes unseen
    watcher_ = std::thread([this] { watch_loop(); });
}

void StaticSite::watch_loop() {
    const auto drain = [this] {
        alignas(inotify_event) char events[16384];
        bool any = false;
        while (inotify_ >= 0 && ::read(inotify_, events, sizeof events) > 0) any = true;
        return any;
    };
    for (;;) {
        pollfd waiting[2] = {{wake_, POLLIN, 0}, {inotify_, POLLIN, 0}};
        const int ready = ::poll(waiting, inotify_ >= 0 ? 2 : 1, looking_again_ ? 3000 : -1);
        if (ready < 0 && errno != EINTR) return;
        if (waiting[0].revents) return;
        if (ready == 0) {
            refresh();  // files unchanged are not read again
            continue;
        }
        // Read again at once, and again after each further change: a file
        // unchanged since is not read again, and one still being written is
        // read once more when its writer closes it.
        if (drain()) refresh();
    }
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
    for (const std::string& name : *names) relative.append("/").append(name);
    std::string_view name = names->empty() ? std::string_view() : std::string_view(names->back());
    const auto index = index_.load();
    auto found = index->files.find(relative);
    if (found == index->files.end()) {
        if (!index->folders.contains(relative)) return answer;
        // The folder's own path ends in '/', so that its page's relative
        // links point into it.
        if (!relative.empty() && !decoded_path.ends_with('/')) {
            answer.status = 301;
            answer.headers.emplace_back("Location", percent_encode_path(relative + "/"));
            return answer;
        }
        found = index->files.find(relative + "/index.html");  // no listings: its index.html or nothing
        name = "index.html";
        if (found == index->files.end()) return answer;
    }
    const IndexedFile& file = found->second;
    answer.gzip = file.twin && accepts_gzip(accept_encoding);
    const Variant& variant = answer.gzip ? *file.twin : file.plain;
    answer.headers.emplace_back("ETag", variant.tag);
    // Hashed names never change their contents; everything else is asked
    // again each time (a 304 when unchanged), so that a new build shows at once.
    answer.headers.emplace_back("Cache-Control", is_hashed_name(name) ? "public, max-age=31536000, immutable"
                                                                      : "no-cache");
    if (file.twin) answer.headers.emplace_back("Vary", "Accept-Encoding");
    if (tag_matches(if_none_match, variant.tag)) {
        answer.status = 304;
        return answer;
    }
    if (variant.bytes) {
        answer.bytes = variant.bytes;
    } else {
        answer.file = open_again(variant);
        if (answer.file.get() < 0) {
            answer = SiteAnswer{};
            return answer;
        }
    }
    answer.status = 200;
    answer.headers.emplace_back("Content-Type", std::string(content_type(name)));
    if (answer.gzip) answer.headers.emplace_back("Content-Encoding", "gzip");
    answer.size = variant.size;
    return answer;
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
