/*
 * Checks a reported pass, finds the likely mistake behind each answer and words the outcome in
 * Czech. Nothing is kept between calls: the functions work from the values passed in. fault_of
 * tests a report field by field, using valid_token and checked_name. wrong_answers_text takes the
 * list from diagnoses, which runs parallel to the answers, and gets most of its reasons from
 * mistake_name; pupils_making words the same mistakes for a number of pupils.
 */
#include "results/result.h"

#include <cstdint>

#include "pass/pass.h"
#include "core/utf8.h"

namespace souradnice::results {
namespace {

// Bytes of a multi-byte UTF-8 character match none of the ranges, so an accepted text is plain
// ASCII and its size is also its number of characters.
bool valid_token(std::string_view text) {
    if (text.size() < 8 || text.size() > 64) return false;
    for (char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Takes a decoded code point, not a byte: the bytes 0x80 to 0x9F also occur inside ordinary
// letters, and only as whole code points are they controls.
bool shown_plainly(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;      // control characters
    if (c == 0x2028 || c == 0x2029) return false;                 // line and paragraph breaks
    if ((c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069) || c == 0x061C)
        return false;                                             // marks and overrides of direction
    return true;
}

}  // namespace

bool Answer::correct() const { return answer_right(x, y, right_x, right_y); }

// Counted afresh from the answers at each call, so it follows any change to them.
int PassResult::score() const {
    int right = 0;
    for (const Answer& a : answers) right += a.correct() ? 1 : 0;
    return right;
}

// Only the plain space is trimmed, and inner spaces stay. A name of nothing but spaces becomes
// empty and is refused by the count below.
std::optional<std::string> checked_name(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::size_t characters = 0;
    // Steps by whole characters, so the limit treats accented letters like any others: "Jiří" is 6
    // bytes but counts as 4.
    for (std::size_t at = 0; at < name.size();) {
        const auto decoded = decode_utf8_at(name, at);
        if (!decoded || !shown_plainly(decoded->c)) return std::nullopt;
        at += decoded->length;
        ++characters;
    }
    if (characters == 0 || characters > name_limit) return std::nullopt;
    return std::string(name);
}

// The first rule broken decides the message, so the order of the tests matters where one relies on
// another.
std::string fault_of(const PassResult& r) {
    if (!valid_token(r.id)) return "the report's id is not 8 to 64 letters, digits or dashes";
    if (!valid_token(r.device)) return "the device's id is not 8 to 64 letters, digits or dashes";
    // A name with blanks at its ends is refused here, not trimmed, so the caller has to store what
    // checked_name returned. The second half runs only when the first call gave a value.
    if (!checked_name(r.name) || *checked_name(r.name) != r.name) return "the name is not a plain name of 1 to 40 characters";
    if (!parse_class_code(r.class_code)) return "the class code is not HH:MM:SS.CC";
    if (r.pass < 1 || r.pass > pass_shape::max_passes)
        return "the pass is not 1 to " + std::to_string(pass_shape::max_passes);
    if (r.seconds < 0 || r.seconds > seconds_limit) return "the time is not 0 to 86400 seconds";
    // Must come before the loop, which indexes answers up to this count without checking.
    if (r.answers.size() != static_cast<std::size_t>(pass_shape::points)) return "a pass has ten answers";
    for (int i = 0; i < pass_shape::points; ++i) {
        const Answer& a = r.answers[i];
        // Tying each letter to its place also rules out a repeated or missing row.
        if (a.letter != 'A' + i) return "the answers are not A to J in order";
        if (!valid_written(a.x) || !valid_written(a.y)) return "a written coordinate is not a whole number of one or two digits";
        if (a.right_x < pass_shape::x_min || a.right_x > pass_shape::x_max || a.right_y < pass_shape::y_min ||
            a.right_y > pass_shape::y_max)
            return "a point lies outside the plane";
    }
    return {};
}

// Entry i belongs to answer i. The list of points is completed first because each answer is
// compared with the whole pass, later points included.
std::vector<Diagnosis> diagnoses(const PassResult& r) {
    std::vector<PassPoint> points;
    for (const Answer& a : r.answers) points.push_back({a.right_x, a.right_y});
    std::vector<Diagnosis> found;
    for (std::size_t i = 0; i < r.answers.size(); ++i) found.push_back(diagnose(r.answers[i].x, r.answers[i].y, points, i));
    return found;
}

std::string mistake_name(Mistake mistake) {
    switch (mistake) {
        case Mistake::none: return {};
        case Mistake::blank: return "nevyplněno";
        case Mistake::swapped: return "prohozené x a y";
        case Mistake::sign_x: return "znaménko x";
        case Mistake::sign_y: return "znaménko y";
        case Mistake::signs: return "obě znaménka";
        case Mistake::other_point: return "souřadnice jiného bodu";
        case Mistake::one_step: return "o dílek vedle";
        case Mistake::other: return "jiná chyba";
    }
    // Reached only by a value that no case names.
    return {};
}

std::string pupils_making(Mistake mistake, int pupils) {
    // The verb agrees with the numeral: singular after 1 and after 5 and
    // more (with the genitive plural), plural after 2 to 4.
    const bool few = pupils >= 2 && pupils <= 4;
    // Only exactly 2, 3 and 4 count as few, so 22 takes "žáků" and the singular verb, just as 5
    // does.
    const char* noun = pupils == 1 ? "žák" : few ? "žáci" : "žáků";
    const char* what = "";
    switch (mistake) {
        case Mistake::none: return {};
        case Mistake::blank: what = few ? "nechávají body nevyplněné" : "nechává body nevyplněné"; break;
        case Mistake::swapped: what = few ? "prohazují x a y" : "prohazuje x a y"; break;
        case Mistake::sign_x: what = few ? "si pletou znaménko x" : "si plete znaménko x"; break;
        case Mistake::sign_y: what = few ? "si pletou znaménko y" : "si plete znaménko y"; break;
        case Mistake::signs: what = few ? "si pletou obě znaménka" : "si plete obě znaménka"; break;
        case Mistake::other_point: what = few ? "zapisují souřadnice jiného bodu" : "zapisuje souřadnice jiného bodu"; break;
        case Mistake::one_step: what = few ? "bývají o dílek vedle" : "bývá o dílek vedle"; break;
        case Mistake::other: what = few ? "mají jiné chyby" : "má jiné chyby"; break;
    }
    return std::to_string(pupils) + " " + noun + " " + what;
}

std::string wrong_answers_text(const PassResult& r) {
    std::string text;
    const auto shown = [](const std::string& s) { return s.empty() ? std::string("?") : s; };
    const std::vector<Diagnosis> found = diagnoses(r);
    for (std::size_t i = 0; i < r.answers.size(); ++i) {
        const Answer& a = r.answers[i];
        // The point is read only for other_point, as an index into this pass's answers: 2 gives
        // the letter of the third row. An index out of range makes at() throw std::out_of_range.
        const Diagnosis& d = found[i];
        if (d.mistake == Mistake::none) continue;
        // Which other point, where the answer is one.
        const std::string why = d.mistake == Mistake::other_point
                                    ? "souřadnice bodu " + std::string(1, r.answers.at(static_cast<std::size_t>(d.point)).letter)
                                    : mistake_name(d.mistake);
        // Goes by the text so far, not by the row number, so right answers skipped at the start
        // leave no stray comma.
        if (!text.empty()) text += ", ";
        text += std::string(1, a.letter) + " " + shown(a.x) + ";" + shown(a.y) + " (správně " +
                std::to_string(a.right_x) + ";" + std::to_string(a.right_y) + ", " + why + ")";
    }
    return text;
}

}  // namespace souradnice::results
