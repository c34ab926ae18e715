/*
 * Checks the character tables and the DXF text decoder in both directions. Going out, a CP437 byte
 * becomes a Windows-1252 byte or an escape; coming in, DxfDecodingFor turns the header's version
 * and code page into a decoding, which DecodeDxfChars applies to the bytes of a text. The tables
 * are compared byte by byte with iconv, while the decoder is held to written-out pairs of input
 * and CP437 result. The tests share no state, so they can run in any order.
 */
#include "dxf/code_pages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/cp437.h"

namespace hp {
namespace {

// The characters of a byte string in a code page, through glibc's iconv: the reference
// the tables are checked against. -1 where iconv has no character.
long IconvChar(const char* codePage, uint8_t byte) {
    // UTF-32LE names its byte order, so iconv writes no byte order mark and one character is
    // exactly four bytes. An unknown code page gives -2, to keep a missing reference apart from a
    // byte without a character.
    iconv_t cd = iconv_open("UTF-32LE", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
    char in = static_cast<char>(byte);
    unsigned char out[16];
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    // The second call, without input, flushes a character the converter may hold back until it
    // knows whether a combining mark follows. It runs only if the first call succeeded.
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok || sizeof out - outLeft != 4) return -1;
    // Puts the little-endian bytes together: 0x80 in CP1252 gives AC 20 00 00, hence 0x20AC, the
    // euro.
    return long{out[0]} | long{out[1]} << 8 | long{out[2]} << 16 | long{out[3]} << 24;
}

// What a CP437 byte looks like in an ANSI_1252 file: one byte, or an escape of seven characters
// such as \U+2500. The entry's length sets the end, so no terminating zero is needed.
std::string Out(uint8_t cp437) {
    const DxfOutChar& e = Cp437ToWindows1252[cp437];
    return std::string(e.bytes.data(), e.length);
}

// The decoder writes over its input and returns the new length, so the text is taken by value and
// then cut: the seven bytes of \U+2502 become the one byte B3.
std::string Decoded(std::string text, const DxfTextDecoding& d) {
    text.resize(DecodeDxfChars(text.data(), text.size(), d));
    return text;
}

TEST(Windows1252Test, TableIsTheOneOfIconv) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const long ref = IconvChar("CP1252", static_cast<uint8_t>(b));
        ASSERT_NE(ref, -2) << "iconv has no CP1252";
        const char32_t ch = Windows1252ToUnicode(static_cast<uint8_t>(b));
        // The table says 0 for "no character", which is also the true value of byte 0. So 0 turns
        // into iconv's -1 for the other bytes only, as for 0x81.
        EXPECT_EQ(ch == 0 && b != 0 ? -1L : static_cast<long>(ch), ref);
        if (ch != 0) {
            EXPECT_EQ(UnicodeToWindows1252(ch), b);
        }
    }
    // Phi and the box line exist in CP437 but not in Windows-1252, so the way back has to answer
    // -1.
    EXPECT_EQ(UnicodeToWindows1252(U'\u03C6'), -1);
    EXPECT_EQ(UnicodeToWindows1252(U'\u2500'), -1);
}

// Every CP437 character from 32 on leaves as its Windows-1252 byte when Windows-1252
// holds it, else as the escape of its code point; the glyph of 127 (a house) is a
// character like the others. The reference is iconv's CP437 and CP1252.
TEST(Cp437ToWindows1252Test, EveryCharacterAsIconvHasIt) {
    for (int b = 32; b < 256; ++b) {
        SCOPED_TRACE(b);
        // iconv takes byte 127 for the control character U+007F, so the house is put in by hand.
        const char32_t ch =
            b == 0x7F ? U'\u2302'
                      : static_cast<char32_t>(IconvChar("IBM437", static_cast<uint8_t>(b)));
        EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), ch);
        int in1252 = -1;
        // Searches Windows-1252 through iconv instead of calling UnicodeToWindows1252, so the
        // expectation does not lean on the project's own tables.
        for (int w = 32; w < 256 && in1252 < 0; ++w)
            if (IconvChar("CP1252", static_cast<uint8_t>(w)) == static_cast<long>(ch)) in1252 = w;
        char escape[8];
        // Four digits are enough because every CP437 character lies below U+10000; the seven
        // characters and the terminator just fill the buffer.
        std::snprintf(escape, sizeof escape, "\\U+%04X", static_cast<unsigned>(ch));
        EXPECT_EQ(Out(static_cast<uint8_t>(b)),
                  in1252 >= 0 ? std::string(1, static_cast<char>(in1252)) : std::string(escape));
        EXPECT_EQ(InWindows1252(static_cast<uint8_t>(b)), in1252 >= 0);
    }
}

