// The teacher's pages, in Czech: the PIN form and the class's live table
// (web/teacher/, built in).
// Nothing a pupil typed is ever part of them: the table's script fetches the
// results and sets them as text.
#pragma once

#include <string>
#include <string_view>

namespace souradnice::teacher {

// The form that asks for the PIN, with a message of ours above it (or none).
std::string login_page(std::string_view message);

// The page with the table; its script is teacher_script(), at /ucitel/ucitel.js.
std::string teacher_page();
std::string teacher_script();

}  // namespace souradnice::teacher
