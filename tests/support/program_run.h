// A built program run with arguments as given (no shell between: any byte but
// NUL reaches it as typed), its standard output and error caught in full.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/files.h"

namespace souradnice::testing {

struct ProgramRun {
    int status = -1;  // the exit status; 128 + N after signal N
    std::string out;
    std::string err;
};

// `limits`, if given, runs in the child before the program starts (a resource
// limit, a signal left ignored).
inline ProgramRun run_program_file(const std::string& program, const std::vector<std::string>& args,
                                   const std::function<void()>& limits = {}) {
    char out_name[] = "/tmp/program_run_out_XXXXXX";
    char err_name[] = "/tmp/program_run_err_XXXXXX";
    const int out_fd = ::mkstemp(out_name);
    const int err_fd = ::mkstemp(err_name);
    ProgramRun result;
    if (out_fd < 0 || err_fd < 0) return result;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        const int null_fd = ::open("/dev/null", O_RDONLY);
        ::dup2(null_fd, 0);
        if (limits) limits();
        ::execvp(program.c_str(), argv.data());  // a bare name is looked up on PATH
        ::_exit(127);
    }
    int raw = 0;
    if (pid > 0) ::waitpid(pid, &raw, 0);
    ::close(out_fd);
    ::close(err_fd);
    result.out = slurp(out_name);
    result.err = slurp(err_name);
    ::unlink(out_name);
    ::unlink(err_name);
    if (pid > 0) result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return result;
}

}  // namespace souradnice::testing
