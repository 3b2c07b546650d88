// What a teacher reads on the printed worksheets, read back from the PDF with
// poppler's pdfinfo and pdftotext, for several class codes and pass counts:
// the pages, their headers, the table's letters, the answer key against the
// results screens the replay tool shows for the same code, and every word
// inside the page's margins.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/screen_text.h"
#include "worksheet/worksheet.h"
#include "support/files.h"
#include "support/program_run.h"

namespace souradnice::worksheet {
namespace {

namespace fs = std::filesystem;
using souradnice::testing::ProgramRun;
using souradnice::testing::run_program_file;
using souradnice::testing::slurp;

// Gives the test a folder named after the process. The files in it are reused under the same
// names, so a sheet or dump must be read before the next one overwrites it.
class WorksheetContents : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("worksheet_contents_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // The result lines of pass n as the replay's results screen shows them.
    std::vector<std::string> shown_answers(const std::string& code, int n) {
        // "2x" reaches the results of pass 1 and each further "ax" those of the next pass: n = 3
        // gives "2xaxax". The replay starts from the beginning on every call.
        std::string keys = "2x";
        for (int k = 1; k < n; ++k) keys += "ax";
        const fs::path raw = dir / "results.raw";
        const ProgramRun r = run_program_file(SOURADNICE_REPLAY, {"--time", code, "--raw", raw.string(), keys});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string bytes = slurp(raw);
        Screen screen;
        // A dump of the wrong size is not copied, which keeps std::copy inside the screen's
        // pixels.
        if (bytes.size() == screen.pixels().size()) std::copy(bytes.begin(), bytes.end(), screen.pixels().begin());
        std::vector<std::string> lines;
        // Ten rows, one for each of the points A to J.
        for (int row = 2; row <= 11; ++row) {
            std::string line = row_text(screen, row, 1, 16);
            // Cuts off what follows the bracket. Without a bracket find returns npos, npos + 1
            // wraps to 0 and the line becomes empty, so it cannot equal a printed answer.
            line.erase(line.find(']') + 1);
            lines.push_back(line);
        }
        return lines;
    }
};

// The value of a "Key: value" line of pdfinfo.
std::string info(const std::string& text, const std::string& key) {
    // The colon is part of the comparison, so one key cannot match a longer one that begins with
    // it. A missing key gives an empty string, which atoi later turns into 0 pages.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + ":")) {
            // For "Pages:     3" the key has 5 characters and the colon is at 5, so the search for
            // the value starts at 6.
            const std::size_t at = line.find_first_not_of(' ', key.size() + 1);
            return at == std::string::npos ? "" : line.substr(at);
        }
    return "";
}

// Collects one group of each match in text order; group 0 is the whole match.
std::vector<std::string> matches(const std::string& text, const std::regex& pattern, int group = 0) {
    std::vector<std::string> all;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        all.push_back((*it)[group].str());
    return all;
}

TEST_F(WorksheetContents, PagesHeadersTablesAndAnswerKeysAsPrinted) {
    // 50 is the highest count tried; worksheet_test.cpp expects 51 to be refused. The longer runs
    // also bring pass numbers of two digits.
    const struct {
        const char* code;
        int passes;
    } cases[] = {{"08:15:30.25", 1}, {"13:05:00.00", 2}, {"23:59:59.99", 12}, {"00:00:00.00", 50}};
    // The line break at the end is looked at but not consumed, because the next match needs it as
    // its start. Otherwise, with letters on adjoining lines, every second one would be lost.
    const std::regex single_letter(R"((?:^|\n) *([A-Z]) *(?=\n|$))");
    // Spaces are optional in the pattern, but a match keeps those it finds, so the comparison with
    // the screen's lines is still exact.
    const std::regex answer(R"([A-J]\[[ -]?\d+; ?-?\d+\])");
    // The number must end its line, which tells a key heading from a pass page's "Sada bodů 1 z
    // 2".
    const std::regex key_heading(R"(Sada bodů (\d+)(?= *\n))");
    for (const auto& c : cases) {
        const std::string what = std::string(c.code) + ", " + std::to_string(c.passes) + " passes";
        const fs::path pdf = dir / "sheet.pdf";
        const ProgramRun made = run_program_file(
            SOURADNICE_WORKSHEET, {"--clock", c.code, "--passes", std::to_string(c.passes), "-o", pdf.string()});
        ASSERT_EQ(made.status, 0) << what << ": " << made.err;

        const ProgramRun pdfinfo = run_program_file("pdfinfo", {pdf.string()});
        ASSERT_EQ(pdfinfo.status, 0) << pdfinfo.err;
        EXPECT_EQ(info(pdfinfo.out, "Title"), std::string("Souřadnice: pracovní list, kód třídy ") + c.code);
        EXPECT_NE(info(pdfinfo.out, "Page size").find("(A4)"), std::string::npos) << what;
        const int pages = std::atoi(info(pdfinfo.out, "Pages").c_str());

        const ProgramRun text = run_program_file("pdftotext", {"-layout", pdf.string(), "-"});
        ASSERT_EQ(text.status, 0) << text.err;
        std::vector<std::string> page_texts;
        std::istringstream in(text.out);
        // pdftotext puts a form feed after each page, the last included, so the pieces number the
        // same as the pages. The assertion below matters because the loops index page_texts by
        // page number.
        for (std::string page; std::getline(in, page, '\f');) page_texts.push_back(page);
        ASSERT_EQ(static_cast<int>(page_texts.size()), pages) << what;

        // A page for each pass, then the answer key on as many pages as its
        // blocks take; nothing else.
        const int key_pages = answer_pages().pages(c.passes);
        ASSERT_GE(key_pages, 1);
        EXPECT_EQ(pages, c.passes + key_pages) << what;
        // The check on the page count above does not stop the test, so the second condition keeps
        // n within page_texts.
        for (int n = 1; n <= c.passes && n <= pages; ++n) {
            const std::string& page = page_texts[static_cast<std::size_t>(n - 1)];
            const std::string where = what + ", page " + std::to_string(n);
            EXPECT_NE(page.find("Pracovní list: souřadnice bodů"), std::string::npos) << where;
            EXPECT_NE(page.find("Sada bodů " + std::to_string(n) + " z " + std::to_string(c.passes)),
                      std::string::npos)
                << where;
            EXPECT_NE(page.find(std::string("Kód třídy: ") + c.code), std::string::npos) << where;
            EXPECT_NE(page.find("Jméno: "), std::string::npos) << where;
            EXPECT_NE(page.find("Zapiš si souřadnice vyznačených bodů do tabulky."), std::string::npos) << where;
            EXPECT_TRUE(std::regex_search(page, std::regex(R"(Bod +x +y)"))) << where;
            // Exactly ten letters in this order: a stray capital alone on a line would fail too.
            EXPECT_EQ(matches(page, single_letter, 1),
                      (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}))
                << where;
            EXPECT_EQ(page.find("Klíč ke kontrole"), std::string::npos) << where;
        }

        // The key: its heading and code on each of its pages, the passes in
        // order, each with the ten results its results screen shows.
        std::string key;
        // The key's pages are joined first, so the order of passes is checked across page breaks.
        for (int p = c.passes + 1; p <= pages; ++p) {
            const std::string& page = page_texts[static_cast<std::size_t>(p - 1)];
            EXPECT_TRUE(page.starts_with("Klíč ke kontrole")) << what << ", page " << p;
            EXPECT_NE(page.find(std::string("Kód třídy: ") + c.code), std::string::npos) << what << ", page " << p;
            key += page;
        }
        std::vector<std::string> want_numbers;
        for (int n = 1; n <= c.passes; ++n) want_numbers.push_back(std::to_string(n));
        EXPECT_EQ(matches(key, key_heading, 1), want_numbers) << what;
        std::vector<std::string> shown;
        // One replay for each pass, ten lines from each: 50 passes give 500 lines, compared in
        // order as one list.
        for (int n = 1; n <= c.passes; ++n)
            for (const std::string& line : shown_answers(c.code, n)) shown.push_back(line);
        EXPECT_EQ(matches(key, answer), shown) << what;

        // Every word inside the margins of its A4 page.
        const ProgramRun boxes = run_program_file("pdftotext", {"-bbox", pdf.string(), "-"});
        ASSERT_EQ(boxes.status, 0);
        // Groups 1 to 4 are the box and group 5 the word. The delimiter "re" is needed because the
        // pattern itself contains )", which would end a plain raw string.
        const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<)re");
        int words = 0;
        // A word may stand over the margin by up to 1 in the page's units before it counts as
        // outside.
        const double slack = 1;
        for (auto it = std::sregex_iterator(boxes.out.begin(), boxes.out.end(), word); it != std::sregex_iterator();
             ++it, ++words) {
            const double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]);
            const double x1 = std::stod((*it)[3]), y1 = std::stod((*it)[4]);
            const bool inside = x0 >= PassPage::margin - slack && y0 >= PassPage::margin - slack &&
                                x1 <= PassPage::page_width - PassPage::margin + slack &&
                                y1 <= PassPage::page_height - PassPage::margin + slack;
            EXPECT_TRUE(inside) << what << ": «" << (*it)[5] << "» at " << x0 << "," << y0 << " to " << x1 << ","
                                << y1;
        }
        // Without this, output in which the pattern found no words would pass the margin check
        // unnoticed.
        EXPECT_GT(words, 40 * c.passes) << what;
    }
}

}  // namespace
}  // namespace souradnice::worksheet
