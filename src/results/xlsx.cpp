/*
 * Builds an Excel workbook by way of a file: libxlsxwriter writes it into a private temporary
 * folder, and its bytes are read back into a string before the folder goes. results_xlsx() opens
 * the workbook and its formats, gives each lesson a sheet under a distinct name and lets
 * write_sheet() fill it. Error codes from columns, cells and the final close become StoreError in
 * check(). The workbook has to be closed before it is read, as closing is what writes the file.
 */
#include "results/xlsx.h"

#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace souradnice::results {
namespace {

// A folder of this process's own (mode 0700) for the workbook and the
// library's scratch files, gone with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "souradnice-xlsx-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw StoreError("no folder for the workbook in the temporary folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error_code form does not throw when removal fails, which in a destructor would end
        // the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void check(lxw_error error) {
    if (error != LXW_NO_ERROR) throw StoreError(std::string("the workbook: ") + lxw_strerror(error));
}

// "YYYY-MM-DD HH:MM:SS" as the storage writes it.
std::optional<lxw_datetime> parsed_time(const std::string& text) {
    lxw_datetime t{};
    char tail = 0;
    // Six conversions mean a whole match: a seventh means something followed the seconds, fewer
    // that a part is lacking. "2026-12-25 08:15:30" gives 6; with a Z after it, it gives 7 and is
    // turned down.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%lf%c", &t.year, &t.month, &t.day, &t.hour, &t.min, &t.sec,
                    &tail) != 6)
        return std::nullopt;
    if (t.year < 1900 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.min > 59 ||
        t.sec < 0 || t.sec >= 60)
        return std::nullopt;
    return t;
}

struct Formats {
    lxw_format* header;
    lxw_format* duration;
    lxw_format* when;
};

void write_sheet(lxw_worksheet* sheet, const Formats& formats, const std::vector<const PassResult*>& rows) {
    // Each header says what its column holds, and in what unit.
    const struct {
        const char* title;
        double width;
    } columns[] = {
        {"Jméno", 24},
        {"Sada bodů (pořadí)", 18},
        {"Správných odpovědí", 19},
        {"Odpovědí celkem", 16},
        {"Čas řešení (min:s)", 18},
        {"Chyby (odpověď žáka, správně, pravděpodobná chyba)", 48},
        {"Přijato (datum a čas)", 20},
    };
    lxw_col_t col = 0;
    for (const auto& c : columns) {
        check(worksheet_set_column(sheet, col, col, c.width, nullptr));
        check(worksheet_write_string(sheet, 0, col++, c.title, formats.header));
    }
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_row_t row = 1;
    for (const PassResult* r : rows) {
        // A string cell is text whatever it begins with: no formula, no mark.
        check(worksheet_write_string(sheet, row, 0, r->name.c_str(), nullptr));
        check(worksheet_write_number(sheet, row, 1, r->pass, nullptr));
        check(worksheet_write_number(sheet, row, 2, r->score(), nullptr));
        check(worksheet_write_number(sheet, row, 3, static_cast<double>(r->answers.size()), nullptr));
        // A duration is a fraction of a day.
        check(worksheet_write_number(sheet, row, 4, r->seconds / 86400.0, formats.duration));
        const std::string wrong = wrong_answers_text(*r);
        if (!wrong.empty()) check(worksheet_write_string(sheet, row, 5, wrong.c_str(), nullptr));
        // A time that does not parse is kept as the text it is; an empty one leaves the cell
        // blank.
        if (auto when = parsed_time(r->received)) {
            check(worksheet_write_datetime(sheet, row, 6, &*when, formats.when));
        } else if (!r->received.empty()) {
            check(worksheet_write_string(sheet, row, 6, r->received.c_str(), nullptr));
        }
        ++row;
    }
    // row and col stand one past the last used: three results leave row at 4 and col at 7, so the
    // filter spans rows 0 to 3 and columns 0 to 6.
    if (row > 1) check(worksheet_autofilter(sheet, 0, 0, row - 1, col - 1));
}

}  // namespace

std::string sheet_name(const std::string& code, const std::string& started) {
    std::string name;
    // "2026-12-05 08:15:00" with the code "08:15" gives "5.12.2026 08.15"; a start that does not
    // parse leaves the code alone.
    if (auto day = parsed_time(started)) {
        name = std::to_string(day->day) + "." + std::to_string(day->month) + "." + std::to_string(day->year) + " ";
    }
    for (char c : code) name += c == ':' ? '.' : c;
    return name;
}

std::string results_xlsx(const std::vector<LessonSheet>& lessons) {
    // Declared before closer and so destroyed after it: on a throw the workbook is closed while
    // its folder still exists.
    ScratchFolder folder;
    const std::string file = (folder.path() / "vysledky.xlsx").string();
    const std::string scratch = folder.path().string();
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(scratch.c_str());
    lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
    if (!book) throw StoreError("the workbook could not be started");
    // Closed (and freed) whatever happens below; its error is read at the end.
    struct Closer {
        lxw_workbook* book;
        lxw_error close() {
            lxw_error error = workbook_close(book);
            // workbook_close frees the book even when it fails, so the destructor must not find it
            // again.
            book = nullptr;
            return error;
        }
        ~Closer() {
            if (book) workbook_close(book);
        }
    } closer{book};

    Formats formats{};
    formats.header = workbook_add_format(book);
    format_set_bold(formats.header);
    formats.duration = workbook_add_format(book);
    // The bracketed minutes run past the hour: 3700 s is shown as 61:40.
    format_set_num_format(formats.duration, "[m]:ss");
    formats.when = workbook_add_format(book);
    format_set_num_format(formats.when, "d.m.yyyy h:mm:ss");

    // With no lessons there is still one sheet with its headers, as Excel opens no workbook
    // without a sheet.
    if (lessons.empty()) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Výsledky");
        if (!sheet) throw StoreError("the workbook: no sheet");
        write_sheet(sheet, formats, {});
    }
    std::vector<std::string> names;
    for (const LessonSheet& lesson : lessons) {
        // The same code begun twice in one second: told apart by a number.
        std::string name = sheet_name(lesson.code, lesson.started);
        // The suffix goes on the plain name afresh at each turn, so a third twin ends in "(3)" and
        // not in "(2) (3)".
        for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
            name = sheet_name(lesson.code, lesson.started) + " (" + std::to_string(n) + ")";
        names.push_back(name);
        lxw_worksheet* sheet = workbook_add_worksheet(book, name.c_str());
        if (!sheet) throw StoreError("the workbook: no sheet for the lesson " + name);
        std::vector<const PassResult*> rows;
        for (const PassResult& r : lesson.results) rows.push_back(&r);
        write_sheet(sheet, formats, rows);
    }
    check(closer.close());

    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open has its failbit set and is caught here.
    if (!in.good() && !in.eof()) throw StoreError("the workbook could not be read back");
    return bytes;
}

}  // namespace souradnice::results
