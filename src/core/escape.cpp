#include "core/escape.h"

#include <cstddef>

#include "core/utf8.h"

namespace souradnice {
namespace {

void append_hex(std::string& out, unsigned char byte) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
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
        else if (const auto decoded = decode_utf8_at(text, i); !decoded) append_hex(out, byte);
        else if (byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            append_hex(out, byte);  // a C1 control
            append_hex(out, static_cast<unsigned char>(text[i + 1]));
            i += 2;
            continue;
        } else {
            out.append(text.substr(i, decoded->length));
            i += decoded->length;
            continue;
        }
        ++i;
    }
    return out;
}

}  // namespace souradnice
