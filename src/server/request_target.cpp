/*
 * Reads the text parts of a request: percent escapes, the path, the query and Accept-Encoding. The
 * functions share no state and work on views of the caller's text. site_names takes a path that is
 * already decoded and does not decode again, so percent_decode has to run first; parse_query goes
 * the other way, splitting the raw query and then decoding each part itself.
 */
#include "server/request_target.h"

#include <algorithm>
#include <cctype>

namespace souradnice::server {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // The casts matter: tolower is undefined for a negative char, which bytes above 127 are where
    // char is signed.
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must be there: in "%4" i + 2 equals the size 2 and is refused, while
            // "%41" has size 3 and passes.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plus_is_space) {
            c = ' ';
        }
        // Checked after decoding, so a raw control character and an escaped one (%0A) are refused
        // alike. Bytes from 0x80 up, such as UTF-8, pass.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return std::nullopt;
        decoded.push_back(c);
    }
    return decoded;
}

std::optional<std::vector<std::string>> site_names(std::string_view decoded_path) {
    if (decoded_path.empty() || decoded_path.front() != '/') return std::nullopt;
    std::vector<std::string> names;
    std::size_t start = 0;
    // With <=, a trailing '/' gives one last empty name, which is dropped; end + 1 then exceeds
    // the size and ends the loop. "/a//b/" gives "a" and "b".
    while (start <= decoded_path.size()) {
        std::size_t end = decoded_path.find('/', start);
        if (end == std::string_view::npos) end = decoded_path.size();
        const std::string_view name = decoded_path.substr(start, end - start);
        if (name == "." || name == "..") return std::nullopt;
        if (!name.empty()) names.emplace_back(name);
        start = end + 1;
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!query.empty()) {
        std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        // Cutting at '&' and '=' before decoding keeps an escaped %26 or %3D inside its name or
        // value.
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        auto name = percent_decode(pair.substr(0, equals), true);
        // Only the first '=' separates: "a=b=c" gives "a" and "b=c", and "a" alone gets an empty
        // value.
        auto value = percent_decode(equals == std::string_view::npos ? "" : pair.substr(equals + 1), true);
        if (name && value) pairs.emplace_back(std::move(*name), std::move(*value));
    }
    return pairs;
}

bool accepts_gzip(std::string_view accept_encoding) {
    bool gzip = false;
    bool any = false;
    bool gzip_named = false;
    while (!accept_encoding.empty()) {
        const std::size_t comma = accept_encoding.find(',');
        std::string_view item = accept_encoding.substr(0, comma);
        accept_encoding = comma == std::string_view::npos ? std::string_view{} : accept_encoding.substr(comma + 1);
        const std::size_t semicolon = item.find(';');
        const std::string_view coding = trim(item.substr(0, semicolon));
        // "q=0" (also "q=0.0", "q=0.000") refuses the coding; any other weight takes it.
        bool refused = false;
        if (semicolon != std::string_view::npos) {
            std::string_view parameter = trim(item.substr(semicolon + 1));
            if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
                const std::string_view weight = trim(parameter.substr(2));
                refused = !weight.empty() && weight.find_first_not_of("0.") == std::string_view::npos;
            }
        }
        if (equal_ignoring_case(coding, "gzip") || equal_ignoring_case(coding, "x-gzip")) {
            gzip_named = true;
            gzip = !refused;
        } else if (coding == "*") {
            any = !refused;
        }
    }
    // A coding named outright outweighs "*" in whatever order they come: "gzip;q=0, *" gives
    // false, "*" alone true, an empty header false.
    return gzip_named ? gzip : any;
}

}  // namespace souradnice::server
