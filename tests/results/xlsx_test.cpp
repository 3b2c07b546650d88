// The teacher's workbook read back by a spreadsheet library (openpyxl), as a
// spreadsheet program reads it: which sheets, and each cell's type and value.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "results/xlsx.h"
#include "sample.h"

namespace souradnice::results {
namespace {

// Everything is kept as the text the reader printed. read_back fills the members by position, so
// their order must match the fields that follow the address on a line.
struct Cell {
    std::string kind;    // s text, n number, d date or time, f formula
    std::string python;  // what openpyxl makes of it
    std::string format;
    std::string value;
};

// sheet title -> address -> cell, and the titles in order.
struct Book {
    std::vector<std::string> sheets;
    std::map<std::string, std::map<std::string, Cell>> cells;
};

// Writes the bytes to a temporary file, runs the reader on it and parses its tab-separated output:
// two fields, "sheet" and a title, start a sheet; five fields are an address and the four members
// of Cell.
Book read_back(const std::string& bytes) {
    // The process id keeps test processes running side by side from overwriting each other's file.
    const auto file = std::filesystem::temp_directory_path() / ("xlsx-test-" + std::to_string(::getpid()) + ".xlsx");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(file, std::ios::binary) << bytes;
    // Error output joins the normal output, so a reader that fails explains itself in the message
    // of the status check below.
    const std::string command = SOURADNICE_READ_XLSX " " + file.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // Waits for the reader to finish, so the file can be removed afterwards. If the pipe never
    // opened, -1 makes the check below fail.
    const int status = pipe ? ::pclose(pipe) : -1;
    std::filesystem::remove(file);
    // EXPECT, since gtest's ASSERT macros return without a value and this function returns a Book.
    EXPECT_EQ(status, 0) << out;
    Book book;
    std::istringstream lines(out);
    std::string sheet;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        // getline gives no field after a final tab, so a cell line with an empty value has four
        // fields and is reported as unexpected.
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() == 2 && f[0] == "sheet") {
            sheet = f[1];
            book.sheets.push_back(sheet);
        } else if (f.size() == 5) {
            // Cells belong to the last sheet line seen. A sheet without any cell is listed in
            // sheets but has no entry in cells, where at() would throw.
            book.cells[sheet][f[0]] = {f[1], f[2], f[3], f[4]};
        } else {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    return book;
}

TEST(Xlsx, ASheetPerLessonWithTypedCells) {
    // The last two lessons share code and start time, so only a suffix can separate their sheet
    // titles; the last gets no results.
    std::vector<LessonSheet> lessons = {{"08:15:30.25", "2026-12-20 08:15:30", {}},
                                        {"09:00:00.00", "2027-01-05 09:00:12", {}},
                                        {"09:00:00.00", "2027-01-05 09:00:12", {}}};
    std::vector<PassResult> results;
    // The first four begin with characters that can start a formula in a spreadsheet; the others
    // bring accented letters, a semicolon and quotes.
    const char* names[] = {"=SUM(A1:A9)", "+420 777", "-Eva", "@Jan", "Žofie Nováková", "Eva; \"Nová\""};
    for (int i = 0; i < 6; ++i) {
        PassResult r = sample::pass("report-000" + std::to_string(i), names[i], i == 1 ? "CH" : "");
        // Even results go to the first lesson and odd ones to the second, three each.
        r.class_code = lessons[i % 2].code;
        r.pass = i + 1;
        // Result 3 takes 60 * 3 + 5 = 185 seconds, which is expected back as 0:03:05.
        r.seconds = 60 * i + 5;
        r.received = "2026-12-2" + std::to_string(i) + " 10:31:0" + std::to_string(i);
        lessons[i % 2].results.push_back(r);
        // Also kept in creation order, so the mistakes of result 1 can be looked up by index
        // below.
        results.push_back(r);
    }
    // The titles expected below have dots where the times had colons, which a sheet title may not
    // contain.
    const Book book = read_back(results_xlsx(lessons));
    // The third, begun under the same code in the same second, told apart.
    ASSERT_EQ(book.sheets, (std::vector<std::string>{"20.12.2026 08.15.30.25", "5.1.2027 09.00.00.00",
                                                     "5.1.2027 09.00.00.00 (2)"}));
    EXPECT_EQ(book.cells.at(book.sheets[2]).size(), 7u) << "a lesson without results: its headers";
    for (const std::string& sheet : {book.sheets[0], book.sheets[1]}) {
        const auto& cells = book.cells.at(sheet);
        const std::pair<const char*, const char*> headers[] = {
            {"A1", "Jméno"}, {"B1", "Sada bodů (pořadí)"}, {"C1", "Správných odpovědí"}, {"D1", "Odpovědí celkem"},
            {"E1", "Čas řešení (min:s)"}, {"F1", "Chyby (odpověď žáka, správně, pravděpodobná chyba)"},
            {"G1", "Přijato (datum a čas)"}};
        for (const auto& [at, title] : headers) EXPECT_EQ(cells.at(at).value, title) << sheet << " " << at;
        // Headers fill row 1 and the three results rows 2 to 4, so row 5 must be empty.
        EXPECT_EQ(cells.count("A5"), 0u) << sheet << ": three results each";
    }
    // Result i is on its lesson's sheet, in row 2 + i / 2.
    for (int i = 0; i < 6; ++i) {
        const auto& cells = book.cells.at(book.sheets[i % 2]);
        // Result 5 is on the second sheet in row 2 + 5 / 2 = 4.
        const std::string row = std::to_string(2 + i / 2);
        const Cell& name = cells.at("A" + row);
        // The kind is checked as well as the value: "=SUM(A1:A9)" stored as a formula would come
        // back as f.
        EXPECT_EQ(name.kind, "s") << names[i];
        EXPECT_EQ(name.value, names[i]) << "no mark added, nothing read as a formula";
        EXPECT_EQ(cells.at("B" + row).value, std::to_string(i + 1));
        EXPECT_EQ(cells.at("C" + row).kind, "n");
        EXPECT_EQ(cells.at("C" + row).value, i == 1 ? "8" : "10");
        EXPECT_EQ(cells.at("D" + row).value, "10");
        const Cell& time = cells.at("E" + row);
        // The brackets in [m]:ss mean elapsed minutes, which run past 59 instead of starting again
        // at 0. The value is Python's own h:mm:ss form of the duration.
        EXPECT_EQ(time.python, "timedelta") << names[i];
        EXPECT_EQ(time.format, "[m]:ss");
        EXPECT_EQ(time.value, "0:0" + std::to_string(i) + ":05");
        const Cell& when = cells.at("G" + row);
        EXPECT_EQ(when.kind, "d");
        EXPECT_EQ(when.python, "datetime");
        EXPECT_EQ(when.value, "2026-12-2" + std::to_string(i) + " 10:31:0" + std::to_string(i));
        // Only result 1 was made with "CH"; it has 8 of 10 right and is the only one with a cell
        // in column F.
        if (i == 1) {
            EXPECT_EQ(cells.at("F" + row).kind, "s");
            EXPECT_EQ(cells.at("F" + row).value, wrong_answers_text(results[1]));
        } else {
            EXPECT_EQ(cells.count("F" + row), 0u) << "no mistakes, nothing written";
        }
    }
}

TEST(Xlsx, AnEmptyClassIsOneSheetOfHeaders) {
    const Book book = read_back(results_xlsx({}));
    ASSERT_EQ(book.sheets, (std::vector<std::string>{"Výsledky"}));
    // With no lessons there is still one sheet, since a workbook cannot be without any, and it
    // holds the seven headers alone.
    EXPECT_EQ(book.cells.at("Výsledky").size(), 7u);
    EXPECT_EQ(book.cells.at("Výsledky").at("A1").value, "Jméno");
}

}  // namespace
}  // namespace souradnice::results
