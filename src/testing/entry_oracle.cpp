#include "testing/entry_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "testing/screen_text.h"
#include "core/cells.h"
#include "core/glyphs.h"

namespace souradnice::testing {
namespace {

constexpr std::size_t longest_entry = 255;

// The scan codes of the extended keys that have a key text; a key outside
// these never reaches the editor.
bool has_text(std::uint8_t code) {
    struct Run {
        int first, last;
    };
    static constexpr Run runs[] = {
        {3, 3},              // Ctrl+2
        {15, 15},            // Shift+Tab
        {16, 25},            // Alt+Q .. Alt+P
        {30, 38},            // Alt+A .. Alt+L
        {44, 50},            // Alt+Z .. Alt+M
        {59, 68},            // F1 .. F10
        {71, 73},            // Home, Up, PgUp
        {75, 75},            // Left
        {77, 77},            // Right
        {79, 83},            // End, Down, PgDn, Ins, Del
        {84, 113},           // Shift, Ctrl and Alt with F1 .. F10
        {114, 119},          // Ctrl+PrtSc, Ctrl+Left, Ctrl+Right, Ctrl+End, Ctrl+PgDn, Ctrl+Home
        {120, 131},          // Alt+1 .. Alt+0, Alt+-, Alt+=
        {132, 132},          // Ctrl+PgUp
        {133, 140},          // F11, F12 alone and with Shift, Ctrl, Alt
    };
    for (const Run& r : runs)
        if (code >= r.first && code <= r.last) return true;
    return false;
}

bool word_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Half to even, as every pixel and cell position of the drill is rounded.
int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }

std::string cell_name(int row, int column) {
    return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

}  // namespace

std::string printable(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127) {
            out.push_back(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "<%u>", b);
            out += code;
        }
    }
    return out;
}

bool EntryModel::type(char c) {
    const bool at_end = pos_ == text_.size();
    if ((insert_ || at_end) && text_.size() >= longest_entry) return false;
    if (insert_ && !at_end)
        text_.insert(pos_, 1, c);
    else if (at_end)
        text_.push_back(c);
    else
        text_[pos_] = c;
    ++pos_;
    reach_ = std::max(reach_, text_.size());
    return true;
}

EntryModel::Step EntryModel::key(KeyEvent k) {
    const Step result = apply(k);
    extent_ = std::max({extent_, text_.size(), pos_ + 1});
    return result;
}

EntryModel::Step EntryModel::apply(KeyEvent k) {
    Step step;
    const auto beep = [&step] { step.beeps_min = step.beeps_max = 1; };
    if (k.kind == KeyEvent::Kind::ctrl_break) {
        step.effect = Effect::end_program;
        return step;
    }
    if (k.kind == KeyEvent::Kind::extended) {
        if (!has_text(k.code)) return step;
        switch (k.code) {
            case 71: pos_ = 0; insert_ = false; break;                        // Home
            case 75: if (pos_ > 0) --pos_; insert_ = false; break;            // Left
            case 77:                                                          // Right
                insert_ = false;
                if (pos_ < text_.size()) ++pos_;
                else if (!type(' ')) beep();
                break;
            case 79: pos_ = text_.size(); insert_ = false; break;             // End
            case 82: insert_ = !insert_; break;                               // Ins
            case 83: if (pos_ < text_.size()) erase(pos_, 1); break;          // Del
            case 115:                                                         // Ctrl+Left
                while (pos_ > 0 && !word_char(text_[pos_ - 1])) --pos_;
                while (pos_ > 0 && word_char(text_[pos_ - 1])) --pos_;
                insert_ = false;
                break;
            case 116:                                                         // Ctrl+Right
                while (pos_ < text_.size() && word_char(text_[pos_])) ++pos_;
                while (pos_ < text_.size() && !word_char(text_[pos_])) ++pos_;
                insert_ = false;
                break;
            case 117: text_.erase(pos_); insert_ = false; break;              // Ctrl+End
            default:
                // F1..F10, F11 and F12 alone are silent; every other key beeps.
                if (!((k.code >= 59 && k.code <= 68) || k.code == 133 || k.code == 134)) beep();
                break;
        }
        return step;
    }
    const auto code = k.code;
    switch (code) {
        case 253: break;  // "ř" has no key text
        case 13: step.effect = Effect::enter; break;
        case 3: step.effect = Effect::end_program; break;
        case 8:  // Backspace: at the start the character under the cursor goes
            if (!text_.empty()) {
                const std::size_t at = pos_ == 0 ? 0 : pos_ - 1;
                erase(at, 1);
                pos_ = at;
            }
            break;
        case 29: return key(KeyEvent::extended(75));
        case 28: return key(KeyEvent::extended(77));
        case 2: return key(KeyEvent::extended(115));
        case 6: return key(KeyEvent::extended(116));
        case 11: return key(KeyEvent::extended(71));
        case 14: return key(KeyEvent::extended(79));
        case 5: return key(KeyEvent::extended(117));
        case 27:
        case 21: text_.clear(); pos_ = 0; insert_ = false; break;  // Esc, Ctrl+U
        case 18: insert_ = !insert_; break;                        // Ctrl+R
        case 9: {  // Tab: blanks up to the next multiple of 8 from the entry's start
            const int blanks = 8 - static_cast<int>(pos_ % 8);
            for (int i = 0; i < blanks; ++i) {
                if (!type(' ')) {
                    step.beeps_min = 1;
                    step.beeps_max = blanks - i;
                    break;
                }
            }
            break;
        }
        case 10: insert_ = false; break;                        // Ctrl+J
        case 20: step.effect = Effect::function_key_line; break;  // Ctrl+T
        case 7:
        case 12:
        case 30:
        case 31: beep(); break;  // Ctrl+G, Ctrl+L, Ctrl+6, Ctrl+-
        default:
            if (!type(static_cast<char>(code))) beep();
            break;
    }
    return step;
}

