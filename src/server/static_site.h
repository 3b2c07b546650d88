// The site's files as a web server hands them out: only files under the
// site's folder (no listings, no way out through "..", escapes or symbolic
// links), each file's gzip twin made at build time (name.gz) to a client
// that takes it, and caching headers that let a browser see a new build at once while
// it keeps files whose names carry a hash of their contents.
//
// The folder is read once into an index (every path a request may name, its
// size, entity tag, twin and bytes), so that a request only looks a path up;
// the index is made again when the folder changes (a new build copied in),
// and a request sees either the old index or the new one, whole.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace souradnice::server {

using Headers = std::vector<std::pair<std::string, std::string>>;

// An open file descriptor, closed by its owner unless released.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

struct SiteAnswer {
    int status = 404;
    Headers headers;
    // The body of a 200: its bytes as indexed, or (a file too large to
    // hold) the file opened, from its start.
    std::shared_ptr<const std::string> bytes;
    FileHandle file;
    std::uint64_t size = 0;   // its length
    bool gzip = false;        // the body is the gzip twin
};

struct SiteIndex;

class StaticSite {
public:
    // Files are held in memory up to held_bytes in all; the rest are opened
    // at each request. Throws std::runtime_error when root is no folder.
    explicit StaticSite(const std::filesystem::path& root, std::uint64_t held_bytes = 256u << 20);
    ~StaticSite();
    StaticSite(const StaticSite&) = delete;
    StaticSite& operator=(const StaticSite&) = delete;

    const std::string& root() const { return root_; }

    // A GET (or HEAD) of a decoded path, with the request's Accept-Encoding
    // and If-None-Match (empty when absent): 200, 304, 301 to the folder's
    // own path with a '/', 400 for a path that climbs, 404 otherwise.
    SiteAnswer answer(std::string_view decoded_path, std::string_view accept_encoding,
                      std::string_view if_none_match) const;

    // Reads the folder again now.
    void refresh();
    // From now on, reads it again on its own as soon as it changes.
    // Throws std::runtime_error when no thread can be started for it.
    void watch();

private:
    void watch_loop();

    std::string root_;  // its real path
    std::uint64_t held_bytes_;
    std::atomic<std::shared_ptr<const SiteIndex>> index_;
    int inotify_ = -1;
    std::atomic<bool> looking_again_ = false;  // some change cannot be watched: look every few seconds
    int wake_ = -1;     // an eventfd that ends the watching
    std::thread watcher_;
};

// The content type the page's kinds of file are served with.
std::string_view content_type(std::string_view name);

// Whether a file name carries a content hash: one of its dot- or
// dash-separated parts before the extension is at least 8 lower-case hex
// digits with both a digit and a letter among them ("souradnice.3f2a9c1d.wasm").
bool is_hashed_name(std::string_view name);

}  // namespace souradnice::server