// The characters of German drawings, out to an ANSI_1252 file and back.
TEST(Cp437ToWindows1252Test, GermanAndTechnicalCharactersOutAndBack) {
    const DxfTextDecoding ansi = DxfDecodingFor("AC1009", "ANSI_1252");
    const struct {
        const char* name;
        uint8_t cp437;
        std::string dxf;
        // Defaults to the cp437 of the same row, which works because that member is initialized
        // first. Only the house, which does not survive the way back, gives its own value.
        uint8_t back = cp437;
    } cases[] = {
        {"a umlaut", 0x84, "\xE4"},       {"o umlaut", 0x94, "\xF6"},
        {"u umlaut", 0x81, "\xFC"},       {"A umlaut", 0x8E, "\xC4"},
        {"O umlaut", 0x99, "\xD6"},       {"U umlaut", 0x9A, "\xDC"},
        {"sharp s", 0xE1, "\xDF"},        {"degree", 0xF8, "\xB0"},
        {"plus-minus", 0xF1, "\xB1"},     {"squared", 0xFD, "\xB2"},
        {"micro", 0xE6, "\xB5"},          {"phi", 0xED, "\\U+03C6"},
        {"box line", 0xC4, "\\U+2500"},   {"box cross", 0xC5, "\\U+253C"},
        {"florin", 0x9F, "\x83"},         {"peseta", 0x9E, "\\U+20A7"},
        {"house", 0x7F, "\\U+2302", '?'},  // read back: a control glyph
        {"no-break space", 0xFF, "\xA0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Out(c.cp437), c.dxf);
        EXPECT_EQ(Decoded(c.dxf, ansi), std::string(1, static_cast<char>(c.back)));
    }
}

TEST(Cp437ToWindows1252Test, AllUpperCharactersComeBackFromAnAnsi1252File) {
    // With an empty version the code page alone decides, and the text is read as single bytes.
    const DxfTextDecoding ansi = DxfDecodingFor("", "ANSI_1252");
    std::string all, out;
    for (int b = 128; b < 256; ++b) {
        all += static_cast<char>(b);
        out += Out(static_cast<uint8_t>(b));
    }
    // Raw bytes and escapes stand side by side here, as in \U+2500\U+253C for C4 and C5, so an
    // escape that took too much or too little would shift all that follows.
    EXPECT_EQ(Decoded(out, ansi), all);
}

TEST(DxfDecodingTest, WhatTheHeaderDeclares) {
    // The version is decisive from AC1021 on, whatever the code page says. Below that the code
    // page counts, in either case of letters, and a version without one leaves the encoding
    // undeclared.
    const struct {
        const char* acadVer;
        const char* codePage;
        DxfEncoding encoding;
    } cases[] = {
        {"", "", DxfEncoding::Undeclared},
        {"AC1009", "", DxfEncoding::Undeclared},
        {"AC1009", "ANSI_1252", DxfEncoding::SingleByte},
        {"AC1018", "ansi_1252", DxfEncoding::SingleByte},
        {"", "DOS850", DxfEncoding::SingleByte},
        {"AC1021", "ANSI_1252", DxfEncoding::Utf8},  // from R2007 on texts are UTF-8
        {"AC1032", "", DxfEncoding::Utf8},
        {"AC10", "ANSI_1252", DxfEncoding::SingleByte},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.acadVer) + " " + c.codePage);
        EXPECT_EQ(DxfDecodingFor(c.acadVer, c.codePage).encoding, c.encoding);
    }
}

