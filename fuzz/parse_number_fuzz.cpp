// Any byte string as a typed entry: the result is one of the four kinds, a
// value is a finite single that is never -0, and it reprints and reads back.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/numbers.h"
#include "services/parse.h"

using souradnice::ParseResult;
using Kind = ParseResult::Kind;

namespace {

[[noreturn]] void fail(const char* what, std::string_view entry) {
    std::fprintf(stderr, "parse_number: %s for the entry \"", what);
    for (unsigned char c : entry) std::fprintf(stderr, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
    std::fprintf(stderr, "\"\n");
    std::abort();
}

bool valid_kind(Kind k) {
    return k == Kind::value || k == Kind::invalid || k == Kind::overflow || k == Kind::type_error;
}

bool same(const ParseResult& a, const ParseResult& b) {
    if (a.kind != b.kind) return false;
    return a.kind != Kind::value || std::bit_cast<std::uint32_t>(a.value) == std::bit_cast<std::uint32_t>(b.value);
}

char last_non_blank(std::string_view entry) {
    const auto at = entry.find_last_not_of(' ');
    return at == std::string_view::npos ? '\0' : entry[at];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Line input never gives more than 255 characters; longer texts only
    // slow the search down.
    if (size > 255) return 0;
    const std::string_view entry(reinterpret_cast<const char*>(data), size);

    const ParseResult result = souradnice::parse_number(entry);
    if (!valid_kind(result.kind)) fail("a result of no known kind", entry);
    if (!same(result, souradnice::parse_number(entry))) fail("a different result the second time", entry);

    // Blanks around the entry are skipped before and after the number.
    if (size <= 253) {
        const std::string padded = " " + std::string(entry) + " ";
        if (!same(result, souradnice::parse_number(padded))) fail("another result with blanks around", entry);
    }

    if (result.kind != Kind::value) return 0;
    const float v = result.value;
    if (!std::isfinite(v)) fail("a value that is not finite", entry);
    if (v == 0 && std::signbit(v)) fail("-0", entry);

    // Type marks promise whole numbers.
    const char mark = last_non_blank(entry);
    if (mark == '%' && (v != std::floor(v) || v < -32768 || v > 32767))
        fail("a '%' value that is no 16-bit integer", entry);
    if (mark == '&' && (v != std::floor(v) || std::fabs(v) > 2147483648.0f))
        fail("a '&' value that is no 32-bit integer", entry);

    // The string form reads back as (nearly) the same value: it keeps seven
    // significant digits.
    const std::string text = souradnice::number_to_text(v);
    if (text.empty() || text.size() > 14) fail("a string form of odd length", entry);
    if ((text[0] == '-') != (v < 0) || (text[0] != '-' && text[0] != ' '))
        fail("a wrong sign position in the string form", entry);
    const ParseResult back = souradnice::parse_number(text);
    if (back.kind != Kind::value) fail("a string form that does not read back", entry);
    const double error = std::fabs(static_cast<double>(back.value) - v);
    if (error > 6e-7 * std::fabs(v) + 0x1p-149) fail("a string form that reads back as another value", entry);
    return 0;
}
