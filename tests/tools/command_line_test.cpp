// Every program's command line alike: an option given twice is refused, and
// what a program echoes of the user's text is shown escaped on one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace souradnice {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;

// Runs the project's built programs as child processes and judges them from outside, by exit
// status, stdout, stderr and the files they leave. A test takes a table of command lines, skips a
// program that path_of() does not find, fills in file names with with_files() and starts the
// program through run(). Refusals then go through expect_one_clean_line(), whatever their wording
// or language. Nothing is shared between tests but the fixed program table, as each gets a fresh
// folder from the fixture. Status 2 stands for a command line refused, 1 for a run that failed
// later.
struct Program {
    const char* name;
    const char* path;
};

// The list is built on the first call and lives until the process ends, so pointers taken from it
// stay valid. The last two entries exist just when the build defines their macros; the first three
// paths must be defined or this does not compile.
const std::vector<Program>& programs() {
    static const std::vector<Program> all = {
        {"souradnice-replay", SOURADNICE_REPLAY},
        {"souradnice-worksheet", SOURADNICE_WORKSHEET},
        {"souradnice-storm", SOURADNICE_STORM},
#ifdef SOURADNICE_DESKTOP_PROGRAM
        {"souradnice", SOURADNICE_DESKTOP_PROGRAM},
#endif
#ifdef SOURADNICE_SERVER_PROGRAM
        {"souradnice-server", SOURADNICE_SERVER_PROGRAM},
#endif
    };
    return all;
}

// Gives nullptr for a name not in programs(), which the tests read as a program left out of the
// build. A new program therefore has to be entered there first, or its cases are passed over in
// silence. Callers test for null before they call run(), which hands the path on unchecked.
const char* path_of(const std::string& name) {
    for (const Program& p : programs())
        if (name == p.name) return p.path;
    return nullptr;
}

// No display for the desktop program, and a bound on any run that would
// start the drill after all.
ProgramRun run(const std::string& name, const std::vector<std::string>& args,
               const char* language = nullptr) {
    // With both display variables gone and SDL held to x11, the desktop program finds no display
    // even on a developer's own desktop; the Czech case without arguments depends on that failure.
    // A pending alarm survives exec, so a program still running after 30 seconds is ended by
    // SIGALRM instead of hanging the test.
    return testing::run_program_file(path_of(name), args, [language] {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        // LC_ALL outranks LANG and the single LC_ variables, so the machine's own locale has no
        // say, and LANGUAGE picks the translation. Without a language the inherited locale stays
        // in force, which is why tests that pass none compare option names and echoed text, not
        // the wording of messages.
        if (language) {
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::setenv("LANGUAGE", language, 1);
        }
        ::alarm(30);
    });
}

// googletest makes a new fixture object for each test, so the folder is empty at the start of each
// and gone at its end.
class CommandLine : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("command_line_test_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    // "@name" in an argument stands for a file in this test's folder.
    std::vector<std::string> with_files(std::vector<std::string> args) const {
        // The arguments come in by value, so the case tables keep their "@" forms. "@out" becomes
        // the folder's path followed by /out; an "@" further in, or an empty argument, is left
        // alone.
        for (std::string& a : args)
            if (a.starts_with("@")) a = (dir / a.substr(1)).string();
        return args;
    }
};

// One line, naming the program, and no control character but its end.
void expect_one_clean_line(const ProgramRun& r, const std::string& name, const std::string& what) {
    // Must stay an ASSERT: on empty output the size() - 1 below would wrap round. It leaves just
    // this helper, and the calling test goes on.
    ASSERT_FALSE(r.err.empty()) << what;
    // The first newline has to be the last byte, which catches both a second line and a missing
    // line end, since find() then gives npos.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": " << r.err;
    EXPECT_TRUE(r.err.starts_with(name + ": ")) << what << ": " << r.err;
    for (const char c : r.err.substr(0, r.err.size() - 1)) {
        // Where plain char is signed, the bytes of Czech letters are negative and would count as
        // below 0x20. As unsigned, the 0xC5 that begins «ž» is 197 and passes, while an escape
        // byte, 27, does not.
        const auto b = static_cast<unsigned char>(c);
        EXPECT_FALSE(b < 0x20 || b == 0x7f) << what << ": byte " << int{b} << " in " << r.err;
    }
}