std::string echo_fault(const Screen& screen, TextCursor at, Color color, const EntryModel& entry,
                       int window_rows) {
    const std::string& text = entry.text();
    // The column is right even when the cursor stands in for a line gone
    // over the window's top; the line count follows from it.
    constexpr long columns = Screen::text_columns;
    const long start = ((at.column - 1 - static_cast<long>(entry.position())) % columns + columns) % columns;
    const long lines = (start + static_cast<long>(std::max<std::size_t>(entry.extent(), 1)) - 1) / columns + 1;
    if (lines > window_rows) return {};
    const long first = (at.row - 1) * long{Screen::text_columns} + (at.column - 1) -
                       static_cast<long>(entry.position());
    // The entry follows the "? " that asked for it, on the same row.
    if (first % Screen::text_columns < 2)
        return "the cursor stands where the entry «" + printable(text) + "» cannot start after a \"? \"";
    const int start_row = static_cast<int>(first / Screen::text_columns) + 1;
    const int start_column = static_cast<int>(first % Screen::text_columns) + 1;
    if (!text_is(screen, start_row, start_column - 2, "? ", color))
        return "no \"? \" before the entry «" + printable(text) + "» at " + cell_name(start_row, start_column) +
               " (edit position " + std::to_string(entry.position()) + "); the row reads «" +
               printable(row_text(screen, start_row)) + "»";
    const Glyph& mark = glyph_set[entry.insert_mode() ? 220 : 219];  // full block, lower half block
    for (std::size_t k = 0; k < entry.reach(); ++k) {
        const long cell = first + static_cast<long>(k);
        const int row = static_cast<int>(cell / Screen::text_columns) + 1;
        const int column = static_cast<int>(cell % Screen::text_columns) + 1;
        if (row > 24) return "the entry «" + printable(text) + "» runs below the window";
        Glyph want = glyph_set[k < text.size() ? static_cast<std::uint8_t>(text[k]) : ' '];
        if (k == entry.position())
            for (std::size_t i = 0; i < want.size(); ++i) want[i] ^= mark[i];
        if (!cell_shows(screen, {static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)}, want, color))
            return "the echo of the entry «" + printable(text) + "» (edit position " + std::to_string(entry.position()) +
                   ") differs at " + cell_name(row, column) + "; the row reads «" + printable(row_text(screen, row)) + "»";
    }
    return {};
}

std::optional<PlainReading> read_plain_decimal(std::string_view entry) {
    std::string text;
    for (char c : entry)
        if (c != ' ') text.push_back(c);
    std::size_t i = text.starts_with('-') ? 1 : 0;
    bool point = false;
    bool digit = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digit = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    PlainReading reading;
    if (!digit) return reading;  // "", "-", ".", "-." read as 0
    // To double first, then to the nearest single; from 2^128 - 2^103 on
    // that single would be infinite.
    const double d = std::strtod(text.c_str(), nullptr);
    if (std::fabs(d) >= 0x1.ffffffp127) {
        reading.overflow = true;
        return reading;
    }
    reading.value = static_cast<float>(d);
    if (reading.value == 0) reading.value = 0;  // never -0
    return reading;
}

std::string string_form(float v) {
    if (v == 0) return " 0";
    // A single's exact decimal value has at most 105 significant digits.
    char exact[160];
    std::snprintf(exact, sizeof exact, "%.112e", std::fabs(static_cast<double>(v)));
    std::string digits(1, exact[0]);
    const char* p = exact + 2;
    while (*p != 'e') digits.push_back(*p++);
    int first_power = std::atoi(p + 1);  // the power of ten of the first digit

    const bool up = digits[7] >= '5';
    digits.resize(7);
    if (up) {
        int i = 6;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++first_power;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());
    const int last_power = first_power - (n - 1);
    const int before_point = last_power + n;

    std::string text = v < 0 ? "-" : " ";
    if (std::abs(last_power) > 7 || before_point > 7) {
        text += digits[0];
        if (n > 1) text += "." + digits.substr(1);
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "E%c%02d", first_power < 0 ? '-' : '+', std::abs(first_power));
        text += exponent;
    } else if (before_point >= n) {
        text += digits + std::string(static_cast<std::size_t>(before_point - n), '0');
    } else if (before_point > 0) {
        text += digits.substr(0, static_cast<std::size_t>(before_point)) + "." +
                digits.substr(static_cast<std::size_t>(before_point));
    } else {
        text += "." + std::string(static_cast<std::size_t>(-before_point), '0') + digits;
    }
    return text;
}

