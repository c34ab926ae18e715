/*
 * Feeds the byte sequences of various terminals to KeyDecoder and compares the keystrokes that
 * come out. Feed takes bytes as they arrive, Elapse tells the decoder how much time has passed
 * without any, and key bytes are then fetched one at a time; no real clock is involved. An
 * ordinary key is one byte, an extended key a 0 followed by its scan code. Mouse reports go
 * another way: they change Buttons and add to the motion that TakeMotion hands out and resets.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace hp {
namespace {

using Keys = std::vector<int>;

Keys Drain(KeyDecoder& d) {
    Keys out;
    while (d.HasKeyByte()) out.push_back(d.TakeKeyByte());
    return out;
}

// The keystrokes of bytes that arrive at once, after the terminal has fallen silent.
Keys Decode(const std::string& bytes) {
    KeyDecoder d;
    d.Feed(bytes);
    // Ten milliseconds beyond the delay settle whatever is still open: a lone ESC becomes a key
    // and an unfinished sequence is dropped.
    d.Elapse(KeyDecoder::EscDelayMs + 10);
    return Drain(d);
}

// An extended key is two entries, so Up is 0 and 0x48. Tests that mix it with other keys write
// both out.
Keys Ext(int scan) {
    return {0, scan};
}

struct Case {
    const char* what;
    // A std::string made from a literal stops at the first NUL, which is why the NUL case gives
    // its length explicitly.
    std::string bytes;
    Keys keys;
};

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoder, XtermSequences) {
    // The modifier parameter does not change the result: "\x1b[1;5A" gives the same 0x48 as
    // "\x1b[A", and Shift-F1 the same 0x3B as F1.
    ExpectCases({
        {"Up", "\x1b[A", Ext(0x48)},
        {"Down", "\x1b[B", Ext(0x50)},
        {"Right", "\x1b[C", Ext(0x4D)},
        {"Left", "\x1b[D", Ext(0x4B)},
        {"Home", "\x1b[H", Ext(0x47)},
        {"End", "\x1b[F", Ext(0x4F)},
        {"Up, cursor keys in application mode", "\x1bOA", Ext(0x48)},
        {"Left, application mode", "\x1bOD", Ext(0x4B)},
        {"Home, application mode", "\x1bOH", Ext(0x47)},
        {"End, application mode", "\x1bOF", Ext(0x4F)},
        {"Ins", "\x1b[2~", Ext(0x52)},
        {"Del", "\x1b[3~", Ext(0x53)},
        {"PgUp", "\x1b[5~", Ext(0x49)},
        {"PgDn", "\x1b[6~", Ext(0x51)},
        {"F1", "\x1bOP", Ext(0x3B)},
        {"F2", "\x1bOQ", Ext(0x3C)},
        {"F3", "\x1bOR", Ext(0x3D)},
        {"F4", "\x1bOS", Ext(0x3E)},
        {"F5", "\x1b[15~", Ext(0x3F)},
        {"F6", "\x1b[17~", Ext(0x40)},
        {"F9", "\x1b[20~", Ext(0x43)},
        {"F10", "\x1b[21~", Ext(0x44)},
        {"F11", "\x1b[23~", Ext(0x85)},
        {"F12", "\x1b[24~", Ext(0x86)},
        {"Ctrl-Up: the modifier is ignored", "\x1b[1;5A", Ext(0x48)},
        {"Shift-F1", "\x1b[1;2P", Ext(0x3B)},
        {"Ctrl-Del", "\x1b[3;5~", Ext(0x53)},
        {"Alt-PgDn", "\x1b[6;3~", Ext(0x51)},
        {"Shift-Tab", "\x1b[Z", Ext(0x0F)},
        {"keypad Enter", "\x1bOM", {13}},
        {"keypad 7", "\x1bOw", {'7'}},
    });
}

TEST(KeyDecoder, Vt220AndLinuxConsoleSequences) {
    // The Linux console puts a second "[" before the letter. It must not end the sequence, or the
    // letter after it would be typed.
    ExpectCases({
        {"F1 Linux console", "\x1b[[A", Ext(0x3B)},
        {"F3 Linux console", "\x1b[[C", Ext(0x3D)},
        {"F5 Linux console", "\x1b[[E", Ext(0x3F)},
        {"Home (Find)", "\x1b[1~", Ext(0x47)},
        {"End (Select)", "\x1b[4~", Ext(0x4F)},
        {"F1 VT220", "\x1b[11~", Ext(0x3B)},
        {"F4 VT220", "\x1b[14~", Ext(0x3E)},
        {"PgDn", "\x1b[6~", Ext(0x51)},
    });
}

TEST(KeyDecoder, RxvtSequences) {
    // Here "$", "^" and "@" end a sequence where others use "~", and lower-case letters stand for
    // shifted cursor keys. In the last case the first ESC is only the meta prefix and gives no key
    // 27 of its own.
    ExpectCases({
        {"Home", "\x1b[7~", Ext(0x47)},
        {"End", "\x1b[8~", Ext(0x4F)},
        {"Shift-Up", "\x1b[a", Ext(0x48)},
        {"Shift-Down", "\x1b[b", Ext(0x50)},
        {"Shift-Right", "\x1b[c", Ext(0x4D)},
        {"Shift-Left", "\x1b[d", Ext(0x4B)},
        {"Ctrl-Up", "\x1bOa", Ext(0x48)},
        {"Shift-Ins", "\x1b[2$", Ext(0x52)},
        {"Ctrl-Del", "\x1b[3^", Ext(0x53)},
        {"Ctrl-F1", "\x1b[11^", Ext(0x3B)},
        {"Ctrl-Shift-PgUp", "\x1b[5@", Ext(0x49)},
        {"Alt-Up: meta with a cursor key", "\x1b\x1b[A", Ext(0x48)},
    });
}

TEST(KeyDecoder, TmuxSequences) {
    ExpectCases({
        {"Up", "\x1bOA", Ext(0x48)},
        {"Home", "\x1b[1~", Ext(0x47)},
        {"End", "\x1b[4~", Ext(0x4F)},
        {"F1", "\x1bOP", Ext(0x3B)},
        {"PgDn", "\x1b[6~", Ext(0x51)},
        {"M-Up with xterm-keys", "\x1b[1;3A", Ext(0x48)},
        {"M-h", "\x1bh", Ext(0x23)},
    });
}

TEST(KeyDecoder, PlainAndControlCharacters) {
    // CR and LF both come out as 13, DEL and Ctrl-H both as 8. A NUL becomes the pair 0, 0x03,
    // because a single 0 would be taken as the first half of an extended key.
    ExpectCases({
        {"letters and digits", "aZ5 ~", {'a', 'Z', '5', ' ', '~'}},
        {"CR is Enter", "\r", {13}},
        {"LF is Enter", "\n", {13}},
        {"DEL is Backspace", "\x7f", {8}},
        {"Ctrl-H is Backspace", "\x08", {8}},
        {"Tab", "\t", {9}},
        {"Ctrl-Y", "\x19", {25}},
        {"Ctrl-C is a keystroke", "\x03", {3}},
        {"NUL never starts a keystroke alone", std::string(1, '\0'), Ext(0x03)},
    });
}

TEST(KeyDecoder, AltKeys) {
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x1ba"
    // would be one escape, not ESC and the letter a. The letters h, r and q are no hex digits and
    // need no split.
    ExpectCases({
        {"Alt-H", "\x1bh", Ext(0x23)},
        {"Alt-H with Shift", "\x1bH", Ext(0x23)},
        {"Alt-R", "\x1br", Ext(0x13)},
        {"Alt-Q", "\x1bq", Ext(0x10)},
        {"Alt-A",
         "\x1b"
         "a",
         Ext(0x1E)},
        {"Alt-Z", "\x1bz", Ext(0x2C)},
        {"Alt-M", "\x1bm", Ext(0x32)},
        {"Alt-1",
         "\x1b"
         "1",
         Ext(0x78)},
        {"Alt-9",
         "\x1b"
         "9",
         Ext(0x80)},
        {"Alt-0",
         "\x1b"
         "0",
         Ext(0x81)},
        {"Alt-Enter", "\x1b\r", Ext(0x1C)},
        {"Alt-Backspace", "\x1b\x7f", Ext(0x0E)},
        {"Alt with a character that has no scan code", "\x1b!", {}},
        {"Esc twice", "\x1b\x1b", {27, 27}},
        {"Esc, then Alt-H", "\x1b\x1bh", {27, 0, 0x23}},
    });
}

TEST(KeyDecoder, Utf8BecomesCp437) {
    // A character without a usable CP437 byte is dropped whole, also after ESC, and the text
    // behind it is kept. A lead byte followed by a plain letter loses only the lead byte, so the
    // "a" still arrives.
    ExpectCases({
        {"umlauts", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", {0x84, 0x94, 0x81, 0xE1}},
        {"capital umlauts", "\xC3\x84\xC3\x96\xC3\x9C", {0x8E, 0x99, 0x9A}},
        {"e acute", "\xC3\xA9", {0x82}},
        {"box drawing", "\xE2\x94\x80", {0xC4}},
        {"euro sign has no CP437 byte",
         "\xE2\x82\xAC"
         "x",
         {'x'}},
        {"a bullet would act as Ctrl-G", "\xE2\x80\xA2", {}},
        {"broken character",
         "\xC3"
         "a",
         {'a'}},
        {"stray continuation byte",
         "\xA4"
         "b",
         {'b'}},
        {"overlong NUL", "\xC0\x80", {}},
        {"Alt with an umlaut",
         "\x1b\xC3\xA4"
         "c",
         {'c'}},
    });
    // In Latin-1 each byte is a whole character. Read as UTF-8, both of these would be lead bytes
    // waiting for more.
    KeyDecoder latin1;
    latin1.SetEncoding(KeyDecoder::Encoding::Latin1);
    latin1.Feed("\xE4\xDF");
    EXPECT_EQ(Drain(latin1), (Keys{0x84, 0xE1}));
}

TEST(KeyDecoder, UnknownAndIncompleteSequencesAreDropped) {
    // The parameters of a dropped sequence must not be typed as digits. A control byte inside one
    // ends it and still counts as a key, hence the 13. In the over-long case the "A" is taken as
    // the end of the sequence, and only the "b" after it is a key.
    ExpectCases({
        {"CSI alone", "\x1b[", {}},
        {"cut-off modifier", "\x1b[1;5", {}},
        {"SS3 alone", "\x1bO", {}},
        {"unknown number", "\x1b[99~", {}},
        {"device attributes reply", "\x1b[?1;2c", {}},
        {"focus report", "\x1b[I", {}},
        {"bracketed paste mark", "\x1b[200~", {}},
        {"key after a sequence", "\x1b[5~x", {0, 0x49, 'x'}},
        {"control byte breaks a sequence off", "\x1b[1\r", {13}},
        {"over-long sequence", "\x1b[" + std::string(100, '1') + "Ab", {'b'}},
        {"half an X10 mouse report", "\x1b[M ", {}},
    });
}

// Replies of the terminal in string form are never typed, however they end.
TEST(KeyDecoder, TerminalStringsAreDroppedWhole) {
    // The x after each string shows where dropping stops. An introducer followed by silence was no
    // string at all but an Alt key, so "\x1bP" gives 0x19, while "\x1b_" has no scan code and
    // gives nothing.
    ExpectCases({
        {"OSC ended by BEL", "\x1b]0;title\x07x", {'x'}},
        {"OSC ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\x", {'x'}},
        {"DCS", "\x1bP1$r0m\x1b\\x", {'x'}},
        {"APC", "\x1b_Gi=1;OK\x1b\\x", {'x'}},
        {"PM", "\x1b^private\x1b\\x", {'x'}},
        {"BEL ends only OSC",
         "\x1bPab\x07"
         "cd\x1b\\x",
         {'x'}},
        {"CAN breaks a string off", "\x1b]0;ti\x18x", {'x'}},
        {"SUB breaks a string off", "\x1bPti\x1ax", {'x'}},
        {"ESC with another byte breaks it off and begins anew", "\x1b]0;ti\x1b[Ax", {0, 0x48, 'x'}},
        {"a string without its end", "\x1b]0;title", {}},
        {"an ESC that broke it off, then silence", "\x1b]0;t\x1b", {27}},
        {"introducer and silence: Alt-Shift-P", "\x1bP", Ext(0x19)},
        {"introducer and silence: Alt-]", "\x1b]", Ext(0x1B)},
        {"introducer and silence: no Alt key", "\x1b_", {}},
    });

    // A runaway string is not kept: nothing queues up, and after the silence keys come.
    KeyDecoder d;
    d.Feed("\x1b]0;");
    // Ten million bytes arrive without an end mark. Each of them restarts the delay, so the full
    // EscDelayMs is still to run afterwards.
    for (int i = 0; i < 1000; ++i) d.Feed(std::string(10000, 'x'));
    EXPECT_FALSE(d.HasKeyByte());
    EXPECT_EQ(d.MsUntilTimeout(), KeyDecoder::EscDelayMs);
    d.Elapse(KeyDecoder::EscDelayMs);
    d.Feed("y");
    EXPECT_EQ(Drain(d), (Keys{'y'}));
}

TEST(KeyDecoder, EscBecomesEscKeyAfterSilence) {
    KeyDecoder d;
    d.Feed("\x1b");
    // After 49 ms 1 ms is left, which makes the delay 50 ms. Once the key is out nothing is
    // pending, and MsUntilTimeout returns -1.
    d.Elapse(49);
    EXPECT_FALSE(d.HasKeyByte());
    EXPECT_EQ(d.MsUntilTimeout(), 1);
    d.Elapse(2);
    EXPECT_EQ(Drain(d), (Keys{27}));
    EXPECT_EQ(d.MsUntilTimeout(), -1);

    // A letter within the delay makes Alt, a letter after it is a key of its own.
    d.Feed("\x1b");
    d.Elapse(49);
    d.Feed("h");
    EXPECT_EQ(Drain(d), Ext(0x23));
    d.Feed("\x1b");
    d.Elapse(51);
    d.Feed("h");
    EXPECT_EQ(Drain(d), (Keys{27, 'h'}));

    // The delay counts from the last byte: a sequence that trickles in stays whole.
    d.Feed("\x1b[");
    // The two waits add up to 80 ms, more than the delay, but neither reaches 50 ms by itself.
    d.Elapse(40);
    d.Feed("2");
    d.Elapse(40);
    d.Feed("~");
    EXPECT_EQ(Drain(d), Ext(0x52));

    // An incomplete sequence is dropped after the delay; what follows is decoded.
    d.Feed("\x1b[1;");
    d.Elapse(60);
    d.Feed("q");
    EXPECT_EQ(Drain(d), (Keys{'q'}));
}

TEST(KeyDecoder, KeystrokesAreNeverSplitWhenTheQueueIsFull) {
    KeyDecoder d;
    // One place is left in the queue. Up needs two and is dropped, and the "b" then takes the last
    // place, so the queue ends up exactly full.
    d.Feed(std::string(KeyDecoder::MaxQueuedBytes - 1, 'a'));
    d.Feed("\x1b[A");  // does not fit whole: dropped, not cut into 0 and a stray byte
    d.Feed("b");
    Keys keys = Drain(d);
    ASSERT_EQ(keys.size(), KeyDecoder::MaxQueuedBytes);
    EXPECT_EQ(keys.back(), 'b');
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 0), 0);
}

TEST(KeyDecoder, SgrMouseReports) {
    KeyDecoder d;
    // Starting from 1 shows that TakeMotion writes the zeros itself.
    int dx = 1, dy = 1;
    d.Feed("\x1b[<0;10;5M");  // left pressed: the first report only sets the start
    EXPECT_EQ(d.Buttons(), 1);
    d.TakeMotion(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);

    // Code 32 marks motion with the left button held. The steps from column 10 to 12 and on to 13
    // add up until TakeMotion is called.
    d.Feed("\x1b[<32;12;5M\x1b[<32;13;5M");  // dragged three cells to the right
    d.TakeMotion(dx, dy);
    EXPECT_EQ(dx, 3 * KeyDecoder::UnitsPerCell);
    EXPECT_EQ(dy, 0);
    // The key wait steps once for more than 8 after dividing by 4: three cells do,
    // two cells do not.
    EXPECT_GT(3 * KeyDecoder::UnitsPerCell / 4, 8);
    EXPECT_LE(2 * KeyDecoder::UnitsPerCell / 4, 8);
    EXPECT_EQ(d.Buttons(), 1);

    d.Feed("\x1b[<0;13;5m");  // released
    EXPECT_EQ(d.Buttons(), 0);
    // The way goes from column 13, row 5 to row 7 and then to column 11, row 6: two cells left in
    // all, and 2 - 1 = 1 down.
    d.Feed("\x1b[<35;13;7M\x1b[<35;11;6M");  // moved with no button: down 2, then up 1
    d.TakeMotion(dx, dy);
    EXPECT_EQ(dx, -2 * KeyDecoder::UnitsPerCell);
    EXPECT_EQ(dy, 1 * KeyDecoder::UnitsPerCell);  // down on the screen is positive
    d.TakeMotion(dx, dy);
    EXPECT_EQ(dx, 0);  // read and reset

    d.Feed("\x1b[<2;11;6M");
    // Buttons is a sum of bits: 1 for left, 2 for right, 4 for middle. The right button with the
    // middle one added gives 6, and letting go of the right one leaves 4.
    EXPECT_EQ(d.Buttons(), 2);
    d.Feed("\x1b[<1;11;6M");
    EXPECT_EQ(d.Buttons(), 6);
    d.Feed("\x1b[<64;11;6M");  // the wheel leaves the buttons alone
    EXPECT_EQ(d.Buttons(), 6);
    d.Feed("\x1b[<2;11;6m");
    EXPECT_EQ(d.Buttons(), 4);
    d.Feed("\x1b[<35;11;6M");  // motion with nothing held: a lost release heals
    EXPECT_EQ(d.Buttons(), 0);

    EXPECT_FALSE(d.HasKeyByte());  // mouse reports are no keystrokes
    d.Feed("\x1b[<0;1;1Mx");
    EXPECT_EQ(Drain(d), (Keys{'x'}));
}

TEST(KeyDecoder, X10MouseReports) {
    // Each value is sent as one byte with 32 added, so column 40 goes out as 72. The three bytes
    // have no end mark; the decoder has to take exactly three after the "M".
    auto report = [](int code, int col, int row) {
        return std::string("\x1b[M") + static_cast<char>(32 + code) + static_cast<char>(32 + col) +
               static_cast<char>(32 + row);
    };
    KeyDecoder d;
    int dx = 0, dy = 0;
    d.Feed(report(0, 40, 12));
    EXPECT_EQ(d.Buttons(), 1);
    d.TakeMotion(dx, dy);
    EXPECT_EQ(dx, 0);
    // Code 3 says only that a button was released, not which one, so all of them are cleared.
    d.Feed(report(3, 40, 12));  // release
    EXPECT_EQ(d.Buttons(), 0);
    d.Feed(report(35, 37, 16));  // motion: 3 left, 4 down
    d.TakeMotion(dx, dy);
    EXPECT_EQ(dx, -3 * KeyDecoder::UnitsPerCell);
    EXPECT_EQ(dy, 4 * KeyDecoder::UnitsPerCell);
    // Column 200 is sent as byte 232. It must be read as a position and not as the start of a
    // UTF-8 character; from column 37 the motion is 163 cells.
    d.Feed(report(2, 200, 16));  // right button; a column beyond 95 is a byte above 127
    EXPECT_EQ(d.Buttons(), 2);
    d.TakeMotion(dx, dy);
    EXPECT_EQ(dx, 163 * KeyDecoder::UnitsPerCell);
    EXPECT_FALSE(d.HasKeyByte());
}

}  // namespace
}  // namespace hp
