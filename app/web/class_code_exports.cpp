#include "class_code_exports.h"

#include <emscripten.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "pass/pass.h"

namespace souradnice {

std::optional<TimeOfDay> read_class_code(const char* text, int length) {
    if (!text || length < 0) return std::nullopt;
    return parse_class_code(std::string_view(text, static_cast<std::size_t>(length)));
}

}  // namespace souradnice

using namespace souradnice;

// The class code as hundredths of a second since midnight; -1 when the text
// is no class code.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_class_code(const char* text, int length) {
    const std::optional<TimeOfDay> code = read_class_code(text, length);
    return code ? hundredths_since_midnight(*code) : -1;
}

// A class code given in hundredths since midnight, written HH:MM:SS.CC.
// Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* souradnice_format_class_code(int hundredths) {
    static std::string text;
    text = format_class_code(time_of_day_at(hundredths));
    return text.c_str();
}

// The most passes one worksheet prints.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_max_passes() { return pass_shape::max_passes; }