TEST_F(CommandLine, AnOptionGivenTwiceIsRefusedInEveryProgram) {
    const struct {
        const char* program;
        std::vector<std::string> args;
        // This is the spelling used the second time: after -o, a repeat written --output must be
        // reported as --output.
        const char* option;  // the option the line must name
    } cases[] = {
        {"souradnice-replay", {"--time", "08:00:00.00", "--time", "09:00:00.00", "--raw", "@out", "2"}, "--time"},
        {"souradnice-replay", {"--raw", "@out", "--raw", "@other", "2"}, "--raw"},
        {"souradnice-replay", {"--png", "@out", "--png", "@other", "2"}, "--png"},
        {"souradnice-replay", {"--keys-file", "/dev/null", "--keys-file", "/dev/null", "--raw", "@out"}, "--keys-file"},
        {"souradnice-replay", {"--glyphs", "@out", "--glyphs", "@other"}, "--glyphs"},
        {"souradnice-worksheet", {"--clock", "08:00:00.00", "--clock", "09:00:00.00", "-o", "@out"}, "--clock"},
        {"souradnice-worksheet", {"--clock", "08:00:00.00", "--passes", "2", "--passes", "3", "-o", "@out"}, "--passes"},
        {"souradnice-worksheet", {"--clock", "08:00:00.00", "-o", "@out", "-o", "@other"}, "-o"},
        {"souradnice-worksheet", {"--clock", "08:00:00.00", "-o", "@out", "--output", "@other"}, "--output"},
        {"souradnice-storm", {"--keys", "10", "--keys", "20"}, "--keys"},
        {"souradnice-storm", {"--seed", "1", "--seed", "2", "--keys", "10"}, "--seed"},
        {"souradnice", {"--clock", "08:00:00.00", "--clock", "09:00:00.00"}, "--clock"},
        {"souradnice", {"--fullscreen", "--clock", "08:00:00.00", "--fullscreen"}, "--fullscreen"},
        {"souradnice-server", {"--timeout", "5", "--timeout", "6", "@out"}, "--timeout"},
        {"souradnice-server", {"--per-client", "5", "--per-client", "6", "@out"}, "--per-client"},
        {"souradnice-server", {"--pin", "1234", "--pin", "5678", "@out"}, "--pin"},
        {"souradnice-server", {"--data", "@out", "--data", "@other", "@out"}, "--data"},
    };
    for (const auto& c : cases) {
        if (!path_of(c.program)) continue;  // the desktop program is not built
        const std::string what = std::string(c.program) + " " + c.option + " twice";
        const ProgramRun r = run(c.program, with_files(c.args));
        EXPECT_EQ(r.status, 2) << what << ": " << r.err;
        expect_one_clean_line(r, c.program, what);
        EXPECT_NE(r.err.find(c.option), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(r.out, "") << what;
        // The tables name their files @out and @other, so finding neither shows the refusal came
        // before any output was begun, even for the first, well-formed use of the option.
        EXPECT_FALSE(fs::exists(dir / "out")) << what;
        EXPECT_FALSE(fs::exists(dir / "other")) << what;
    }
}

TEST_F(CommandLine, WhatAProgramEchoesIsEscapedOnOneLine) {
    // Two terminal sequences in one string: the first sets the window title and ends with a bell,
    // the second clears the screen. Shown escaped, the bell is \x07, while newline and carriage
    // return appear in other cases as \n and \r.
    const std::string attack = "\x1b]2;HACKED\a\x1b[2J";
    const std::string attack_shown = "\\x1b]2;HACKED\\x07\\x1b[2J";
    const struct {
        const char* program;
        std::vector<std::string> args;
        // 1 just for the worksheet whose folder is missing: its arguments are in order and the
        // writing fails.
        int status;
        // For files this is the end of the path only, as the folder before it differs from run to
        // run. The two bytes c2 9b are one control character in UTF-8 and must be shown byte by
        // byte.
        std::string shown;  // the user's text as the line must show it
    } cases[] = {
        {"souradnice", {"--clock", attack}, 2, attack_shown},
        {"souradnice", {"--clock", "08:15\n30.25"}, 2, "08:15\\n30.25"},
        {"souradnice", {"--full\nscreen"}, 2, "--full\\nscreen"},
        {"souradnice-worksheet", {"--clock", "\x1b[2J", "-o", "@x.pdf"}, 2, "\\x1b[2J"},
        {"souradnice-worksheet", {"--clock", "08:00:00.00", "--passes", "1\n2", "-o", "@x.pdf"}, 2, "1\\n2"},
        {"souradnice-worksheet", {"--clock", "08:00:00.00", "-o", "@x.pdf", "--bad\r\n"}, 2, "--bad\\r\\n"},
        {"souradnice-worksheet", {"--clock", "08:00:00.00", "-o", "@missing/a\nb\x9b.pdf"}, 1, "a\\nb\\x9b.pdf"},
        {"souradnice-replay", {"--time", attack, "1"}, 2, attack_shown},
        {"souradnice-replay", {"--keys-file", "@missing\n.txt"}, 2, "missing\\n.txt"},
        {"souradnice-storm", {"--keys", "1\n2"}, 2, "1\\n2"},
        {"souradnice-storm", {"--seed", "\xc2\x9b" "5"}, 2, "\\xc2\\x9b" "5"},
        {"souradnice-storm", {attack}, 2, attack_shown},
        {"souradnice-server", {"--port", attack, "@x.pdf"}, 2, attack_shown},
        {"souradnice-server", {"@missing\n"}, 2, "missing\\n"},
    };
    for (const auto& c : cases) {
        if (!path_of(c.program)) continue;
        const std::string what = std::string(c.program) + " " + c.shown;
        const ProgramRun r = run(c.program, with_files(c.args));
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
        expect_one_clean_line(r, c.program, what);
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << what << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "x.pdf")) << what;
    }
}

