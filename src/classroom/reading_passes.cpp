#include "classroom/reading_passes.h"

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "classroom/key_script.h"
#include "classroom/screen_text.h"
#include "classroom/worksheet.h"
#include "drill/drill.h"
#include "hosts/script_host.h"
#include "services/context.h"
#include "services/program.h"

namespace souradnice {
namespace {

// The screen the drill stops on when `keys` are used up.
Screen screen_after(std::string_view keys, const TimeOfDay& code) {
    KeyScript script = parse_key_script(keys);
    ScriptHost host(std::move(script.keys), code);
    Services services(host);
    try {
        run_program(services, run_drill);
    } catch (const KeysExhausted&) {
        return services.screen;
    }
    throw std::runtime_error("the drill ended instead of waiting for a key");
}

}  // namespace

std::string result_line(const Screen& screen, int row) {
    std::string line;
    for (int column = 1; column <= Screen::text_columns; ++column) {
        const std::optional<std::uint8_t> b = cell_char(screen, row, column);
        if (!b || *b >= 0x80) return {};
        line.push_back(static_cast<char>(*b));
        if (*b == ']') break;
    }
    // The result lines are letters, digits, signs and brackets: plain ASCII.
    if (line.empty() || line.back() != ']') return {};
    return line;
}

std::vector<ReadingPass> reading_passes(const TimeOfDay& code, int count) {
    std::vector<ReadingPass> passes;
    // Menu key 2 starts the exercise; in each pass any key (x) shows the
    // results and A asks for the next pass.
    std::string keys = "2";
    for (int n = 1; n <= count; ++n) {
        ReadingPass pass;
        pass.screen = std::make_shared<const Screen>(screen_after(keys, code));
        keys += "x";
        const Screen results = screen_after(keys, code);
        for (int i = 0; i < worksheet::points_per_pass; ++i) {
            const int row = screen_layout::first_result_row + i;
            std::string line = result_line(results, row);
            if (line.empty())
                throw std::runtime_error("pass " + std::to_string(n) + ": no result line on row " +
                                         std::to_string(row));
            pass.answers.push_back(std::move(line));
        }
        passes.push_back(std::move(pass));
        keys += "a";
    }
    return passes;
}

}  // namespace souradnice
