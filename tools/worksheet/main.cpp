// souradnice-worksheet: printed worksheets for a class code. Each of the first
// N reading passes of the code gets a page with its plane and a table to fill
// in; an answer key follows.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "pass/pass.h"
#include "worksheet/reading_passes.h"
#include "worksheet/worksheet.h"
#include "core/escape.h"
#include "pdf.h"
#include "platform/messages.h"

namespace {

using souradnice::fill;
using souradnice::Messages;

using souradnice::pass_shape::max_passes;

const char* usage(const Messages& messages) {
    return messages.translate(
    "Usage: souradnice-worksheet --clock HH:MM:SS.CC [--passes N] -o FILE.pdf\n"
    "Writes A4 worksheets of the reading exercise for a class code: a page for\n"
    "each of its first N passes (the plane in printing colours and a table to\n"
    "fill in), then the answer key.\n"
    "\n"
    "  --clock HH:MM:SS.CC  the class code (as given to souradnice --clock)\n"
    "  --passes N           how many passes, 1 to 50 (default 1)\n"
    "  -o FILE.pdf          where to write the PDF\n");
}

// Thrown while the arguments are parsed and caught in main, which prints the message and returns
// 2. It does not derive from std::exception, so a handler for that type would miss it.
struct UsageError {
    std::string message;
};

// code and output start empty so that parse_options can tell a missing option from a given one;
// once it returns, both are set and main dereferences them unchecked.
struct Options {
    std::optional<souradnice::TimeOfDay> code;
    int passes = 1;
    std::optional<std::string> output;
};

// Accepts one or two decimal digits with a value from 1 to max_passes, and throws UsageError for
// anything else.
int parse_count(const Messages& messages, std::string_view text) {
    int n = 0;
    // The length limit keeps the number at 99 or below, so the arithmetic cannot overflow.
    if (text.empty() || text.size() > 2) n = -1;
    // -1 marks bad text and sticks, because a digit is added only while n >= 0: "12" goes 1, 12,
    // while "x5" goes -1, -1. "07" gives 7.
    for (const char c : text) n = c >= '0' && c <= '9' && n >= 0 ? n * 10 + (c - '0') : -1;
    if (n < 1 || n > max_passes)
        throw UsageError{fill(messages.translate("--passes wants a number from 1 to %s, not '%s'"),
                              {std::to_string(max_passes), text})};
    return n;
}

Options parse_options(const Messages& messages, int argc, char** argv) {
    Options options;
    // passes already holds its default of 1, so its value cannot show whether the option was
    // given.
    bool passes_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument and moves the loop's own i past it, even when it looks like an
        // option: "-o --passes" names a file "--passes". arg still views the option itself, so
        // messages name the right one.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError{fill(messages.translate("%s needs a value"), {arg})};
            return argv[++i];
        };
        // Every option counts once: a second one is refused, not silently kept.
        auto once = [&](bool given) {
            if (given) throw UsageError{fill(messages.translate("%s given twice"), {arg})};
        };
        if (arg == "--clock") {
            once(options.code.has_value());
            const std::string text = value();
            options.code = souradnice::parse_class_code(text);
            if (!options.code)
                throw UsageError{fill(messages.translate("--clock wants a class code HH:MM:SS.CC, "
                                                         "e.g. 08:15:30.25, not '%s'"),
                                      {text})};
        } else if (arg == "--passes") {
            once(passes_given);
            passes_given = true;
            options.passes = parse_count(messages, value());
        } else if (arg == "-o" || arg == "--output") {
            // Both spellings set the same field, so the message names the pair instead of the one
            // typed last.
            if (options.output) throw UsageError{fill(messages.translate("%s given twice"), {"-o/--output"})};
            options.output = value();
        } else {
            throw UsageError{fill(messages.translate("unknown option %s"), {arg})};
        }
    }
    // Checked only after the loop, so the options may come in any order.
    if (!options.code)
        throw UsageError{messages.translate("--clock is needed: the class code of the worksheets")};
    if (!options.output) throw UsageError{messages.translate("-o is needed: the PDF file to write")};
    return options;
}

// One line on standard error, whatever the user's text held.
void complain(std::string_view message) {
    std::fprintf(stderr, "souradnice-worksheet: %s\n", souradnice::escape_controls(message).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const auto messages = Messages::start(argv[0], souradnice::built_in_catalogues());
    Options options;
    try {
        // Help is looked for before parsing, so it wins over mistakes elsewhere: "--passes 99
        // --help" prints the usage and returns 0.
        for (int i = 1; i < argc; ++i)
            if (std::string_view(argv[i]) == "--help") {
                std::fputs(usage(messages), stdout);
                return 0;
            }
        options = parse_options(messages, argc, argv);
    } catch (const UsageError& error) {
        complain(error.message);
        return 2;
    }
    try {
        const auto passes = souradnice::reading_passes(*options.code, options.passes);
        const std::string error = souradnice::worksheet::write_pdf(
            *options.output, souradnice::format_class_code(*options.code), passes);
        // write_pdf reports its failures as text, and an empty string means success; exceptions
        // are handled below with the same exit status, 1.
        if (!error.empty()) {
            complain(error);
            return 1;
        }
    } catch (const std::exception& error) {
        complain(error.what());
        return 1;
    }
    return 0;
}
