// A request's path and headers read without trusting them: every way of
// writing ".." is refused after one decoding, controls never reach a file
// name, and gzip is taken only where the client takes it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "server/request_target.h"

namespace souradnice::server {
namespace {

using Names = std::vector<std::string>;

TEST(RequestTarget, PathsAreDecodedOnceAndNeverClimb) {
    struct Case {
        const char* sent;
        std::optional<Names> names;  // nullopt: refused
    };
    const Case cases[] = {
        {"/", Names{}},
        {"/index.html", Names{"index.html"}},
        {"/a/b.js", Names{"a", "b.js"}},
        {"//a///b.js", Names{"a", "b.js"}},
        {"/folder/", Names{"folder"}},
        {"/%C5%99.txt", Names{"\xc5\x99.txt"}},
        {"/a%20b", Names{"a b"}},
        {"/a+b", Names{"a+b"}},             // '+' is a space only in a query
        {"/%252e%252e/x", Names{"%2e%2e", "x"}},  // decoded once: a name, not a climb
        {"/...", Names{"..."}},
        {"/..a", Names{"..a"}},
        {"/../etc/passwd", std::nullopt},
        {"/a/../../etc/passwd", std::nullopt},
        {"/a/..", std::nullopt},
        {"/./index.html", std::nullopt},
        {"/%2e%2e/etc/passwd", std::nullopt},
        {"/%2E%2e/etc/passwd", std::nullopt},
        {"/.%2e/etc/passwd", std::nullopt},
        {"/..%2f..%2fetc%2fpasswd", std::nullopt},
        {"/a%2F..%2F..%2Fetc", std::nullopt},
        {"/a%00.html", std::nullopt},
        {"/a%0d%0aSet-Cookie:%20x", std::nullopt},
        {"/a%1b[31m", std::nullopt},
        {"/a%7f", std::nullopt},
        {"/a%", std::nullopt},
        {"/a%2", std::nullopt},
        {"/a%zz", std::nullopt},
        {"index.html", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto decoded = percent_decode(c.sent);
        const auto names = decoded ? site_names(*decoded) : std::nullopt;
        EXPECT_EQ(names, c.names) << c.sent;
    }
}

TEST(RequestTarget, QueryPairsAreDecodedInOrder) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(parse_query("clock=12%3A00%3A00.00&passes=3"),
              (Pairs{{"clock", "12:00:00.00"}, {"passes", "3"}}));
    EXPECT_EQ(parse_query("name=Jan+Nov%C3%A1k&flag&&x="),
              (Pairs{{"name", "Jan Nov\xc3\xa1k"}, {"flag", ""}, {"x", ""}}));
    // A pair that does not decode is left out; the others stay.
    EXPECT_EQ(parse_query("a=%zz&b=%00&c=1"), (Pairs{{"c", "1"}}));
}

TEST(RequestTarget, GzipOnlyWhereTheClientTakesIt) {
    struct Case {
        const char* header;
        bool gzip;
    };
    const Case cases[] = {
        {"gzip, deflate, br, zstd", true},  // Chromium
        {"gzip", true},
        {"GZIP", true},
        {"x-gzip", true},
        {"deflate, gzip;q=1.0, *;q=0.5", true},
        {"gzip;q=0.001", true},
        {"*", true},
        {"", false},
        {"identity", false},
        {"br, deflate", false},
        {"gzip;q=0", false},
        {"gzip; q=0.000, br", false},
        {"*;q=0", false},
        {"*, gzip;q=0", false},  // named, gzip is refused whatever '*' says
        {"gzipped", false},
    };
    for (const Case& c : cases) EXPECT_EQ(accepts_gzip(c.header), c.gzip) << '"' << c.header << '"';
}

}  // namespace
}  // namespace souradnice::server
