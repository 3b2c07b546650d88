// The files the tools write, as a user meets them: a failure names the path
// and the system's reason, leaves the file that stood there untouched and no
// partial file beside it; success replaces the file whole.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/program_run.h"

namespace souradnice {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::slurp;

const std::string code = "08:15:30.25";

class OutputFiles : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("output_file_test_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        ::umount2(dir.c_str(), MNT_DETACH);  // where a test mounted a small disk
        fs::remove_all(dir);
    }

    ProgramRun worksheet(const std::string& out, int passes,
                         const std::function<void()>& limits = {}) {
        return testing::run_program_file(
            SOURADNICE_WORKSHEET,
            {"--clock", code, "--passes", std::to_string(passes), "-o", out}, limits);
    }

    // The names in the folder: no temporary file may stay behind.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(dir)) all.push_back(entry.path().filename());
        std::sort(all.begin(), all.end());
        return all;
    }

    // Last week's worksheet, one pass, in place as sheet.pdf.
    std::string old_sheet() {
        const ProgramRun r = worksheet((dir / "sheet.pdf").string(), 1);
        EXPECT_EQ(r.status, 0) << r.err;
        return slurp(dir / "sheet.pdf");
    }

    // The refusal of a bigger worksheet: one line with the path and the
    // system's words for `error`; the old file as it was, nothing else.
    void expect_failed_and_kept(const ProgramRun& r, const std::string& old, int error) {
        const std::string path = (dir / "sheet.pdf").string();
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "souradnice-worksheet: " + path + ": " + std::strerror(error) + "\n");
        EXPECT_TRUE(slurp(dir / "sheet.pdf") == old) << "the old worksheet was changed";
        EXPECT_EQ(names(), std::vector<std::string>{"sheet.pdf"});
    }
};

