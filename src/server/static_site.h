// The site's files as a web server hands them out: only files under the
// site's folder (no listings, no way out through "..", escapes or symbolic
// links), each file's gzip twin made at build time (name.gz) to a client
// that takes it, and caching headers that let a browser see a new build at once while
// it keeps files whose names carry a hash of their contents.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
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
    FileHandle file;          // the body of a 200, from its start
    std::uint64_t size = 0;   // its length
    bool gzip = false;        // the file is the gzip twin
};

// A regular file opened, with what its entity tag is made of.
struct OpenFile {
    FileHandle handle;
    struct stat status {};
};

class StaticSite {
public:
    // Throws std::runtime_error when root is no folder.
    explicit StaticSite(const std::filesystem::path& root);
    const std::string& root() const { return root_; }

    // A GET (or HEAD) of a decoded path, with the request's Accept-Encoding
    // and If-None-Match (empty when absent): 200, 304, 301 to the folder's
    // own path with a '/', 400 for a path that climbs, 404 otherwise.
    SiteAnswer answer(std::string_view decoded_path, std::string_view accept_encoding,
                      std::string_view if_none_match) const;

private:
    // Whether a gzip file's trailer (the length and CRC-32 of what it holds)
    // is the file's: a file copied over by hand is never shadowed by the
    // twin of its last build, whatever the files' times.
    bool holds(const OpenFile& twin, const OpenFile& file) const;

    using FileKey = std::tuple<dev_t, ino_t, off_t, time_t, long>;
    std::string root_;  // its real path
    mutable std::mutex crc_lock_;
    mutable std::map<FileKey, std::uint32_t> crcs_;  // CRC-32 of files by their identity
};

// The content type the page's kinds of file are served with.
std::string_view content_type(std::string_view name);

// Whether a file name carries a content hash: one of its dot- or
// dash-separated parts before the extension is at least 8 lower-case hex
// digits with both a digit and a letter among them ("souradnice.3f2a9c1d.wasm").
bool is_hashed_name(std::string_view name);

}  // namespace souradnice::server
