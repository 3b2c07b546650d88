/*
 * Builds catalogue files in memory and checks how messages are found in them and filled in.
 * mo_file lays out a complete file in either byte order, and the look-up tests read it back whole,
 * cut short or with one byte changed. The other tests cover the steps around a look-up: choosing
 * the language, listing the folders to search and putting arguments into the text.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace souradnice {
namespace {

// A catalogue file as msgfmt lays it out: the header, the originals' table,
// the translations' table, then the texts, each followed by a NUL.
std::vector<unsigned char> mo_file(std::vector<std::pair<std::string, std::string>> entries,
                                   bool big_endian = false) {
    // A catalogue keeps its originals in sorted order so that a reader can search by halves. The
    // entries are a copy, so the caller's list keeps its own order.
    std::sort(entries.begin(), entries.end());
    std::vector<unsigned char> bytes;
    auto word = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            // The value 28 is written as 1c 00 00 00 in little-endian order and as 00 00 00 1c in
            // big-endian order.
            const int shift = big_endian ? 24 - 8 * i : 8 * i;
            bytes.push_back(static_cast<unsigned char>(value >> shift));
        }
    };
    const auto count = static_cast<std::uint32_t>(entries.size());
    // The header is seven words of 4 bytes, hence 28, and a table entry is two words. Four entries
    // put the translations' table at 60 and the texts at 92.
    const std::uint32_t originals = 28, translations = originals + 8 * count;
    std::uint32_t text_at = translations + 8 * count;
    // The magic number goes through word() like the rest, so its bytes reveal the byte order to
    // the reader.
    word(0x950412de);
    word(0);
    word(count);
    word(originals);
    word(translations);
    word(0);  // no hash table
    word(0);
    std::string texts;
    // The first pass writes the originals' table and the second the translations'. Both append to
    // the same texts, so the offsets run on from one table to the next.
    for (const bool translated : {false, true})
        for (const auto& [original, translation] : entries) {
            const std::string& text = translated ? translation : original;
            // The length leaves out the closing NUL.
            word(static_cast<std::uint32_t>(text.size()));
            // Taken before the text is appended, so it is where this text will start, counted from
            // the start of the file.
            word(text_at + static_cast<std::uint32_t>(texts.size()));
            texts += text;
            texts += '\0';
        }
    bytes.insert(bytes.end(), texts.begin(), texts.end());
    return bytes;
}

// The entry with the empty original is the catalogue's header. Sorting puts "unknown option %s"
// last, which the cut-off checks below depend on.
const std::vector<std::pair<std::string, std::string>> czech = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"unknown option %s", "neznámá volba %s"},
    {"Usage: souradnice\n", "Použití: souradnice\n"},
    {"-o is needed", "chybí -o"},
};

TEST(Catalogue, FindsEachTranslationInEitherByteOrder) {
    for (const bool big_endian : {false, true}) {
        const auto mo = mo_file(czech, big_endian);
        for (const auto& [original, translation] : czech) {
            if (original.empty()) continue;
            const auto found = look_up(mo, original);
            ASSERT_TRUE(found) << original;
            EXPECT_EQ(*found, translation);
            EXPECT_EQ(found->data()[found->size()], '\0') << "a C string for the caller";
        }
        // The header is no message, and a text the catalogue lacks stays untranslated.
        EXPECT_FALSE(look_up(mo, ""));
        // The beginning of a stored original is not a match.
        EXPECT_FALSE(look_up(mo, "unknown option"));
        EXPECT_FALSE(look_up(mo, "zzz"));
    }
}

TEST(Catalogue, BrokenFilesTranslateNothing) {
    const auto whole = mo_file(czech);
    auto cut = [&](std::size_t size) { return std::vector<unsigned char>(whole.begin(), whole.begin() + size); };
    auto changed = [&](std::size_t at, unsigned char value) {
        auto bytes = whole;
        bytes[at] = value;
        return bytes;
    };
    // The offsets follow the layout for four entries. Byte 8 is the low byte of the count, so 4
    // becomes 255. Byte 49 lies in the offset of the third original and moves it beyond the file.
    // A cut at 40 ends inside the originals' table.
    const std::vector<std::pair<const char*, std::vector<unsigned char>>> broken = {
        {"empty", {}},
        {"header only in part", cut(12)},
        {"no magic", changed(0, 0)},
        {"tables cut off", cut(40)},
        {"texts cut off", cut(whole.size() - 10)},
        {"a count past the tables", changed(8, 0xff)},
        {"an offset past the end", changed(28 + 8 * 2 + 4 + 1, 0xff)},
        {"a text without its NUL", changed(whole.size() - 1, 'x')},
    };
    for (const auto& [what, bytes] : broken)
        for (const auto& [original, translation] : czech)
            if (const auto found = look_up(bytes, original)) {
                // What is still found is whole.
                EXPECT_EQ(*found, translation) << what;
            }
    EXPECT_FALSE(look_up(changed(0, 0), "unknown option %s"));
    EXPECT_FALSE(look_up(cut(whole.size() - 1), "unknown option %s")) << "the last text lost its NUL";
    EXPECT_TRUE(look_up(cut(whole.size() - 1), "-o is needed")) << "the others are whole";
}

TEST(Catalogue, LanguageChosenAsGettextChoosesIt) {
    const std::string_view languages[] = {"cs", "sk"};
    struct Case {
        const char* preferred;  // LANGUAGE
        const char* locale;     // LC_ALL, LC_MESSAGES or LANG
        // An index into languages; empty means that the messages stay untranslated.
        std::optional<std::size_t> chosen;
    };
    // Only the language part decides, so "sk_SK@euro" counts as "sk". Empty items in the list are
    // passed over, and "C.UTF-8" does not switch the list off as plain "C" does.
    const Case cases[] = {
        {"", "cs_CZ.UTF-8", 0},
        {"", "cs", 0},
        {"", "sk_SK@euro", 1},
        {"", "en_GB.UTF-8", std::nullopt},
        {"", "", std::nullopt},
        {"sk:cs", "cs_CZ.UTF-8", 1},
        {"de:cs", "en_US.UTF-8", 0},
        {"::cs_CZ", "C.UTF-8", 0},
        {"de:fr", "cs_CZ.UTF-8", 0},  // the locale after the list
        {"cs", "C", std::nullopt},    // the C locale is English whatever the list says
        {"cs", "POSIX", std::nullopt},
        {"csb", "csb_PL", std::nullopt},  // Kashubian is not Czech
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_language(c.preferred, c.locale, languages), c.chosen)
            << "LANGUAGE=" << c.preferred << " locale " << c.locale;
}

TEST(Catalogue, LookedForBesideTheProgramBeforeTheConfiguredFolder) {
    const auto folders = catalogue_folders("/opt/souradnice/bin/souradnice");
    // An assertion, because the lines below index the list.
    ASSERT_EQ(folders.size(), 4u);
    // An install under any prefix, the build tree (from app/ or its top),
    // then the folder of the configured prefix.
    EXPECT_EQ(folders[0], std::filesystem::path("/opt/souradnice/share/locale"));
    EXPECT_EQ(folders[1], std::filesystem::path("/opt/souradnice/locale"));
    EXPECT_EQ(folders[2], std::filesystem::path("/opt/souradnice/bin/locale"));
    // The configured prefix depends on the build, so only the form of the path is checked.
    EXPECT_TRUE(folders[3].is_absolute());
    EXPECT_EQ(folders[3].filename(), "locale");
}

// Inserted text is not searched again, so the mark inside "x%sy" survives. A mark without an
// argument stays, and a surplus argument is ignored.
TEST(Catalogue, FillsEachMarkInTurn) {
    EXPECT_EQ(fill("--passes wants 1 to %s, not '%s'", {"50", "x%sy"}), "--passes wants 1 to 50, not 'x%sy'");
    EXPECT_EQ(fill("unknown option %s", {"-x"}), "unknown option -x");
    EXPECT_EQ(fill("%s%s", {"a"}), "a%s");
    EXPECT_EQ(fill("no mark", {"a"}), "no mark");
}

}  // namespace
}  // namespace souradnice
