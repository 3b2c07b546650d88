// What a typed entry must come to, worked out from the keys alone: the text
// the line editor holds and shows, the beeps it gives, and, for an entry in
// plain decimal notation, the number it reads as and the point it puts on
// the plotting plane. Written apart from the services on purpose (no call
// into the line editor, the number parser or the number formatting), so that
// a fault there cannot hide behind the same fault here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/keyboard.h"
#include "core/screen.h"

namespace souradnice::testing {

// The line editor's entry, key by key: its text, the edit position and the
// insert mode. Covers every key event, not only those a storm types.
class EntryModel {
public:
    enum class Effect {
        edited,             // the entry went on (or the key was dropped)
        enter,              // the entry ends and is read
        end_program,        // Ctrl+C or Ctrl+Break
        function_key_line,  // Ctrl+T: row 25 repainted, the entry unchanged
    };
    // What one key did. A Tab that meets a full entry beeps once at least and
    // at most once for each blank it could not type.
    struct Step {
        Effect effect = Effect::edited;
        int beeps_min = 0;
        int beeps_max = 0;
    };

    Step key(KeyEvent k);

    const std::string& text() const { return text_; }
    // The cells the entry has ever covered: past its end they hold blanks.
    std::size_t reach() const { return reach_; }
    // The farthest cell the editor has written: the text's, or the blank it
    // writes at the edit position when that starts a new line.
    std::size_t extent() const { return extent_; }
    std::size_t position() const { return pos_; }
    bool insert_mode() const { return insert_; }

private:
    bool type(char c);  // false when the entry is full
    void erase(std::size_t at, std::size_t n) { text_.erase(at, n); }

    std::string text_;
    std::size_t pos_ = 0;
    bool insert_ = false;
    std::size_t reach_ = 0;
    std::size_t extent_ = 0;
    Step apply(KeyEvent k);
};

// Empty when the cells from the entry's start show "? " and then the model's
// text in color, blanks where it has shrunk, and the cursor mark
// exclusive-or-ed over the cell at the edit position; otherwise what
// differs. at is where the cursor waits; the entry's first cell is found from
// it and the edit position, so a scroll under the entry does not matter. An
// entry of more lines than the text window has rows (window_rows) has lost
// its first lines over the window's top and is not judged.
std::string echo_fault(const Screen& screen, TextCursor at, Color color, const EntryModel& entry,
                       int window_rows = 24);

// How a plain decimal entry reads: blanks anywhere, an optional leading
// minus, digits with at most one point. nullopt for every other entry.
struct PlainReading {
    bool overflow = false;  // beyond the largest single
    float value = 0;
};
std::optional<PlainReading> read_plain_decimal(std::string_view entry);

// A number's string form: a blank or "-", then 7 significant digits at most
// (halves away from zero), fixed notation up to 7 digits before the point
// and down to 7 places after it (no "0" before the point), otherwise
// exponent notation such as «1.234568E+07».
std::string string_form(float v);

// Empty when the plotting plane shows the point (x, y) as it must right after
// it was drawn: the label «[ x; y]» one row above the point in colour 13, the
// cross in 13 and, off the axes, the guide lines in 7 (where the label's
// cells do not cover them) and not in the axis numbers' cells; otherwise
// what differs.
std::string plotted_point_fault(const Screen& screen, float x, float y);

// Bytes for a report: the printable ASCII ones as they are, others as <n>.
std::string printable(std::string_view bytes);

}  // namespace souradnice::testing