TEST_F(OutputFiles, AFullDiskKeepsTheOldWorksheet) {
    // A 48 KB file system, as a nearly full USB stick: last week's worksheet
    // fits, fifty passes do not.
    if (::geteuid() != 0 || ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=48k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    const std::string old = old_sheet();
    ASSERT_GT(old.size(), 10000u);
    expect_failed_and_kept(worksheet((dir / "sheet.pdf").string(), 50), old, ENOSPC);
}

TEST_F(OutputFiles, AWriteFailureKeepsTheOldWorksheet) {
    // The same without mounting: the system refuses to let a file grow past
    // 64 KB (the limit applies to the new file, not the old one).
    const std::string old = old_sheet();
    const ProgramRun r = worksheet((dir / "sheet.pdf").string(), 50, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    expect_failed_and_kept(r, old, EFBIG);
}

TEST_F(OutputFiles, ReplacesTheFileWholeAndKeepsItsPermissions) {
    old_sheet();
    fs::permissions(dir / "sheet.pdf", fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read);
    // Through a link: the file it names is replaced, the link stays a link.
    fs::create_symlink("sheet.pdf", dir / "link.pdf");
    const ProgramRun r = worksheet((dir / "link.pdf").string(), 2);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
    EXPECT_EQ(fs::status(dir / "sheet.pdf").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names(), (std::vector<std::string>{"link.pdf", "sheet.pdf"}));
    const std::string pdf = slurp(dir / "sheet.pdf");
    EXPECT_TRUE(pdf.starts_with("%PDF-")) << pdf.substr(0, 8);
    EXPECT_NE(pdf.rfind("%%EOF"), std::string::npos);

    // A new file gets what the umask leaves of rw-rw-rw-.
    const ProgramRun fresh = worksheet((dir / "new.pdf").string(), 1, [] { ::umask(027); });
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(fs::status(dir / "new.pdf").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A device or a pipe is written as it is: standard output.
    const ProgramRun out = worksheet("/dev/stdout", 1);
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(out.out.starts_with("%PDF-"));
}

// The system calls of a program run under strace that write, sync or rename
// files, each with the paths it names (open files shown by their path).
struct Traced {
    std::string call;
    std::vector<std::string> paths;
};

std::vector<Traced> traced_calls(const std::string& log) {
    static const std::regex call(R"(^(?:\d+ +)?(\w+)\((.*)\) += (\d+))");
    static const std::regex path(R"re(<([^<>]*)>|"([^"]*)")re");
    std::vector<Traced> calls;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) continue;  // a failed call or a signal
        Traced t{m[1], {}};
        const std::string args = m[2];
        for (std::sregex_iterator p(args.begin(), args.end(), path), end; p != end; ++p)
            t.paths.push_back((*p)[1].matched ? (*p)[1].str() : (*p)[2].str());
        calls.push_back(t);
    }
    return calls;
}

TEST_F(OutputFiles, TheNewFileIsOnTheDiskBeforeItTakesTheOldOnesPlace) {
    // A power cut just after the rename must find the whole new file, not an
    // empty one: every byte written to the temporary file, then its fsync,
    // then the rename over the old file; for each tool that writes one.
    if (testing::run_program_file("strace", {"-o", "/dev/null", "true"}).status != 0)
        GTEST_SKIP() << "strace cannot trace a program here";
    const std::string target = (dir / "sheet.pdf").string();
    const struct {
        std::string program;
        std::vector<std::string> args;
    } cases[] = {
        {SOURADNICE_WORKSHEET, {"--clock", code, "--passes", "2", "-o", target}},
        {SOURADNICE_REPLAY, {"--png", target, "2"}},
        {SOURADNICE_REPLAY, {"--raw", target, "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args.front());
        std::ofstream(target) << "last week's";
        const std::string log = (dir / "strace.log").string();
        // LeakSanitizer cannot run under ptrace: a sanitized tool checks all
        // else but leaks here (the other tests check those).
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string no_leaks = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan ? ":" : "") +
                                     "detect_leaks=0";
        std::vector<std::string> args = {"-f", "-y", "-qq", "-s", "0", "-E", no_leaks, "-o", log, "-e",
                                         "trace=write,pwrite64,writev,fsync,fdatasync,rename,renameat,renameat2",
                                         c.program};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun r = testing::run_program_file("strace", args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Traced> calls = traced_calls(slurp(log));
        fs::remove(log);

        const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const Traced& t) {
            return t.call.starts_with("rename") && t.paths.size() >= 2 && t.paths.back() == target;
        });
        ASSERT_NE(renamed, calls.end()) << "no rename onto " << target;
        const std::string temporary = renamed->paths[renamed->paths.size() - 2];
        const auto on_temporary = [&](const Traced& t, std::initializer_list<std::string_view> names) {
            return !t.paths.empty() && t.paths.front() == temporary &&
                   std::find(names.begin(), names.end(), t.call) != names.end();
        };
        const auto last_write = std::find_if(std::make_reverse_iterator(renamed), calls.rend(), [&](const Traced& t) {
            return on_temporary(t, {"write", "pwrite64", "writev"});
        });
        ASSERT_NE(last_write, calls.rend()) << "nothing written to " << temporary;
        EXPECT_TRUE(std::any_of(last_write.base(), renamed, [&](const Traced& t) {
            return on_temporary(t, {"fsync", "fdatasync"});
        })) << temporary << " renamed onto the old file before its bytes were synced";
        EXPECT_TRUE(std::none_of(renamed + 1, calls.end(), [&](const Traced& t) {
            return !t.paths.empty() && (t.paths.front() == temporary || t.paths.front() == target);
        })) << "written or synced after the rename";
        EXPECT_TRUE(std::any_of(renamed + 1, calls.end(), [&](const Traced& t) {
            return t.call == "fsync" && !t.paths.empty() && t.paths.front() == dir.string();
        })) << "the folder not synced after the rename, which a power cut could undo";
        EXPECT_NE(slurp(target), "last week's");
        EXPECT_EQ(names(), std::vector<std::string>{"sheet.pdf"});
    }
}

TEST_F(OutputFiles, AFileThatCannotBeWrittenIsNamedWithTheReason) {
    fs::create_directories(dir / "folder");
    fs::create_directories(dir / "closed");
    std::ofstream(dir / "read-only.pdf") << "kept";
    fs::permissions(dir / "closed", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(dir / "read-only.pdf", fs::perms::owner_read);
    fs::create_directories(dir / "taken");
    std::ofstream(dir / "taken" / "file") << "a file, not a folder";
    const struct {
        std::string path;
        int error;
        bool as_user;  // root may write anywhere: run as nobody
    } cases[] = {
        {(dir / "missing" / "sheet.pdf").string(), ENOENT, false},
        {(dir / "folder").string(), EISDIR, false},
        {(dir / "taken" / "file" / "sheet.pdf").string(), ENOTDIR, false},
        {"/dev/full", ENOSPC, false},
        {(dir / "closed" / "sheet.pdf").string(), EACCES, true},
        {(dir / "read-only.pdf").string(), EACCES, true},
    };
    // nobody must be able to reach the folder and the tools.
    fs::permissions(dir, fs::perms::all);
    for (const auto& c : cases) {
        const auto as_nobody = [&c] {
            if (c.as_user && ::geteuid() == 0) {
                (void)::setgid(65534);
                (void)::setuid(65534);
            }
        };
        const ProgramRun sheet = worksheet(c.path, 1, as_nobody);
        if (sheet.status == 127) GTEST_SKIP() << "nobody cannot run the tools from here";
        EXPECT_EQ(sheet.status, 1) << c.path;
        EXPECT_EQ(sheet.err, "souradnice-worksheet: " + c.path + ": " + std::strerror(c.error) + "\n");
        // The replay's screen dumps alike.
        for (const char* option : {"--raw", "--png"}) {
            const ProgramRun dump =
                testing::run_program_file(SOURADNICE_REPLAY, {option, c.path, "2"}, as_nobody);
            EXPECT_EQ(dump.status, 1) << option << " " << c.path;
            EXPECT_TRUE(dump.err.starts_with("souradnice-replay: " + c.path + ": " +
                                             std::strerror(c.error) + "\n"))
                << dump.err;
        }
    }
    EXPECT_EQ(slurp(dir / "read-only.pdf"), "kept");
    EXPECT_TRUE(fs::is_empty(dir / "closed"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    fs::permissions(dir / "closed", fs::perms::owner_all);
}

}  // namespace
}  // namespace souradnice
