/*
 * Builds the whole table in memory as one string. results_csv passes every cell, headings
 * included, through csv_field, then joins the cells with semicolons.
 */
#include "results/csv.h"

namespace souradnice::results {

std::string csv_field(std::string_view text) {
    std::string field;
    // The apostrophe goes in before the test for quoting, so it ends up inside the quotes: =1;2
    // becomes "'=1;2". An empty text has no first character to look at and stays empty.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) field = "'";
    field += text;
    if (field.find_first_of(";\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        // A quote inside a quoted field is doubled, so a"b comes out as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string results_csv(const std::vector<PassResult>& results) {
    std::string csv = "\xEF\xBB\xBF";
    const auto row = [&csv](std::initializer_list<std::string> fields) {
        bool first = true;
        for (const std::string& f : fields) {
            if (!first) csv += ';';
            csv += csv_field(f);
            first = false;
        }
        csv += "\r\n";
    };
    // Each header says what its column holds, and in what unit.
    row({"Jméno", "Kód třídy", "Sada bodů (pořadí)", "Správných odpovědí", "Odpovědí celkem", "Čas řešení (s)",
         "Chyby (odpověď žáka, správně, pravděpodobná chyba)", "Přijato (datum a čas)"});
    for (const PassResult& r : results) {
        row({r.name, r.class_code, std::to_string(r.pass), std::to_string(r.score()),
             std::to_string(r.answers.size()), std::to_string(r.seconds), wrong_answers_text(r), r.received});
    }
    return csv;
}

}  // namespace souradnice::results
