// The site's files as the server hands them out, without a socket: nothing
// outside the folder however the path is written or linked, no listings,
// gzip twins only when they hold their file, and caching headers by name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "server/static_site.h"
#include "site_fixture.h"

namespace souradnice::server {
namespace {

namespace fs = std::filesystem;

std::string header_of(const SiteAnswer& answer, const std::string& name) {
    for (const auto& [key, value] : answer.headers) {
        if (key == name) return value;
    }
    return "";
}

std::string body_of(const SiteAnswer& answer) {
    if (answer.bytes) return *answer.bytes;
    std::string body(answer.size, '\0');
    EXPECT_EQ(::pread(answer.file.get(), body.data(), body.size(), 0), static_cast<ssize_t>(body.size()));
    return body;
}

std::string gzip(const std::string& text) {
    std::string out(compressBound(text.size()) + 32, '\0');
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Each case with the files held in memory, and with none held (opened at
// each request).
class Site : public ::testing::TestWithParam<std::uint64_t> {
protected:
    Site() {
        folder.write("site/index.html", "<p>page</p>");
        folder.write("site/souradnice.js", "let x = 1;");
        folder.write("site/souradnice.js.gz", gzip("let x = 1;"));
        folder.write("site/icon.png", "PNG");
        folder.write("site/souradnice.3f2a9c1d.wasm", "module");
        folder.write("site/sub/index.html", "<p>sub</p>");
        folder.write("site/empty/.keep", "");
        folder.write("secret.txt", "outside");
        fs::create_symlink(folder.path() / "secret.txt", folder.path() / "site/linked-out.txt");
        fs::create_symlink(folder.path(), folder.path() / "site/up");
        fs::create_symlink("souradnice.js", folder.path() / "site/linked-in.js");
        ::mkfifo((folder.path() / "site/pipe.html").c_str(), 0600);
    }

    SiteAnswer get(const std::string& path, const std::string& encodings = "", const std::string& tags = "") {
        return StaticSite(folder.path() / "site", GetParam()).answer(path, encodings, tags);
    }

    testing::ScratchFolder folder;
};

TEST_P(Site, ServesOnlyWhatIsInsideTheFolder) {
    struct Case {
        const char* path;
        int status;
    };
    const Case cases[] = {
        {"/", 200},
        {"/index.html", 200},
        {"/sub/", 200},
        {"/linked-in.js", 200},       // a link that stays inside
        {"/linked-out.txt", 404},     // one that leads out
        {"/up/secret.txt", 404},      // a linked folder that leads out
        {"/../secret.txt", 400},
        {"/sub/../../secret.txt", 400},
        {"/empty/", 404},             // a folder without its page: no listing
        {"/empty/.keep", 200},
        {"/pipe.html", 404},          // no file: refused without waiting for a writer
        {"/missing.js", 404},
        {"no-slash", 400},
    };
    for (const Case& c : cases) EXPECT_EQ(get(c.path).status, c.status) << c.path;
    EXPECT_EQ(body_of(get("/")), "<p>page</p>");
    EXPECT_EQ(body_of(get("/sub/")), "<p>sub</p>");
    EXPECT_EQ(body_of(get("/linked-in.js")), "let x = 1;");
}

TEST_P(Site, AFolderWithoutItsSlashMovesToIt) {
    const SiteAnswer answer = get("/sub");
    EXPECT_EQ(answer.status, 301);
    EXPECT_EQ(header_of(answer, "Location"), "/sub/");
    // Its own path, never the one sent: "//host" would leave the site.
    folder.write("site/a b/index.html", "x");
    EXPECT_EQ(header_of(get("//a b"), "Location"), "/a%20b/");
}

TEST_P(Site, SendsTheGzipTwinToAClientThatTakesIt) {
    const SiteAnswer plain = get("/souradnice.js", "br");
    EXPECT_FALSE(plain.gzip);
    EXPECT_EQ(body_of(plain), "let x = 1;");
    EXPECT_EQ(header_of(plain, "Vary"), "Accept-Encoding");
    EXPECT_EQ(header_of(plain, "Content-Encoding"), "");
    const SiteAnswer packed = get("/souradnice.js", "gzip, deflate");
    EXPECT_TRUE(packed.gzip);
    EXPECT_EQ(body_of(packed), gzip("let x = 1;"));
    EXPECT_EQ(header_of(packed, "Content-Encoding"), "gzip");
    EXPECT_EQ(header_of(packed, "Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_NE(header_of(packed, "ETag"), header_of(plain, "ETag"));
    // A file without a twin has no variants.
    EXPECT_EQ(header_of(get("/index.html", "gzip"), "Vary"), "");
}

TEST_P(Site, NeverSendsATwinThatNoLongerHoldsItsFile) {
    // Same length, other contents, the twin written after: only its CRC tells.
    folder.write("site/souradnice.js", "let y = 2;");
    EXPECT_FALSE(get("/souradnice.js", "gzip").gzip);
    EXPECT_EQ(body_of(get("/souradnice.js", "gzip")), "let y = 2;");
    folder.write("site/souradnice.js", "let x = 1; // longer");
    EXPECT_FALSE(get("/souradnice.js", "gzip").gzip);
    folder.write("site/souradnice.js.gz", "not gzip at all");
    EXPECT_FALSE(get("/souradnice.js", "gzip").gzip);
    // Made again for the new contents, it is sent again.
    folder.write("site/souradnice.js.gz", gzip("let x = 1; // longer"));
    EXPECT_TRUE(get("/souradnice.js", "gzip").gzip);
}

TEST_P(Site, CachingLetsANewBuildShowAtOnce) {
    // Asked again each time, answered 304 while unchanged.
    const SiteAnswer first = get("/index.html");
    EXPECT_EQ(header_of(first, "Cache-Control"), "no-cache");
    const std::string tag = header_of(first, "ETag");
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(get("/index.html", "", tag).status, 304);
    EXPECT_EQ(get("/index.html", "", "\"other\", W/" + tag).status, 304);
    EXPECT_EQ(get("/index.html", "", "\"other\"").status, 200);
    // A rebuilt file is a new tag.
    folder.write("site/index.html", "<p>new build</p>");
    const SiteAnswer rebuilt = get("/index.html", "", tag);
    EXPECT_EQ(rebuilt.status, 200);
    EXPECT_EQ(body_of(rebuilt), "<p>new build</p>");
    // A name with a hash of its contents is kept.
    EXPECT_EQ(header_of(get("/souradnice.3f2a9c1d.wasm"), "Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(header_of(get("/souradnice.3f2a9c1d.wasm"), "Content-Type"), "application/wasm");
}

TEST_P(Site, AFileChangedSinceItWasReadIsNeverSentUnderItsOldTag) {
    StaticSite site(folder.path() / "site", GetParam());
    const std::string tag = header_of(site.answer("/index.html", "", ""), "ETag");
    folder.write("site/index.html", "<p>changed in place</p>");
    const SiteAnswer answer = site.answer("/index.html", "", "");
    if (GetParam() > 0) {
        // Held: the bytes read, under the tag they were read with.
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(body_of(answer), "<p>page</p>");
        EXPECT_EQ(header_of(answer, "ETag"), tag);
    } else {
        EXPECT_EQ(answer.status, 404);  // opened: no longer the file indexed
    }
    // Read again, it is the new file.
    site.refresh();
    const SiteAnswer again = site.answer("/index.html", "", "");
    EXPECT_EQ(body_of(again), "<p>changed in place</p>");
    EXPECT_NE(header_of(again, "ETag"), tag);
}

INSTANTIATE_TEST_SUITE_P(HeldAndOpened, Site, ::testing::Values(std::uint64_t{256} << 20, std::uint64_t{0}));

TEST(SiteNames, HashedNamesAreThoseWithAHexPart) {
    struct Case {
        const char* name;
        bool hashed;
    };
    const Case cases[] = {
        {"souradnice.3f2a9c1d.wasm", true},
        {"souradnice-3f2a9c1d0b.js", true},
        {"0123abcd.js", true},
        {"souradnice.wasm", false},
        {"service-worker.js", false},
        {"index.html", false},
        {"icon-maskable-512.png", false},
        {"report-20261225.pdf", false},   // digits only: a date
        {"deadbeefcafe.js", false},       // letters only: a word
        {"souradnice.3F2A9C1D.wasm", false},
        {"souradnice.3f2a9c1.wasm", false},  // 7 digits
        {"3f2a9c1d", false},              // no extension
    };
    for (const Case& c : cases) EXPECT_EQ(is_hashed_name(c.name), c.hashed) << c.name;
}

}  // namespace
}  // namespace souradnice::server