std::string plotted_point_fault(const Screen& screen, float x, float y) {
    // The plotting plane: 24 pixels a unit across, 14 down, the origin at
    // pixel (320, 175).
    constexpr float origin_x = 320;
    constexpr float origin_y = 175;
    const float px = 24 * x + origin_x;
    const float py = -14 * y + origin_y;
    const std::string point = "the point (" + string_form(x) + ";" + string_form(y) + ")";

    // The label stands one row above the point's anchor cell, moved left to
    // end in column 80 when it does not fit there.
    const std::string label = "[" + string_form(x) + ";" + string_form(y) + "]";
    const int length = static_cast<int>(label.size());
    // The anchor's sums are exact in double and only then rounded, so a
    // single sum that lands on a half does not decide the cell.
    int row = round_even(-1.0 * y + 12) + 1 - 1;
    int column = round_even(3.0 * x + 40);
    column = std::min(column, 81 - length);
    if (row < 1 || row > 24 || !text_is(screen, row, column, label, 13))
        return point + ": no label «" + label + "» in colour 13 at " + cell_name(row, column) +
               (row >= 1 && row <= 25 ? "; the row reads «" + printable(row_text(screen, row)) + "»" : "");
    const auto under_label = [&](int x_pixel, int y_pixel) {
        const int cell_column = x_pixel / Screen::cell_width + 1;
        return y_pixel / Screen::cell_height + 1 == row && cell_column >= column && cell_column < column + length;
    };
    // The axis numbers' cells, which guide lines leave out: row 14 from
    // column 9 every 6 columns («-10 » and « 10 » four cells, the others
    // three), and rows 5 to 21 (odd, but 13) in columns 38 to 40.
    const auto in_axis_number = [](int x_pixel, int y_pixel) {
        const int cell_row = y_pixel / Screen::cell_height + 1;
        const int cell_column = x_pixel / Screen::cell_width + 1;
        if (cell_row == 14 && cell_column >= 9 && cell_column <= 72) {
            const int first = cell_column - (cell_column - 9) % 6;  // no number at 39, where 0 would be
            const int width = first == 9 || first == 69 ? 4 : 3;
            return first != 39 && cell_column - first < width;
        }
        return cell_row >= 5 && cell_row <= 21 && cell_row % 2 == 1 && cell_row != 13 && cell_column >= 38 &&
               cell_column <= 40;
    };
    const auto pixel_fault = [&](int x_pixel, int y_pixel, Color want, const char* what) -> std::string {
        if (under_label(x_pixel, y_pixel)) return {};
        if (want == 7 && in_axis_number(x_pixel, y_pixel)) {
            if (screen.pixel(x_pixel, y_pixel) != 7) return {};
            return point + ": a guide line crosses an axis number at pixel (" + std::to_string(x_pixel) + ", " +
                   std::to_string(y_pixel) + ")";
        }
        const Color got = screen.pixel(x_pixel, y_pixel);
        if (got == want) return {};
        return point + ": " + what + " pixel (" + std::to_string(x_pixel) + ", " + std::to_string(y_pixel) +
               ") is colour " + std::to_string(got) + ", not " + std::to_string(want);
    };

    // The two strokes of the cross, each an exact diagonal of five pixels
    // once its ends are rounded. Where px + 2 or py + 2 crosses a power of
    // two the single sum may round a half the other way and the stroke is
    // no longer a diagonal; such a cross is left unjudged.
    const int left = round_even(px - 2);
    const int right = round_even(px + 2);
    const int top = round_even(py - 2);
    const int bottom = round_even(py + 2);
    if (right - left != 4 || bottom - top != 4) return {};
    // Off the axes the guide lines start at the point and cover the centre.
    const bool guides = px != origin_x && py != origin_y;
    for (int i = 0; i <= 4; ++i) {
        const Color want = i == 2 && guides ? 7 : 13;
        if (auto f = pixel_fault(left + i, top + i, want, "a cross"); !f.empty()) return f;
        if (auto f = pixel_fault(left + i, bottom - i, want, "a cross"); !f.empty()) return f;
    }
    if (!guides) return {};
    const int gx = round_even(px);
    const int gy = round_even(py);
    const int ox = static_cast<int>(origin_x);
    const int oy = static_cast<int>(origin_y);
    for (int yy = std::min(gy, oy); yy <= std::max(gy, oy); ++yy)
        if (auto f = pixel_fault(gx, yy, 7, "a guide line"); !f.empty()) return f;
    for (int xx = std::min(gx, ox); xx <= std::max(gx, ox); ++xx)
        if (auto f = pixel_fault(xx, gy, 7, "a guide line"); !f.empty()) return f;
    return {};
}

}  // namespace souradnice::testing
