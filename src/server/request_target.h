// What a request line's target and headers say, read without trusting them:
// percent escapes decoded once and checked, the site's path split into names
// that cannot climb out of it, the encodings a client takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace souradnice::server {

// The percent escapes of a path or query part decoded. Refused (nullopt): a
// '%' without two hex digits after it, and any control character it would
// give (NUL, CR, LF, ...), which no file name of a site needs.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space = false);

// A decoded path split into its names under the site's root, empty names
// ("//") dropped. Refused: a path that does not start with '/', and "." or
// ".." as a name, however they were written (%2e%2e, %2f.., ...).
std::optional<std::vector<std::string>> site_names(std::string_view decoded_path);

// A query ("a=1&b=x%20y") as decoded names and values, in their order; a
// pair that does not decode is left out.
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query);

// Whether an Accept-Encoding header takes gzip ("gzip", "*", not "gzip;q=0").
bool accepts_gzip(std::string_view accept_encoding);

}  // namespace souradnice::server
