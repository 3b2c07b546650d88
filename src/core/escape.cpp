/*
 * Walks the text once from front to back, copying what may be shown and spelling out the rest. For
 * a byte of 80h or above, utf8_sequence decides whether a whole sequence starts there: if so it is
 * copied in one piece, if not that one byte goes through append_hex and the walk resumes at the
 * next.
 */
#include "core/escape.h"

#include <cstddef>

namespace souradnice {
namespace {

void append_hex(std::string& out, unsigned char byte) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// The length of the well-formed UTF-8 sequence at text[at] (2 to 4), or 0:
// no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // E0 80 80 would spell U+0000 in three bytes, so E0 needs a second byte from A0h; ED A0 80
        // would be the surrogate U+D800, so ED stops at 9Fh.
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    }
    // Must come before byte(1) is read: a sequence cut off by the end of the text gives 0 here.
    if (length == 0 || at + length > text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    return length;
}

}  // namespace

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
        else if (const std::size_t length = utf8_sequence(text, i); length == 0) append_hex(out, byte);
        else if (byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            // U+009B, bytes C2 9B, comes out as \xc2\x9b. text[i + 1] exists, as length is 2 here.
            append_hex(out, byte);  // a C1 control
            append_hex(out, static_cast<unsigned char>(text[i + 1]));
            i += 2;
            continue;
        } else {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        ++i;
    }
    return out;
}

}  // namespace souradnice
