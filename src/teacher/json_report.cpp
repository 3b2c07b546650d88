/*
 * Turns the JSON text of one pupil's pass into a PassResult, or into a one-line reason for
 * refusing it. The object's set of fields is checked first, then each field's type, and only then
 * are values copied out. The name goes through two checks on the way, and results::fault_of judges
 * the filled record last. The first fault found ends the reading, so a caller gets either a whole
 * result or one reason.
 */
#include "teacher/json_report.h"

#include <nlohmann/json.hpp>

#include "teacher/pupil_name.h"

namespace souradnice::teacher {
namespace {

using nlohmann::json;

// The member of that name and type, or nullptr.
const json* member(const json& object, const char* name, json::value_t type) {
    const auto found = object.find(name);
    if (found == object.end()) return nullptr;
    // The parser stores a non-negative number as unsigned, a different value_t, so comparing types
    // exactly would refuse a plain 5.
    if (type == json::value_t::number_integer) {
        if (!found->is_number_integer()) return nullptr;
    } else if (found->type() != type) {
        return nullptr;
    }
    return &*found;
}

// True when the object has exactly these names. The loop rules out strangers, the size rules out
// gaps: {"letter","x"} passes the loop for letter, x, y but has 2 members, not 3.
bool only_members(const json& object, std::initializer_list<const char*> names) {
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const char* name : names) known = known || key == name;
        if (!known) return false;
    }
    return object.size() == names.size();
}

// Clamps before narrowing to int: 3000000000 becomes -1000001 instead of wrapping to some other
// number.
int small_int(const json& value) {
    const auto n = value.get<std::int64_t>();
    return n < -1000000 || n > 1000000 ? -1000001 : static_cast<int>(n);
}

}  // namespace

std::variant<results::PassResult, std::string> read_report(std::string_view text, std::string* for_pupil) {
    // With exceptions off, malformed text comes back as a discarded value.
    const json report = json::parse(text, nullptr, false);
    if (report.is_discarded()) return std::string("not JSON");
    if (!report.is_object() ||
        !only_members(report, {"id", "device", "name", "code", "pass", "seconds", "answers"}))
        return std::string("not the fields of a report");
    // These pointers look into report, so it must outlive their use.
    const auto* id = member(report, "id", json::value_t::string);
    const auto* device = member(report, "device", json::value_t::string);
    const auto* name = member(report, "name", json::value_t::string);
    const auto* code = member(report, "code", json::value_t::string);
    const auto* pass = member(report, "pass", json::value_t::number_integer);
    const auto* seconds = member(report, "seconds", json::value_t::number_integer);
    const auto* answers = member(report, "answers", json::value_t::array);
    if (!id || !device || !name || !code || !pass || !seconds || !answers)
        return std::string("a field of the report has the wrong type");

    results::PassResult r;
    r.id = id->get<std::string>();
    r.device = device->get<std::string>();
    const CheckedName seen = check_pupil_name(name->get_ref<const std::string&>());
    if (!seen.refusal.empty()) {
        // Set for a name refused here only; other refusals leave the caller's string untouched.
        if (for_pupil) *for_pupil = seen.refusal;
        return std::string("the name is not one of 1 to 40 visible characters in one script");
    }
    const auto checked = results::checked_name(seen.name);
    if (!checked) return std::string("the name is not a plain name of 1 to 40 characters");
    r.name = *checked;
    r.class_code = code->get<std::string>();
    r.pass = small_int(*pass);
    r.seconds = small_int(*seconds);
    // The right answers of a page from before the server marked are taken
    // and dropped: the server puts the drill's own in their place.
    for (const json& row : *answers) {
        // The types of rightX and rightY are not looked at, as their values go unused.
        if (!row.is_object() || !(only_members(row, {"letter", "x", "y"}) ||
                                  only_members(row, {"letter", "x", "y", "rightX", "rightY"})))
            return std::string("an answer is not letter, x, y");
        const auto* letter = member(row, "letter", json::value_t::string);
        const auto* x = member(row, "x", json::value_t::string);
        const auto* y = member(row, "y", json::value_t::string);
        // The size counts bytes, so an empty text or a two-byte «č» is refused, and [0] below
        // takes the whole letter.
        if (!letter || !x || !y || letter->get_ref<const std::string&>().size() != 1)
            return std::string("a field of an answer has the wrong type");
        results::Answer& a = r.answers.emplace_back();
        a.letter = letter->get<std::string>()[0];
        a.x = x->get<std::string>();
        a.y = y->get<std::string>();
    }
    if (std::string fault = results::fault_of(r); !fault.empty()) return fault;
    return r;
}

}  // namespace souradnice::teacher
