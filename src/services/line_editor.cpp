#include "services/line_editor.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cells.h"
#include "core/glyphs.h"
#include "core/scan_codes.h"
#include "services/keys.h"
#include "services/parse.h"
#include "services/program.h"
#include "services/text.h"

namespace souradnice {
namespace {

constexpr std::size_t max_entry = 255;
constexpr std::uint8_t full_block = 219;
constexpr std::uint8_t lower_half_block = 220;
constexpr std::int16_t scrolled_away = 0;  // the row of a line gone over the window's top

bool is_word_char(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

void write_text(Services& s, std::string_view text) {
    for (char c : text) put_char(s, static_cast<std::uint8_t>(c));
}

// One entry, typed and edited on the screen from the text cursor onwards.
// Character k of the entry is the k-th cell in reading order from the start
// cell. The rows the entry's lines stand on are tracked one by one, because
// the screen may scroll under the entry while it grows. In a window too
// short for the whole entry its first lines scroll away: they are kept in
// the entry but no longer painted, so nothing outside the window changes.
class LineEditor {
public:
    explicit LineEditor(Services& s) : s_(s) {
        if (s.cursor.column <= Screen::text_columns) {
            start_column_ = s.cursor.column;
            rows_.push_back(s.cursor.row);
        } else {
            start_column_ = 1;  // "? " filled the row: the entry starts on the next
            wrap_row_ = s.cursor.row;
        }
        place_cursor();
    }

    // Returns on Enter; Ctrl+C and Ctrl+Break end the program instead.
    void run() {
        for (;;) {
            const KeyEvent key = next_key();
            if (key.kind == KeyEvent::Kind::ctrl_break) break_entry();
            const auto text = key_text(key);
            if (!text) continue;
            if (text->size() == 2) {
                extended_key(static_cast<std::uint8_t>((*text)[1]));
            } else {
                const auto code = static_cast<std::uint8_t>((*text)[0]);
                if (code == control::enter) {
                    enter();
                    return;
                }
                if (code == control::ctrl_c) break_entry();
                control_or_character(code);
            }
            place_cursor();
        }
    }

    const std::string& entry() const { return entry_; }

private:
    // Waits without spinning; the mark shows where the cursor is only while
    // nothing is queued, and is off again before the key is acted on.
    KeyEvent next_key() {
        const TextPos at = cell(pos_);
        if (at.row == scrolled_away) return wait_key_event(s_);
        const struct {
            Screen& screen;
            TextPos at;
            const Glyph& glyph;
            Color color;
        } mark{s_.screen, at, glyph_set[insert_ ? lower_half_block : full_block], s_.foreground};
        // One reference: small enough for std::function to hold without
        // allocating, and this runs for every key.
        return wait_key_event(s_, [&mark](bool) { xor_glyph(mark.screen, mark.at, mark.glyph, mark.color); });
    }

    void extended_key(std::uint8_t code) {
        switch (code) {
            case scan::home: home(); break;
            case scan::left: left(); break;
            case scan::right: right(); break;
            case scan::end: end(); break;
            case scan::ins: insert_ = !insert_; break;
            case scan::del: del(); break;
            case scan::ctrl_left: word_left(); break;
            case scan::ctrl_right: word_right(); break;
            case scan::ctrl_end: erase_to_end(); break;
            default:
                if ((code >= scan::f1 && code <= scan::f10) || code == scan::f11 ||
                    code == scan::f12)
                    break;
                s_.platform.beep();
                break;
        }
    }

    void control_or_character(std::uint8_t code) {
        switch (code) {
            case control::backspace: backspace(); break;
            case control::ctrl_right_bracket: left(); break;
            case control::ctrl_backslash: right(); break;
            case control::ctrl_b: word_left(); break;
            case control::ctrl_f: word_right(); break;
            case control::ctrl_k: home(); break;
            case control::ctrl_n: end(); break;
            case control::ctrl_e: erase_to_end(); break;
            case control::escape: case control::ctrl_u: erase_all(); break;
            case control::ctrl_r: insert_ = !insert_; break;
            case control::tab: tab(); break;
            case control::line_feed: insert_ = false; break;
            case control::ctrl_t:
                s_.function_key_line = !s_.function_key_line;
                paint_function_key_line(s_);
                restore_bottom_row();
                break;
            case control::bell:
            case control::ctrl_l:
            case control::ctrl_6:
            case control::ctrl_minus: s_.platform.beep(); break;
            default: type(static_cast<char>(code)); break;
        }
    }

    // --- the editing keys ---

    // False when the entry is full and the character was refused.
    bool type(char c) {
        const bool at_end = pos_ == entry_.size();
        if ((insert_ || at_end) && entry_.size() >= max_entry) {
            s_.platform.beep();
            return false;
        }
        if (insert_ && !at_end) {
            entry_.insert(pos_, 1, c);
            redraw_from(pos_, entry_.size());
        } else {
            if (at_end)
                entry_.push_back(c);
            else
                entry_[pos_] = c;
            write_cell(pos_, c);
        }
        ++pos_;
        return true;
    }

    void backspace() {
        if (entry_.empty()) return;
        // At the start the character under the cursor goes instead.
        const std::size_t at = pos_ == 0 ? 0 : pos_ - 1;
        erase(at, 1);
        pos_ = at;
    }

    void del() {
        if (pos_ < entry_.size()) erase(pos_, 1);
    }

    void left() {
        if (pos_ > 0) --pos_;
        insert_ = false;
    }

    void right() {
        insert_ = false;
        if (pos_ < entry_.size())
            ++pos_;
        else
            type(' ');
    }

    void home() {
        pos_ = 0;
        insert_ = false;
    }

    void end() {
        pos_ = entry_.size();
        insert_ = false;
    }

    void word_left() {
        while (pos_ > 0 && !is_word_char(entry_[pos_ - 1])) --pos_;
        while (pos_ > 0 && is_word_char(entry_[pos_ - 1])) --pos_;
        insert_ = false;
    }

    void word_right() {
        while (pos_ < entry_.size() && is_word_char(entry_[pos_])) ++pos_;
        while (pos_ < entry_.size() && !is_word_char(entry_[pos_])) ++pos_;
        insert_ = false;
    }

    void erase_to_end() {
        erase(pos_, entry_.size() - pos_);
        insert_ = false;
    }

    void erase_all() {
        erase(0, entry_.size());
        pos_ = 0;
        insert_ = false;
    }

    // Tab stops count from the entry's start, not from the screen's edge.
    void tab() {
        const std::size_t blanks = 8 - pos_ % 8;
        for (std::size_t i = 0; i < blanks; ++i)
            if (!type(' ')) break;
    }

    void enter() {
        const std::size_t at = pos_;
        redraw_from(pos_, entry_.size());
        s_.cursor = cursor_at(at);
    }

    [[noreturn]] void break_entry() {
        pos_ = entry_.size();
        place_cursor();
        s_.platform.pump_keys(s_.keys);
        s_.keys.clear();
        write_text(s_, "*Break*");
        end_program(s_);
    }

    // --- the entry on the screen ---

    // Removes n characters at index at; the characters behind move up and the
    // cells they leave are blanked.
    void erase(std::size_t at, std::size_t n) {
        if (n == 0) return;
        const std::size_t old_size = entry_.size();
        entry_.erase(at, n);
        redraw_from(at, old_size);
    }

    // Rewrites the entry from index from, and blanks the cells up to index
    // covered that the entry no longer reaches.
    void redraw_from(std::size_t from, std::size_t covered) {
        for (std::size_t k = from; k < entry_.size(); ++k) write_cell(k, entry_[k]);
        for (std::size_t k = std::max(from, entry_.size()); k < covered; ++k) write_cell(k, ' ');
    }

    std::size_t line_of(std::size_t k) const {
        return (static_cast<std::size_t>(start_column_) - 1 + k) / Screen::text_columns;
    }

    TextPos cell(std::size_t k) const {
        const auto column =
            static_cast<std::int16_t>((start_column_ - 1 + k) % Screen::text_columns + 1);
        return {rows_[line_of(k)], column};
    }

    // The text cursor on character k's cell; on the window's top row when
    // that cell has scrolled away.
    TextCursor cursor_at(std::size_t k) const {
        const TextPos p = cell(k);
        if (p.row == scrolled_away) return {s_.window.top, p.column};
        return {p.row, p.column};
    }

    // A cell on a line the entry has not reached yet is written the way text
    // runs on: put_char from column 81 of the last row ends the line first,
    // scrolling the window when that row is at its bottom.
    void write_cell(std::size_t k, char c) {
        if (line_of(k) == rows_.size()) {
            const std::int16_t from = rows_.empty() ? wrap_row_ : rows_.back();
            std::int16_t next = static_cast<std::int16_t>(from + 1);
            const TextWindow window = s_.window;
            if (from >= window.bottom) {
                // The window scrolls: every line of the entry in it moves up a
                // row, the one on its top row off the screen. Rows outside
                // the window (row 25 always) stay.
                for (std::int16_t& row : rows_) {
                    if (row < window.top || row > window.bottom) continue;
                    row = row == window.top ? scrolled_away : static_cast<std::int16_t>(row - 1);
                }
                next = window.bottom;
            }
            s_.cursor = {from, static_cast<std::int16_t>(Screen::text_columns + 1)};
            put_char(s_, static_cast<std::uint8_t>(c));
            rows_.push_back(next);
            return;
        }
        if (cell(k).row == scrolled_away) return;
        s_.cursor = cursor_at(k);
        put_char(s_, static_cast<std::uint8_t>(c));
    }

    // The function-key line takes all of row 25; an entry on that row is
    // written over it again, so that the screen shows what the entry holds
    // in every cell the editor may later rewrite.
    void restore_bottom_row() {
        for (std::size_t k = 0; k < entry_.size(); ++k)
            if (cell(k).row == Screen::text_rows) write_cell(k, entry_[k]);
    }

    // The cursor never waits in column 81: at a line's end the cell at the
    // edit position is written first, which moves the entry on to the next row.
    void place_cursor() {
        if (line_of(pos_) == rows_.size())
            write_cell(pos_, pos_ < entry_.size() ? entry_[pos_] : ' ');
        s_.cursor = cursor_at(pos_);
    }

    Services& s_;
    std::string entry_;
    std::size_t pos_ = 0;
    bool insert_ = false;
    std::int16_t start_column_ = 1;
    std::vector<std::int16_t> rows_;  // the screen row of each line of the entry
    std::int16_t wrap_row_ = 1;       // where the first line comes from if rows_ is empty
};

}  // namespace

int input_number(Services& s, float& variable) {
    for (int refused = 0;; ++refused) {
        put_char(s, '?');
        put_char(s, ' ');
        LineEditor editor(s);
        editor.run();
        end_line(s);

        const ParseResult result = parse_number(editor.entry());
        if (result.kind == ParseResult::Kind::value) {
            variable = result.value;
            return refused;
        }
        end_line(s);
        if (result.kind == ParseResult::Kind::overflow) {
            write_text(s, "Overflow");
            end_line(s);
        } else if (result.kind == ParseResult::Kind::type_error) {
            write_text(s, "Type mismatch");
            end_line(s);
        }
        write_text(s, "Redo from start");
        end_line(s);
    }
}

}  // namespace souradnice