// Bytes of a file in the code page it declares, to CP437; '?' where CP437 has no such
// character or the code page no such byte.
TEST(DxfDecodingTest, SingleByteCodePages) {
    // Literals are split after some escapes because \x takes every hexadecimal digit that follows:
    // "\xFCche" would swallow the c.
    const struct {
        const char* codePage;
        std::string in, cp437;
    } cases[] = {
        {"ANSI_1252",
         "K\xFC"
         "che Grundri\xDF Ma\xDF"
         "stab",
         "K\x81"
         "che Grundri\xE1 Ma\xE1"
         "stab"},
        {"ANSI_1252", "\xE4\xF6\xFC\xC4\xD6\xDC\xB0\xB1\xB2\xB5",
         "\x84\x94\x81\x8E\x99\x9A\xF8\xF1\xFD\xE6"},
        {"ANSI_1252", "\x80 \x81 \x8A", "? ? ?"},  // euro, no character, S caron
        {"ANSI_1250", "\xE4\x8A\xB0", "\x84?\xF8"},
        {"ANSI_1251", "\xC0\xB0", "?\xF8"},             // Cyrillic A, degree
        {"ANSI_1253", "\xE1\xF0\xE4", "\xE0\xE3\xEB"},  // alpha, pi, delta
        {"ANSI_1255", "\xE0\xB1", "?\xF1"},             // Hebrew alef, plus-minus
        {"ANSI_1258", "\xE4\xDF", "\x84\xE1"},
        {"DOS850", "\x81\xE1\x9B\xD0", "\x81\xE1??"},  // u umlaut, sharp s, o slash, eth
        {"DOS437", "\x81\xB3\xED", "\x81\xB3\xED"},
        {"ANSI_932", "\x82\xA0", "??"},        // not a single-byte code page of ours
        {"", "\x81\xB3\xED", "\x81\xB3\xED"},  // nothing declared: CP437 as it is
    };
    for (const auto& c : cases) {
        // The parentheses make a std::string first; a plain pointer plus a literal would not
        // compile.
        SCOPED_TRACE(c.codePage + (" " + c.in));
        EXPECT_EQ(Decoded(c.in, DxfDecodingFor("AC1009", c.codePage)), c.cp437);
    }
}

TEST(DxfDecodingTest, Utf8OfOneToFourBytesAndEachBadByteAQuestionMark) {
    const DxfTextDecoding utf8 = DxfDecodingFor("AC1021", "ANSI_1252");
    // A well-formed character that CP437 lacks costs one question mark however many bytes it has:
    // the euro's three give one. Malformed input costs one per byte, and decoding resumes at the
    // next byte, so C3 before an A loses only itself.
    const struct {
        const char* what;
        std::string in, cp437;
    } cases[] = {
        {"ASCII", "Bad", "Bad"},
        {"two bytes",
         "K\xC3\xBC"
         "che Ma\xC3\x9F"
         "stab \xC2\xB1"
         "0",
         "K\x81"
         "che Ma\xE1"
         "stab \xF1"
         "0"},
        {"three bytes", "\xE2\x94\x80\xE2\x94\x82", "\xC4\xB3"},
        {"three bytes CP437 lacks", "\xE2\x82\xAC", "?"},  // euro
        {"four bytes",
         "a\xF0\x9F\x98\x80"
         "b",
         "a?b"},
        {"lone lead at the end", "ab\xC3", "ab?"},
        {"lead before ASCII",
         "\xC3"
         "A",
         "?A"},
        {"stray continuation",
         "\x9F"
         "x",
         "?x"},
        {"cut three-byte",
         "\xE2\x94"
         "x",
         "??x"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"overlong three-byte", "\xE0\x80\xAF", "???"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"bytes never in UTF-8", "\xFE\xFF", "??"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decoded(c.in, utf8), c.cp437);
    }
}

TEST(DxfDecodingTest, UnicodeEscapesInEveryEncoding) {
    // An escape is replaced only when it is complete; otherwise its characters stay as they are.
    // The eight-digit form is taken whole, leaving just the exclamation mark after it.
    const struct {
        const char* what;
        std::string in, cp437;
    } cases[] = {
        {"umlaut", "K\\U+00FCche",
         "K\x81"
         "che"},
        {"lower-case digits, as ezdxf writes them", "\\U+00e4\\U+253c", "\x84\xC5"},
        {"box line", "\\U+2502", "\xB3"},
        {"phi", "%%C\\U+03C6", "%%C\xED"},
        {"character CP437 lacks", "\\U+20AC", "?"},
        {"beyond U+FFFF in eight digits", "\\U+0001F600!", "?!"},
        {"too short", "\\U+12", "\\U+12"},
        {"not hexadecimal", "\\U+00G4", "\\U+00G4"},
        {"other backslash codes stay", "a\\Pb\\\\", "a\\Pb\\\\"},
        {"lower-case u taken too", "\\u+00E4", "\x84"},
    };
    // The inputs are pure ASCII, which reads the same undeclared, as single bytes and as UTF-8, so
    // one table serves all three.
    for (const DxfTextDecoding& d : {DxfDecodingFor("", ""), DxfDecodingFor("AC1009", "ANSI_1252"),
                                     DxfDecodingFor("AC1021", "")}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " encoding " +
                         std::to_string(static_cast<int>(d.encoding)));
            EXPECT_EQ(Decoded(c.in, d), c.cp437);
        }
    }
}

}  // namespace
}  // namespace hp
