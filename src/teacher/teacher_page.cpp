#include "teacher/teacher_page.h"

// The pages as web/teacher/ holds them, made into a header at build time.
#include "teacher_page_files.h"

namespace souradnice::teacher {

std::string login_page(std::string_view message) {
    std::string page(files::login_before_message);
    page += message;
    page += files::login_after_message;
    return page;
}

std::string teacher_page() { return std::string(files::teacher_page); }

std::string teacher_script() { return std::string(files::teacher_script); }

}  // namespace souradnice::teacher
