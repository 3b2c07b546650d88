// A small site in a scratch folder, and a server on a free loopback port
// serving it, its log kept for the test to read.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/http_server.h"

namespace souradnice::server::testing {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "souradnice-server-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, const std::string& contents) const {
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << contents;
    }

private:
    std::filesystem::path path_;
};

struct Log {
    std::mutex lock;
    std::vector<std::string> lines;

    std::vector<std::string> taken() {
        const std::lock_guard guard(lock);
        return lines;
    }

    // A line ending in ending, waited for: the line is written when the
    // request completes, which may be just after its client has the reply.
    bool has_line_ending(const std::string& ending, double seconds = 5) {
        return has_line_ending_in({ending}, seconds);
    }
    // One ending of several.
    bool has_line_ending_in(const std::vector<std::string>& endings, double seconds = 5) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        do {
            for (const std::string& line : taken()) {
                for (const std::string& ending : endings) {
                    if (line.ends_with(ending)) return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
};

struct RunningServer {
    std::uint16_t port = 0;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::unique_ptr<Server> server;

    // Every request in the log unless told otherwise: most tests read the lines.
    explicit RunningServer(ServerOptions options, bool every_request = true) {
        options.log_requests = every_request;
        Listener listener(parse_listen_address("127.0.0.1"), 0, 1024);
        port = listener.port();
        options.log = [log = log](const std::string& line) {
            const std::lock_guard guard(log->lock);
            log->lines.push_back(line);
        };
        server = std::make_unique<Server>(std::move(listener), std::move(options));
    }
};

}  // namespace souradnice::server::testing
