// Text from outside (an argument, a file name, a key file, a request line) as
// a program may echo it: on one line, and with nothing a terminal would act
// on. Shared by every program's messages and the classroom server's log.
#pragma once

#include <string>
#include <string_view>

namespace souradnice {

// Control characters shown escaped: "\n", "\r", "\t", other C0 bytes and DEL
// as "\x1b"-style hex, the C1 controls U+0080..U+009F (which some terminals
// obey) as the hex of their two UTF-8 bytes, and any byte that is not part of
// well-formed UTF-8 as its hex, and so are the characters that show nothing
// (invisible() below), whose UTF-8 bytes are given in hex: a U+202E would
// turn the rest of a log line around. Everything else, Czech letters and
// backslashes (a Windows path) included, is kept as it is.
std::string escape_controls(std::string_view text);

// Whether a character is one that shows nothing or changes how its
// neighbours show: the format characters (direction marks, overrides and
// isolates, zero-width spaces and joiners, the soft hyphen, the byte-order
// mark, tags), the line and paragraph separators, the variation selectors
// and the fillers that are blank by design (Hangul, Mongolian).
bool invisible(char32_t c);

}  // namespace souradnice
