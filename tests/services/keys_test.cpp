/*
 * Checks the path of a key from the host to the program, and the ways a program ends. A Harness
 * scripts the keys; poll_key takes them from the queue without waiting, while idle and the wait
 * functions may sleep in the host, which throws KeysExhausted once its script has run out.
 * key_text decides which keys have a text at all. The last part runs end_program and run_program
 * and reads the output, the waits and the display restores that the host has counted.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/scan_codes.h"
#include "support/harness.h"

namespace souradnice {
namespace {

using testing::chars;
using testing::Harness;
using namespace std::string_literals;

// Built from two chars because a plain literal would end at its leading zero byte. The length of
// two also keeps an extended key apart from a character key, whose text is one byte.
std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

struct PollCase {
    const char* name;
    std::vector<KeyEvent> keys;
    std::vector<std::string> results;  // one per call, in order
};

TEST(PollKey, DeliversOneKeyTextPerCallAndDropsKeysWithoutText) {
    // Two kinds of dropped key differ here. Ctrl+Break is skipped within the call, so N behind it
    // comes back at once; a key without a text ends the call with an empty result, and N comes
    // only from the next call.
    const std::vector<PollCase> cases = {
        {"no key", {}, {"", ""}},
        {"1 twice", chars("11"), {"1", "1", ""}},
        {"Ctrl+Break then N: dropped on the way",
         {KeyEvent::ctrl_break(), KeyEvent::character('N')}, {"N", ""}},
        {"Ctrl+Break alone", {KeyEvent::ctrl_break()}, {""}},
        {"Alt+Enter then N: the dropped key uses up a call",
         {KeyEvent::extended(28), KeyEvent::character('N')}, {"", "N", ""}},
        {"r caron has no key text", {KeyEvent::character(253), KeyEvent::character('1')},
         {"", "1"}},
        {"Up", {KeyEvent::extended(72)}, {ext(72), ""}},
        {"Alt+A is its scan code, not A", {KeyEvent::extended(30)}, {ext(30)}},
        {"Ctrl+C", {KeyEvent::character(3)}, {"\x03"}},
        {"Ctrl+2 is extended 3, not Ctrl+C", {KeyEvent::extended(3)}, {ext(3)}},
        {"c caron arrives as its code", {KeyEvent::character(159)}, {"\x9f"}},
    };
    for (const PollCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.type(c.keys);
        for (const std::string& expected : c.results) EXPECT_EQ(poll_key(h.s), expected);
        // The calls listed in a row must use up all its keys, so a new row needs enough results to
        // empty the queue.
        EXPECT_TRUE(h.s.keys.empty());
    }
}

TEST(PollKey, NeverWaitsForTheHost) {
    Harness h;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(poll_key(h.s), "");
    EXPECT_EQ(h.host.waits(), 0);
}

TEST(Idle, ShowsTheScreenThenWaitsForTheHost) {
    Harness h;
    // The wait ends in the exception, so the one present counted below was made before it.
    EXPECT_THROW(idle(h.s), KeysExhausted);  // the script host has nothing more
    EXPECT_EQ(h.host.presents(), 1);
    EXPECT_EQ(h.host.waits(), 1);

    h.type(chars("7"));
    // This time the wait brings a key; idle leaves it in the queue for poll_key to take.
    idle(h.s);
    EXPECT_EQ(poll_key(h.s), "7");
}

TEST(KeyText, ExtendedKeysHaveTextOnlyForThePcKeyboardsScanCodes) {
    // The complete list of scan codes that have a text. The loop below tries all 256 values, so a
    // code missing here, such as 28 for Alt+Enter, must give no text.
    std::set<int> listed = {3, 15, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
    auto add = [&](int from, int to) {
        for (int code = from; code <= to; ++code) listed.insert(code);
    };
    add(59, 68);    // F1..F10
    add(133, 140);  // F11, F12 and their shifted forms
    add(84, 113);   // Shift, Ctrl, Alt + F1..F10
    add(16, 25);    // Alt+Q..P
    add(30, 38);    // Alt+A..L
    add(44, 50);    // Alt+Z..M
    add(120, 131);  // Alt+1..0, Alt+-, Alt+=
    add(114, 119);  // Ctrl+PrtSc, Ctrl+Left .. Ctrl+Home
    listed.insert(132);  // Ctrl+PgUp

    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const auto text = key_text(KeyEvent::extended(static_cast<std::uint8_t>(code)));
        if (listed.count(code))
            EXPECT_EQ(text, ext(code));
        else
            EXPECT_EQ(text, std::nullopt);
    }
}

TEST(KeyText, CharacterKeysAreOneByteExceptRCaron) {
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const auto text = key_text(KeyEvent::character(static_cast<std::uint8_t>(code)));
        // Code 0 is no exception: its text is one zero byte, not an empty string.
        if (code == 253)
            EXPECT_EQ(text, std::nullopt);
        else
            EXPECT_EQ(text, std::string(1, static_cast<char>(code)));
    }
    EXPECT_EQ(key_text(KeyEvent::ctrl_break()), std::nullopt);
}

TEST(ToUpper, RaisesOnlyTheAsciiLowerCaseLetters) {
    // The neighbours are the bytes just outside the letters: 96 and 123 around a..z, 64 and 91
    // around A..Z. In the pair of an extended key the second byte is raised too, 97 to 65, as no
    // byte is treated by its position.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a", "A"},
        {"n", "N"},
        {"az", "AZ"},
        {"`{@[", "`{@["},         // the neighbours of the two alphabets
        {"\x9f", "\x9f"},         // c caron stays
        {"\xa0", "\xa0"},         // a acute stays
        {ext(72), ext(72)},       // Up
        {ext(97), ext(65)},       // Ctrl+F4: the scan code is a byte like any other
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(to_upper(in), out) << in;
}

// --- the program's ends ---

TEST(EndProgram, RestoresTheDisplayAndEndsWithStatusZero) {
    Harness h;
    // end_program leaves by throwing ProgramEnd; FAIL is reached only if it comes back.
    try {
        end_program(h.s);
        FAIL() << "end_program returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    EXPECT_EQ(h.host.display_restores(), 1);
    EXPECT_EQ(h.host.standard_output(), "");
}

TEST(RunProgram, ReportsARuntimeErrorWithoutConsoleAndEndsAtOnce) {
    Harness h;
    h.type(chars("x"));
    const int status = run_program(h.s, [](Services& s) { locate(s, 0, 5); });
    // The status is 0 even after a runtime error; the error shows only in the output.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h.host.standard_output(), "\nIllegal function call in locate\n");
    EXPECT_EQ(h.host.waits(), 0);
    EXPECT_EQ(h.host.paused_ms(), 0);
    EXPECT_EQ(h.host.display_restores(), 1);
}

TEST(RunProgram, WithAConsoleTheReportWaitsForOneFreshKey) {
    // Keys pressed after the message, not typed ahead.
    ScriptHost host({KeyEvent::character('q'), KeyEvent::character('w')});
    // The host hands over one key per wait, so q and w cannot be in the queue when the error is
    // raised, while the a pushed below already is.
    host.set_delivery(ScriptHost::Delivery::one_per_wait);
    host.set_console(true);
    Services s(host);
    s.keys.push(KeyEvent::character('a'));  // typed before the error
    const int status = run_program(
        s, [](Services&) { raise_runtime_error(subscript_out_of_range, "make_array"); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host.standard_output(),
              "\nSubscript out of range in make_array\nHit any key to return to system");
    EXPECT_GT(host.paused_ms(), 0);
    // Had the a answered, there would be no wait. It is thrown away, the single wait brings q, and
    // w is never asked for.
    EXPECT_EQ(host.waits(), 1);  // one key answers; the typed-ahead one did not
    EXPECT_EQ(host.display_restores(), 1);
}

TEST(RunProgram, WithAConsoleTypedAheadKeysDoNotAnswerTheReport) {
    Harness h;
    h.host.set_console(true);
    h.type(chars("abc"));
    // All three typed keys are dropped before the report waits. The script then has nothing left,
    // so the wait throws out of run_program, which proves that none of them was taken as the
    // answer.
    EXPECT_THROW(run_program(h.s, [](Services& s) { set_color(s, 16); }), KeysExhausted);
    EXPECT_EQ(h.host.standard_output(),
              "\nIllegal function call in set_color\nHit any key to return to system");
}

// Every wait for a key goes through these two; a host sleeps only while the
// queue is empty, whatever the key just dropped was.
TEST(WaitKey, TakesTheKeyBehindADroppedOneWithoutSleeping) {
    struct Case {
        const char* name;
        std::vector<KeyEvent> keys;
    } cases[] = {
        {"extended key without a key text", {KeyEvent::extended(scan::alt_keypad_minus), KeyEvent::character('x')}},
        {"Ctrl+Break", {KeyEvent::ctrl_break(), KeyEvent::character('x')}},
        {"byte 253", {KeyEvent::character(253), KeyEvent::character('x')}},
    };
    for (const Case& c : cases) {
        Harness h;
        h.type(c.keys);
        EXPECT_EQ(wait_key_text(h.s), "x") << c.name;
        // Both keys are delivered together, so after the dropped one the next is already queued
        // and no sleep is needed.
        EXPECT_EQ(h.host.waits(), 0) << c.name;
    }
}

TEST(WaitKey, SleepsInTheHostOnlyWhenNothingIsQueued) {
    Harness h;
    h.host.set_delivery(ScriptHost::Delivery::one_per_wait);
    h.type({KeyEvent::extended(scan::alt_keypad_minus), KeyEvent::character('y')});
    EXPECT_EQ(wait_key_text(h.s), "y");
    // The first sleep brings the key without a text, which is dropped, and the second brings y.
    EXPECT_EQ(h.host.waits(), 2);  // one key per wait: each came only after a sleep

    // Any key at all answers wait_key_event, and the mark is put on around each sleep only.
    h.type({KeyEvent::ctrl_break()});
    // A call with true adds one and a call with false takes one away, so a sum of zero means that
    // as many sleeps were unmarked as marked.
    int marks = 0;
    EXPECT_EQ(wait_key_event(h.s, [&](bool asleep) { marks += asleep ? 1 : -1; }), KeyEvent::ctrl_break());
    EXPECT_EQ(marks, 0);
    // The count runs on from the two waits above; Ctrl+Break cost one more.
    EXPECT_EQ(h.host.waits(), 3);
    EXPECT_THROW(wait_key_text(h.s), KeysExhausted);
}

}  // namespace
}  // namespace souradnice
