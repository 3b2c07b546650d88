/*
 * Runs the replay tool as a separate program and checks what it leaves behind: exit status, both
 * output streams, raw screen dumps, a PNG and the glyph file. Most expectations come from running
 * the same key script inside the test process and comparing the two screens byte for byte. A
 * Replay object runs the tool once while it is being built and deletes its folder when it goes, so
 * dumps have to be read while the object lives. The test of the keys file's size limit starts the
 * tool by another helper instead, which takes a function that sets resource limits.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless/key_script.h"
#include "headless/run_to_end.h"
#include "core/palette.h"
#include "drill/drill.h"
#include "support/files.h"
#include "support/harness.h"
#include "support/program_run.h"

namespace souradnice {
namespace {

namespace fs = std::filesystem;

using testing::quoted;
using testing::slurp;

struct Replay {
    // Also -1 when the shell did not exit normally. Exit codes run from 0 to 255, so the two
    // cannot be confused.
    int status = -1;
    std::string out;
    std::string err;
    fs::path dir;

    explicit Replay(const std::vector<std::string>& args) {
        // The process id keeps test programs running side by side apart; the object's address does
        // the same for several Replays alive in one test.
        dir = fs::temp_directory_path() /
              ("replay_test_" + std::to_string(::getpid()) + "_" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(dir);
        std::string command = quoted(SOURADNICE_REPLAY);
        // Key scripts hold braces and line breaks that mean something to a shell, hence quoted
        // around each argument. A lone "@" becomes the folder itself, which one of the refused
        // cases relies on.
        for (const std::string& a : args) {
            // "@name" stands for a file in this run's directory.
            command += " " + quoted(a.starts_with("@") ? (dir / a.substr(1)).string() : a);
        }
        // Both streams land in the run's folder, so a dump must not be named stdout or stderr.
        command += " >" + quoted((dir / "stdout").string()) + " 2>" + quoted((dir / "stderr").string());
        // std::system waits for the tool to end and returns a wait status, not an exit code, hence
        // the macros below.
        const int raw = std::system(command.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        out = slurp(dir / "stdout");
        err = slurp(dir / "stderr");
    }
    ~Replay() { fs::remove_all(dir); }
    fs::path file(const std::string& name) const { return dir / name; }

    // The last two lines of standard error.
    std::string tail() const {
        std::size_t end = err.size();
        std::size_t start = end;
        // Walks back to the third line break from the end and returns what follows it. In
        // "x\nbeeps: 0\nended: exit 0\n" the breaks stand at 24, 10 and 1; the loop leaves start
        // at 1 and the text from 2 on is returned. With fewer than three breaks start reaches 0
        // and the whole text comes back.
        for (int lines = 0; start > 0 && lines < 3; --start)
            if (err[start - 1] == '\n') ++lines;
        return err.substr(start == 0 ? 0 : start + 1);
    }
};

// The same run in this process, for comparison with the dump.
Screen in_process(std::string_view keys, TimeOfDay clock = {12, 0, 0, 0}) {
    // Keys and clock must both be in place before the run starts. The default of 12:00:00.00 is
    // also what the tool uses without --time, as TimeFixesTheClockOfTheReadingPass checks.
    testing::Harness h;
    h.type(parse_key_script(keys).keys);
    h.host.set_clock(clock);
    run_to_end_of_keys(h.s);
    return h.s.screen;
}

std::string bytes_of(const Screen& screen) {
    // The length is given explicitly because pixels of colour 0 are zero bytes, which would
    // otherwise end the string.
    return {reinterpret_cast<const char*>(screen.pixels().data()), screen.pixels().size()};
}

TEST(Replay, RawDumpIsTheScreenItStoppedOn) {
    // The cases cover both ways to end: the keys run out while the program waits for one, or the
    // program exits, here by key 3 or Ctrl+C. Either way the status is 0.
    const struct {
        const char* keys;
        const char* ended;
    } cases[] = {
        {"", "ended: waiting for a key\n"},
        {"13{Enter}-5{Enter}", "ended: waiting for a key\n"},
        {"3", "ended: exit 0\n"},
        {"1{Ctrl+C}", "ended: exit 0\n"},
    };
    for (const auto& c : cases) {
        const Replay r({"--raw", "@screen.raw", c.keys});
        EXPECT_EQ(r.status, 0) << c.keys;
        EXPECT_EQ(r.tail(), std::string("beeps: 0\n") + c.ended) << c.keys;
        const std::string raw = slurp(r.file("screen.raw"));
        // 640 by 350 pixels at one byte each.
        EXPECT_EQ(raw.size(), 224000u) << c.keys;
        EXPECT_EQ(raw, bytes_of(in_process(c.keys))) << c.keys;
        EXPECT_EQ(r.out, "") << c.keys;
    }
}

TEST(Replay, CountsBeepsAndReadsKeysFromAFile) {
    const Replay beeps({"1{Up}{PgUp}"});
    EXPECT_EQ(beeps.tail(), "beeps: 2\nended: waiting for a key\n");

    // This file lies outside the Replay folders because its path is needed before the first of
    // them exists. It can go once both runs are built, since the tool has ended by then.
    const fs::path keys = fs::temp_directory_path() /
                          ("replay_test_keys_" + std::to_string(::getpid()) + ".txt");
    // Both kinds of line break must add no keys, as the inline script has none. Binary mode keeps
    // "\r\n" as written, and the temporary stream closes the file at the end of the statement,
    // before the tool opens it.
    std::ofstream(keys, std::ios::binary) << "13{Enter}\n-5{Enter}\r\n";
    const Replay from_file({"--raw", "@a.raw", "--keys-file", keys.string()});
    const Replay inline_keys({"--raw", "@b.raw", "13{Enter}-5{Enter}"});
    fs::remove(keys);
    EXPECT_EQ(from_file.status, 0) << from_file.err;
    EXPECT_EQ(slurp(from_file.file("a.raw")), slurp(inline_keys.file("b.raw")));
}

TEST(Replay, TimeFixesTheClockOfTheReadingPass) {
    const Replay noon({"--time", "12:00:00.50", "--raw", "@s.raw", "2"});
    const Replay noon_again({"--time", "12:00:00.50", "--raw", "@s.raw", "2"});
    const Replay later({"--time", "08:15:30.25", "--raw", "@s.raw", "2"});
    const Replay by_default({"--raw", "@s.raw", "2"});
    const std::string a = slurp(noon.file("s.raw"));
    EXPECT_EQ(a, slurp(noon_again.file("s.raw")));
    // The last field is taken as a whole number: ".50" corresponds to 50 in TimeOfDay.
    EXPECT_EQ(a, bytes_of(in_process("2", {12, 0, 0, 50})));
    EXPECT_NE(a, slurp(later.file("s.raw")));
    EXPECT_EQ(slurp(by_default.file("s.raw")), bytes_of(in_process("2", {12, 0, 0, 0})));
}

TEST(Replay, SameCodeGivesTheSamePassesInTheSameOrder) {
    // Pass 2 and 3, each with its results, after the first pass's results.
    const std::string keys = "2xax";
    const Replay first({"--time", "08:15:30.25", "--raw", "@s.raw", keys});
    const Replay again({"--time", "08:15:30.25", "--raw", "@s.raw", keys});
    // One more "ax" goes on to a further pass and its results.
    const Replay third({"--time", "08:15:30.25", "--raw", "@s.raw", keys + "ax"});
    const std::string a = slurp(first.file("s.raw"));
    EXPECT_EQ(a, slurp(again.file("s.raw")));
    EXPECT_EQ(a, bytes_of(in_process(keys, {8, 15, 30, 25})));
    // The clock stands still, yet each pass has points of its own.
    EXPECT_NE(a, slurp(third.file("s.raw")));
    EXPECT_NE(a, bytes_of(in_process("2x", {8, 15, 30, 25})));
}

TEST(Replay, PngHasThePaletteColoursOfEveryPixel) {
    const Replay r({"--png", "@s.png", "--raw", "@s.raw", "--time", "12:00:00.50", "2x"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string raw = slurp(r.file("s.raw"));
    ASSERT_EQ(raw.size(), 224000u);

    png_image image{};
    // libpng's simplified reader wants a zeroed png_image with its version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, r.file("s.png").c_str())) << image.message;
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 350u);
    // Asks for three bytes per pixel however the file stores them. PNG_IMAGE_SIZE depends on the
    // format, so this has to come before the buffer is sized.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without padding, so pixel i of the raw dump lies at
    // bytes 3i to 3i + 2.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
    // Mismatches are counted and checked once; an EXPECT per pixel could print 224000 failures.
    int wrong = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const Rgb want = palette_rgb(static_cast<Color>(raw[i]));
        wrong += rgb[3 * i] != want.r || rgb[3 * i + 1] != want.g || rgb[3 * i + 2] != want.b;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Replay, GlyphsAreTheGlyphSetRowByRow) {
    const Replay r({"--glyphs", "@g.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bytes = slurp(r.file("g.bin"));
    // 256 glyphs of 14 rows, one byte a row. Row 0 of glyph 65 is byte 14 * 65 = 910.
    ASSERT_EQ(bytes.size(), 3584u);
    for (int b : {0, 65, 160, 219, 255})
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(14 * b + i)]),
                      glyph_set[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)])
                << b << " row " << i;
}

TEST(Replay, RefusesBadArgumentsWithOneLineAndStatus2) {
    // Some cases sit just past a limit: hour 24, minute 60, three digits after the point. Others
    // give two key scripts, or a keys file together with a script.
    const std::vector<std::vector<std::string>> cases = {
        {"--frobnicate"},
        {"--time"},
        {"--time", "12:00"},
        {"--time", "24:00:00.00"},
        {"--time", "25:00:00.00"},
        {"--time", "noon"},
        {"--time", "12:60:00.00"},
        {"--time", "12:00:00.100"},
        {"--time", "1a:00:00.00"},
        {"--png"},
        {"{Foo}"},
        {"12{Enter"},
        {"}"},
        {"€"},
        {"1", "2"},
        {"--keys-file", "/nonexistent/keys.txt"},
        {"--keys-file", "/dev/null", "1"},
        {"--keys-file", "@"},               // a folder opens, but cannot be read
        {"--keys-file", "/proc/self/mem"},  // opens, and the first read fails
        {"--glyphs", "@g.bin", "1"},
        // The user's own text with line breaks in it is still one line.
        {"{Ent\ner}"},
        {"12\n{Foo}"},
        {"--time", "12:00\n:00.00"},
        {"--fro\nb\r"},
        {"--keys-file", "/nonexistent/a\nb"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> with_dump = args;
        // With a dump asked for first, a run that started in spite of the bad argument would leave
        // never.raw behind. The --glyphs case goes without it and is judged by g.bin.
        with_dump.insert(with_dump.begin(), {"--raw", "@never.raw"});
        const Replay r(args.front() == "--glyphs" ? args : with_dump);
        const std::string shown = args.front() + (args.size() > 1 ? " " + args[1] : "");
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << ": " << r.err;
        EXPECT_TRUE(r.err.starts_with("souradnice-replay: ")) << shown;
        // Refused before the program starts: nothing was dumped.
        EXPECT_FALSE(fs::exists(r.file("never.raw"))) << shown;
        EXPECT_FALSE(fs::exists(r.file("g.bin"))) << shown;
    }
}

TEST(Replay, ShowsControlCharactersOfTheUsersTextEscaped) {
    // The left column holds real control bytes, the right one the printed escapes: the single byte
    // 0x7f must come out as the four characters \x7f.
    const struct {
        const char* arg;
        const char* shown;
    } cases[] = {
        {"{Ent\ner}", "unknown key name {Ent\\ner}\n"},
        {"--a\tb\x01\x7f", "unknown option --a\\tb\\x01\\x7f\n"},
        {"--\r", "unknown option --\\r\n"},
    };
    for (const auto& c : cases) {
        const Replay r({c.arg});
        EXPECT_EQ(r.status, 2) << c.shown;
        EXPECT_EQ(r.err, std::string("souradnice-replay: ") + c.shown);
    }
}

TEST(Replay, AKeysFileHoldsAtMostOneMebibyte) {
    const fs::path dir = fs::temp_directory_path() / ("replay_limit_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Exactly at the limit: line breaks, which lay keys out, and key 3.
    constexpr std::size_t limit = 1024 * 1024;
    // 1048575 line breaks and the "3" make exactly 1048576 bytes. Key 3 exits the program, so
    // "ended: exit 0" shows that the last byte was read. The next file is one byte longer.
    std::ofstream(dir / "at-limit.txt", std::ios::binary) << std::string(limit - 1, '\n') << "3";
    std::ofstream(dir / "past-limit.txt", std::ios::binary) << std::string(limit, '\n') << "3";
    std::ofstream{dir / "huge.txt"};
    fs::resize_file(dir / "huge.txt", 150u << 20);  // sparse: no disk needed
    // Under a bound on memory, as on a school's shared machine; without one
    // /dev/zero would read until the machine runs out. (Address checks
    // reserve more address space than any such bound leaves.)
    const auto bounded = [] {
#if !defined(__SANITIZE_ADDRESS__)
        // Soft and hard limit are both 512 MiB. The alarm below stands outside the #if, so builds
        // with address checks still have a time limit.
        const rlimit memory{512u << 20, 512u << 20};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        ::alarm(60);
    };
    const struct {
        std::string file;
        int status;
    } cases[] = {
        {(dir / "at-limit.txt").string(), 0},
        {(dir / "past-limit.txt").string(), 2},
        {(dir / "huge.txt").string(), 2},
        {"/dev/zero", 2},
    };
    for (const auto& c : cases) {
        const testing::ProgramRun r =
            testing::run_program_file(SOURADNICE_REPLAY, {"--keys-file", c.file}, bounded);
        EXPECT_EQ(r.status, c.status) << c.file << ": " << r.err;
        if (c.status == 0) {
            EXPECT_TRUE(r.err.ends_with("ended: exit 0\n")) << r.err;
        } else {
            EXPECT_EQ(r.err, "souradnice-replay: " + c.file + ": a keys file may hold at most " +
                                 std::to_string(limit) + " bytes\n");
        }
    }
    fs::remove_all(dir);
}

TEST(Replay, KeysMayStartWithADashAfterTheOptions) {
    // The first "--" ends the options and the second is the key script, two dashes. The run after
    // it shows that "-5" is taken as keys even without the separator.
    const Replay dash({"--raw", "@s.raw", "--", "--"});
    EXPECT_EQ(dash.status, 0) << dash.err;
    const Replay minus({"--raw", "@s.raw", "-5"});
    EXPECT_EQ(minus.status, 0) << minus.err;
}

}  // namespace
}  // namespace souradnice
