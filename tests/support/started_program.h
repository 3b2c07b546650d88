// A program left running while a test talks to it (the classroom server):
// its standard output piped back and read as it comes, its standard error in
// a file or thrown away, an alarm so that a test that hangs cannot leave it
// behind, and killed at the end unless the test ended it first.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace souradnice::testing {

class StartedProgram {
public:
    struct Options {
        std::string stderr_path{};  // empty: thrown away
        // Set in its environment; English messages unless a test reads another.
        std::vector<std::pair<std::string, std::string>> environment{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "en"}};
        unsigned alarm_seconds = 60;
        std::function<void()> before{};  // in the child, just before the program starts
    };

    // command[0] is looked up on PATH when it has no slash (a shell that
    // limits the program first, say).
    StartedProgram(std::vector<std::string> command, const Options& options) {
        int out[2];
        if (::pipe(out) != 0) return;
        std::vector<char*> argv;
        for (std::string& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            const int err = options.stderr_path.empty()
                                ? ::open("/dev/null", O_WRONLY)
                                : ::open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, 2);
            ::alarm(options.alarm_seconds);
            for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
            if (options.before) options.before();
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~StartedProgram() {
        end(SIGKILL);
        if (out_ >= 0) ::close(out_);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Reads its standard output until `text` has come and its line has ended,
    // the output ends or `within` has passed; whether `text` came.
    bool read_until(std::string_view text, std::chrono::milliseconds within = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + within;
        while ((text_.find(text) == std::string::npos || !text_.ends_with("\n")) &&
               std::chrono::steady_clock::now() < end && read_some(100) != Got::end) {
        }
        return text_.find(text) != std::string::npos;
    }

    // What came on standard output so far.
    const std::string& text() const { return text_; }

    // Sends the signal and waits: the status it ended with (128 + the signal
    // when killed), with the rest of its output read.
    int end(int signal) {
        if (pid_ <= 0) return status_;
        ::kill(pid_, signal);
        return wait();
    }
    // Waits for it to end by itself.
    int wait() {
        if (pid_ <= 0) return status_;
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        pid_ = -1;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        while (read_some(0) == Got::bytes) {
        }
        return status_;
    }

private:
    enum class Got { bytes, nothing_yet, end };
    Got read_some(int timeout_ms) {
        if (out_ < 0) return Got::end;
        pollfd waiting{out_, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, timeout_ms);
        if (ready == 0 || (ready < 0 && errno == EINTR)) return Got::nothing_yet;
        if (ready < 0) return Got::end;
        char bytes[4096];
        const ssize_t got = ::read(out_, bytes, sizeof bytes);
        if (got <= 0) return Got::end;
        text_.append(bytes, static_cast<std::size_t>(got));
        return Got::bytes;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
    std::string text_;
};

}  // namespace souradnice::testing
