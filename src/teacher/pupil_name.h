// A pupil's name as the teacher's table shows it: what is seen is what is
// kept. Normalised (NFC, one plain space between words), with no invisible
// or format character, and in one script: a mix such as a Cyrillic «а» among
// Latin letters reads as another pupil's name.
#pragma once

#include <string>
#include <string_view>

namespace souradnice::teacher {

struct CheckedName {
    std::string name;     // the name to keep; empty when refused
    std::string refusal;  // when refused: one Czech line for the pupil's page
};

CheckedName check_pupil_name(std::string_view typed);

// The same name for the table's purpose of telling pupils apart: case folded.
std::string name_key(std::string_view name);

}  // namespace souradnice::teacher
