// The server program run from a test: started by a command (the program
// itself, or a shell that limits it first) over a scratch site and data
// folder, its announcement read, its messages kept; and the few requests
// the tests of its results file make.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/http_client.h"
#include "support/started_program.h"

namespace souradnice::results::program {

namespace fs = std::filesystem;
using nlohmann::json;
using souradnice::server::testing::request;
using Clock = std::chrono::steady_clock;

inline constexpr const char* pin = "482193";
inline constexpr const char* as_json = "Content-Type: application/json\r\n";

// Report n of a pupil under the lesson's code: its own id, and the pass
// given (else one of 20).
inline std::string report(const std::string& code, int n, const std::string& name, int pass = 0) {
    json answers = json::array();
    for (int i = 0; i < 10; ++i)
        answers.push_back({{"letter", std::string(1, static_cast<char>('A' + i))}, {"x", std::to_string(i - 5)},
                           {"y", std::to_string(4 - i)}});
    return json{{"id", "report-" + std::to_string(100000 + n)}, {"device", "device-0000" + std::to_string(n % 7)},
                {"name", name}, {"code", code}, {"pass", pass ? pass : 1 + n % 20}, {"seconds", 60},
                {"answers", answers}}
        .dump();
}

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every byte of the database's files, the WAL and its index included.
inline std::string file_bytes(const fs::path& file) {
    std::string bytes;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::ifstream in(file.string() + suffix, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), {});
    }
    return bytes;
}

class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "souradnice-disk-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        fs::create_directories(path_ / "site");
        std::ofstream(path_ / "site" / "index.html") << "<p>page</p>";
    }
    ~Scratch() { fs::remove_all(path_); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// The server program started by a command (the program itself, or a shell
// that limits it first); its announcement read, its messages kept in a file.
class Program {
public:
    Program(std::vector<std::string> command, const fs::path& messages)
        : messages_(messages), program_(std::move(command), options(messages)) {
        program_.read_until("Ctrl+C", std::chrono::seconds(30));
        std::smatch found;
        const std::regex address(R"(http://127\.0\.0\.1:(\d+)/)");
        if (std::regex_search(program_.text(), found, address))
            port = static_cast<std::uint16_t>(std::stoi(found[1]));
        // The lesson's code, the only one the server takes passes under.
        const auto info = port ? request(port, "GET", "/api/trida") : std::nullopt;
        if (info && info->status == 200) code = json::parse(info->body, nullptr, false).value("code", "");
    }

    // The status it ended with after the signal (128 + the signal when killed).
    int end(int signal) { return program_.end(signal); }
    int wait() { return program_.wait(); }
    std::string messages() const {
        std::ifstream in(messages_);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::uint16_t port = 0;  // 0: it announced none
    std::string code;        // the lesson's class code

private:
    static souradnice::testing::StartedProgram::Options options(const fs::path& messages) {
        souradnice::testing::StartedProgram::Options o;
        o.stderr_path = messages.string();
        return o;
    }

    fs::path messages_;
    souradnice::testing::StartedProgram program_;
};

inline std::vector<std::string> server_command(const fs::path& data, const fs::path& site) {
    return {SOURADNICE_SERVER_PROGRAM, "--listen", "127.0.0.1", "--port", "0", "--pin", pin,
            "--data", data.string(), site.string()};
}

inline std::string log_in(std::uint16_t port) {
    const auto reply = request(port, "POST", "/ucitel/prihlaseni",
                               "Content-Type: application/x-www-form-urlencoded\r\n", std::string("pin=") + pin);
    if (!reply || reply->status != 303) return {};
    const std::string cookie = reply->header("set-cookie");
    return "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";
}

inline json table(std::uint16_t port) {
    const auto reply = request(port, "GET", "/ucitel/data", log_in(port));
    if (!reply || reply->status != 200) return {};
    return json::parse(reply->body, nullptr, false);
}

inline std::size_t passes_in(const json& data) {
    std::size_t count = 0;
    if (data.is_object())
        for (const json& pupil : data["pupils"]) count += pupil["passes"].size();
    return count;
}

}  // namespace souradnice::results::program
