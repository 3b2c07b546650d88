/*
 * Rewrites text for one-line display in a single pass, choosing by the byte at i: short escapes,
 * hex, or a plain copy. Bytes from 0x80 up are decoded first, and the whole character is then
 * escaped or kept.
 */
#include "core/escape.h"

#include <cstddef>

#include "core/utf8.h"

namespace souradnice {
namespace {

void append_hex(std::string& out, unsigned char byte) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    // High half first: 0x1b gives digits[1] and digits[11], so "\x1b".
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

}  // namespace

bool invisible(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    // Must stay in ascending order without overlaps, because the loop below stops at the first
    // range that starts past c.
    static constexpr Range ranges[] = {
        {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD},
        {0x070F, 0x070F}, {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
        {0x180B, 0x180F}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    for (const Range& range : ranges) {
        if (c < range.first) return false;
        if (c <= range.last) return true;
    }
    return false;
}

std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') out += "\\n";
        else if (byte == '\r') out += "\\r";
        else if (byte == '\t') out += "\\t";
        else if (byte < 0x20 || byte == 0x7f) append_hex(out, byte);
        else if (byte < 0x80) out += text[i];
        else if (const auto decoded = decode_utf8_at(text, i); !decoded) append_hex(out, byte);
        else if (byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            // Decoding has already succeeded, so the byte after 0xc2 exists; U+009B comes out as
            // "\xc2\x9b".
            append_hex(out, byte);  // a C1 control
            append_hex(out, static_cast<unsigned char>(text[i + 1]));
            i += 2;
            continue;
        } else if (invisible(decoded->c)) {
            for (std::size_t k = 0; k < decoded->length; ++k) append_hex(out, static_cast<unsigned char>(text[i + k]));
            i += decoded->length;
            continue;
        } else {
            out.append(text.substr(i, decoded->length));
            i += decoded->length;
            continue;
        }
        // Reached by the cases that use up one byte. After a malformed byte, decoding starts again
        // at the very next one, so valid characters behind it are kept.
        ++i;
    }
    return out;
}

}  // namespace souradnice
