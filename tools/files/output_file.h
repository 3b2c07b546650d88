// A file the tools write (a worksheet, a screen dump) that no one ever finds
// half written: the bytes go to a temporary file beside it, which takes the
// file's place only once everything is written and on the disk. A failure
// leaves what stood there before untouched and no temporary file behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace souradnice::tools {

class OutputFile {
public:
    // Opens the temporary file beside `path` (or, for a device or a pipe
    // such as /dev/stdout, `path` itself). A symbolic link is followed: the
    // file it names is replaced, the link stays.
    explicit OutputFile(std::string path);
    ~OutputFile();  // without commit(): the temporary file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends bytes; false once anything has failed (nothing more is written).
    bool write(const void* bytes, std::size_t size);
    bool failed() const { return error_ != 0; }

    // Puts the file in place. Returns an error text, empty on success:
    // "PATH: the system's reason" for the first thing that failed.
    std::string commit();
    // The error text of the first failure so far, empty if none.
    std::string error() const;

private:
    int open();  // an errno value, 0 on success
    void fail(int error);
    void discard();
    void sync_folder() const;

    std::string path_;       // as the user gave it, for messages
    std::string target_;     // the file that is replaced
    std::string temporary_;  // empty while writing straight to target_
    int fd_ = -1;
    int error_ = 0;
    bool committed_ = false;
};

// The whole of `bytes` written to `path` as above. Returns an error text,
// empty on success.
std::string write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace souradnice::tools