// Each program that takes a class code refuses a malformed one on one line
// with status 2 before it does anything else.
TEST_F(CommandLine, EveryProgramRefusesAMalformedClassCode) {
    const struct {
        const char* program;
        // The code is put in as an argument of its own even when empty, so "" tests an empty value
        // and not a missing one.
        std::vector<std::string> before, after;  // the code goes between
    } takers[] = {
        {"souradnice", {"--clock"}, {}},
        {"souradnice-replay", {"--raw", "@out", "--time"}, {"2"}},
        {"souradnice-worksheet", {"--clock"}, {"-o", "@out"}},
    };
    for (const auto& t : takers) {
        if (!path_of(t.program)) continue;
        // A good code is eleven characters, as 08:15:30.25. The list breaks one rule at a time:
        // hour 24, minute or second 60, a wrong separator, a digit too few or too many, a letter,
        // a blank before, a newline after, nothing at all, and no hundredths.
        for (const char* code : {"24:00:00.00", "12:60:00.00", "12:00:60.00", "12:00:00,00", "12-00-00.00",
                                 "12:00:00.0", "12:00:00.000", "1:00:00.00", "12:00:0a.00", "12:00:00.a0",
                                 " 12:00:00.00", "12:00:00.00\n", "", "12:00:00"}) {
            std::vector<std::string> args = t.before;
            args.push_back(code);
            args.insert(args.end(), t.after.begin(), t.after.end());
            const std::string what = std::string(t.program) + " «" + code + "»";
            const ProgramRun r = run(t.program, with_files(args));
            EXPECT_EQ(r.status, 2) << what << ": " << r.err;
            expect_one_clean_line(r, t.program, what);
            EXPECT_FALSE(fs::exists(dir / "out")) << what;
        }
    }
}

// A Czech system gets every program's help and refusals in Czech, the
// teacher's tools as much as the drill.
TEST_F(CommandLine, EveryProgramSpeaksCzechOnACzechSystem) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int status;
        const char* text;  // in stdout on success, in stderr otherwise
    };
    // The folders @site and @other are never created, so the server cases that use them also need
    // the bad option or the second folder reported ahead of the missing one.
    const std::vector<Case> cases = {
        {"souradnice-worksheet", {"--help"}, 0, "Použití: souradnice-worksheet "},
        {"souradnice-worksheet", {"--passes", "x"}, 2, "--passes chce číslo"},
#ifdef SOURADNICE_DESKTOP_PROGRAM
        {"souradnice", {"--help"}, 0, "Použití: souradnice ["},
        {"souradnice", {}, 1, "souradnice: okno nelze otevřít"},  // no display: the host's reason
#endif
#ifdef SOURADNICE_SERVER_PROGRAM
        {"souradnice-server", {"--help"}, 0, "Použití: souradnice-server "},
        {"souradnice-server", {"--timeout", "0", "@site"}, 2, "--timeout 0: není celé číslo od 1 do 3600"},
        {"souradnice-server", {"--pin", "12", "@site"}, 2, "--pin: PIN musí mít 4 až 12 číslic"},
        {"souradnice-server", {"@site", "@other"}, 2, "jen v jedné složce"},
        {"souradnice-server", {"--bogus"}, 2, "neznámá volba --bogus"},
        {"souradnice-server", {"@missing"}, 2, "taková složka neexistuje"},
        // The reasons the server's library gives, translated by the program.
        {"souradnice-server", {"--port", "8o\x1b[2J", "@site"}, 2, "--port 8o\\x1b[2J: není číslo portu"},
        {"souradnice-server", {"--listen", "", "@site"}, 2, "--listen : prázdná adresa"},
        {"souradnice-server", {"--listen", "999.1.1.1", "@site"}, 2, "není adresa IPv4 ani IPv6"},
#endif
    };
    for (const Case& c : cases) {
        const ProgramRun r = run(c.program, with_files(c.args), "cs");
        const std::string what = std::string(c.program) + " " + (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
        // Help asked for belongs on stdout and a refusal on stderr; text on the wrong stream fails
        // here.
        const std::string& shown = c.status == 0 ? r.out : r.err;
        EXPECT_NE(shown.find(c.text), std::string::npos) << what << ": " << shown;
        if (c.status != 0) expect_one_clean_line(r, c.program, what);
    }
}

