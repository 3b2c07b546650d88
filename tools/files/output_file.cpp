#include "tools/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace souradnice::tools {
namespace {

// The permissions a new file gets: those the user's umask leaves of rw-rw-rw-.
mode_t new_file_mode() {
    // umask() hands back the old mask only while setting a new one, so the second call restores
    // it. With a umask of 022 the result is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
    const int error = open();
    if (error != 0) fail(error);
}

int OutputFile::open() {
    mode_t mode = new_file_mode();
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return EISDIR;
        if (!S_ISREG(info.st_mode)) {
            // A device or a pipe (/dev/stdout) cannot be replaced: written as it is.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            return fd_ < 0 ? errno : 0;
        }
        // A file the user may not write stays as it is, even where the
        // folder would let it be replaced.
        if (::access(path_.c_str(), W_OK) != 0) return errno;
        mode = info.st_mode & 07777;
        struct stat link_info {};
        if (::lstat(path_.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
            char resolved[PATH_MAX];
            if (!::realpath(path_.c_str(), resolved)) return errno;
            // The temporary file then lies beside the real file, so rename() stays within one
            // folder and leaves the link alone.
            target_ = resolved;
        }
    } else if (errno != ENOENT) {
        return errno;
    }
    std::string name = target_ + ".XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return errno;
    temporary_ = name;
    // mkostemp() creates the file with mode 0600, so the wanted permissions are set here.
    return ::fchmod(fd_, mode) != 0 ? errno : 0;
}

OutputFile::~OutputFile() {
    if (!committed_) discard();
}

void OutputFile::fail(int error) {
    if (error_ == 0) error_ = error;
}

void OutputFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool OutputFile::write(const void* bytes, std::size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (error_ == 0 && size > 0) {
        const ssize_t written = ::write(fd_, at, size);
        if (written < 0) {
            if (errno != EINTR) fail(errno);
            continue;
        }
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return error_ == 0;
}

std::string OutputFile::commit() {
    if (error_ == 0 && !temporary_.empty() && ::fsync(fd_) != 0) fail(errno);
    if (fd_ >= 0 && ::close(fd_) != 0) fail(errno);
    fd_ = -1;
    if (error_ == 0 && !temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(errno);
    if (error_ != 0) {
        discard();
        return error();
    }
    const bool renamed = !temporary_.empty();
    temporary_.clear();
    committed_ = true;
    if (renamed) sync_folder();
    return {};
}

void OutputFile::sync_folder() const {
    // The rename is the folder's change: synced, a power cut just after it
    // finds the new file under its name. The file is there either way, so a
    // folder that cannot be synced fails nothing.
    const std::string::size_type slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string OutputFile::error() const {
    return error_ == 0 ? std::string() : path_ + ": " + std::strerror(error_);
}

std::string write_whole_file(const std::string& path, std::string_view bytes) {
    OutputFile file(path);
    // The result can be ignored here, since commit() returns the first error.
    file.write(bytes.data(), bytes.size());
    return file.commit();
}

}  // namespace souradnice::tools