// The Czech --help of each program a teacher runs: a translation that still
// names every option the English one does and fits an 80-column terminal.
TEST_F(CommandLine, CzechHelpNamesEveryOptionAndFitsTheTerminal) {
    for (const char* program : {"souradnice", "souradnice-worksheet", "souradnice-server"}) {
        if (!path_of(program)) continue;
        const ProgramRun english = run(program, {"--help"}, "en");
        const ProgramRun czech = run(program, {"--help"}, "cs");
        EXPECT_EQ(czech.status, 0) << program << ": " << czech.err;
        // A program that fell back to English would pass both the option and, probably, the width
        // checks, so the texts must differ.
        EXPECT_NE(czech.out, english.out) << program;
        // Takes each word that starts with a dash after a blank. In " --clock CODE" the search for
        // the end starts at at + 1, past the leading blank, and stops at the next one, giving "
        // --clock". Going on from end lets that closing blank open the next option. If the text
        // ends with an option, end is npos, substr() takes the rest and the next find() ends the
        // loop.
        for (std::size_t at = 0; (at = english.out.find(" -", at)) != std::string::npos;) {
            const std::size_t end = english.out.find_first_of(" ]\n", at + 1);
            const std::string option = english.out.substr(at, end - at);
            EXPECT_NE(czech.out.find(option), std::string::npos) << program << option << ":\n" << czech.out;
            at = end;
        }
        std::size_t line_start = 0, columns = 0;
        for (std::size_t i = 0; i < czech.out.size(); ++i) {
            const auto b = static_cast<unsigned char>(czech.out[i]);
            if (b == '\n') {
                // A path the help names on a line of its own is as long as
                // the place the program was installed in makes it.
                const std::string line = czech.out.substr(line_start, i - line_start);
                // The npos test comes first because an empty or all-blank line has no character to
                // look at.
                const bool path = line.find_first_not_of(' ') != std::string::npos &&
                                  line[line.find_first_not_of(' ')] == '/';
                if (!path) {
                    EXPECT_LE(columns, 80u) << program << ": " << line;
                }
                // Reset after a path line too, or its length would be added to the line that
                // follows.
                columns = 0;
                line_start = i + 1;
            } else if ((b & 0xc0) != 0x80) {
                ++columns;  // a column per character, not per UTF-8 byte
            }
        }
    }
}

#ifdef SOURADNICE_DESKTOP_PROGRAM
// Needs no path_of() check, as it is compiled only along with the desktop program. The Czech
// wording goes through the same status and one-line checks as the other refusals, so a translated
// message cannot bring back raw control characters.
TEST_F(CommandLine, CzechMessagesAreEscapedAndRefuseTwiceToo) {
    const ProgramRun code = run("souradnice", {"--clock", "\x1b[2J"}, "cs");
    EXPECT_EQ(code.status, 2);
    expect_one_clean_line(code, "souradnice", "Czech --clock");
    EXPECT_NE(code.err.find("chce kód třídy"), std::string::npos) << code.err;
    EXPECT_NE(code.err.find("\\x1b[2J"), std::string::npos) << code.err;

    // --fullscreen takes no value, so the repeat is the only thing wrong with this command line.
    const ProgramRun twice = run("souradnice", {"--fullscreen", "--fullscreen"}, "cs");
    EXPECT_EQ(twice.status, 2);
    expect_one_clean_line(twice, "souradnice", "Czech --fullscreen twice");
    EXPECT_NE(twice.err.find("dvakrát"), std::string::npos) << twice.err;
}
#endif

}  // namespace
}  // namespace souradnice
