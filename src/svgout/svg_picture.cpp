/*
 * Draws a CAD drawing file as an SVG picture, streaming it to disk while the extents are still
 * being collected. DrawingToSvg reads the drawing twice: first for the macros it references, which
 * are written as symbols, then for its elements. An element writer turns records into calls such
 * as Line, Arc or Insert on SvgPicture; each call formats its element into a small buffer, hands
 * it to Emit, which sorts it into a layer group, and widens a bounding box. The header needs the
 * final box, so Open reserves blank room for it and Finish goes back to fill it. The first write
 * error is kept in ioCode_ and turns later output into nothing.
 */
#include "svgout/svg_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "drawing/drawing_file.h"
#include "drawing/level_assignment.h"
#include "drawing/macro_names.h"
#include "drawing/records.h"
#include "dxf/dxf_writer.h"  // BlockLevel
#include "dxf/element_writer.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "frame/fonts.h"
#include "frame/text_flags.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace hp {

namespace {

// The standard palette: colour number -> 0xRRGGBB (0 and 7 as on a dark screen).
constexpr uint32_t Palette[256] = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080,
    0xC0C0C0, 0xFF0000, 0xFF7F7F, 0xA50000, 0xA55252, 0x7F0000, 0x7F3F3F, 0x4C0000, 0x4C2626,
    0x260000, 0x261313, 0xFF3F00, 0xFF9F7F, 0xA52900, 0xA56752, 0x7F1F00, 0x7F4F3F, 0x4C1300,
    0x4C2F26, 0x260900, 0x261713, 0xFF7F00, 0xFFBF7F, 0xA55200, 0xA57C52, 0x7F3F00, 0x7F5F3F,
    0x4C2600, 0x4C3926, 0x261300, 0x261C13, 0xFFBF00, 0xFFDF7F, 0xA57C00, 0xA59152, 0x7F5F00,
    0x7F6F3F, 0x4C3900, 0x4C4226, 0x261C00, 0x262113, 0xFFFF00, 0xFFFF7F, 0xA5A500, 0xA5A552,
    0x7F7F00, 0x7F7F3F, 0x4C4C00, 0x4C4C26, 0x262600, 0x262613, 0xBFFF00, 0xDFFF7F, 0x7CA500,
    0x91A552, 0x5F7F00, 0x6F7F3F, 0x394C00, 0x424C26, 0x1C2600, 0x212613, 0x7FFF00, 0xBFFF7F,
    0x52A500, 0x7CA552, 0x3F7F00, 0x5F7F3F, 0x264C00, 0x394C26, 0x132600, 0x1C2613, 0x3FFF00,
    0x9FFF7F, 0x29A500, 0x67A552, 0x1F7F00, 0x4F7F3F, 0x134C00, 0x2F4C26, 0x092600, 0x172613,
    0x00FF00, 0x7FFF7F, 0x00A500, 0x52A552, 0x007F00, 0x3F7F3F, 0x004C00, 0x264C26, 0x002600,
    0x132613, 0x00FF3F, 0x7FFF9F, 0x00A529, 0x52A567, 0x007F1F, 0x3F7F4F, 0x004C13, 0x264C2F,
    0x002609, 0x132617, 0x00FF7F, 0x7FFFBF, 0x00A552, 0x52A57C, 0x007F3F, 0x3F7F5F, 0x004C26,
    0x264C39, 0x002613, 0x13261C, 0x00FFBF, 0x7FFFDF, 0x00A57C, 0x52A591, 0x007F5F, 0x3F7F6F,
    0x004C39, 0x264C42, 0x00261C, 0x132621, 0x00FFFF, 0x7FFFFF, 0x00A5A5, 0x52A5A5, 0x007F7F,
    0x3F7F7F, 0x004C4C, 0x264C4C, 0x002626, 0x132626, 0x00BFFF, 0x7FDFFF, 0x007CA5, 0x5291A5,
    0x005F7F, 0x3F6F7F, 0x00394C, 0x26424C, 0x001C26, 0x132126, 0x007FFF, 0x7FBFFF, 0x0052A5,
    0x527CA5, 0x003F7F, 0x3F5F7F, 0x00264C, 0x26394C, 0x001326, 0x131C26, 0x003FFF, 0x7F9FFF,
    0x0029A5, 0x5267A5, 0x001F7F, 0x3F4F7F, 0x00134C, 0x262F4C, 0x000926, 0x131726, 0x0000FF,
    0x7F7FFF, 0x0000A5, 0x5252A5, 0x00007F, 0x3F3F7F, 0x00004C, 0x26264C, 0x000026, 0x131326,
    0x3F00FF, 0x9F7FFF, 0x2900A5, 0x6752A5, 0x1F007F, 0x4F3F7F, 0x13004C, 0x2F264C, 0x090026,
    0x171326, 0x7F00FF, 0xBF7FFF, 0x5200A5, 0x7C52A5, 0x3F007F, 0x5F3F7F, 0x26004C, 0x39264C,
    0x130026, 0x1C1326, 0xBF00FF, 0xDF7FFF, 0x7C00A5, 0x9152A5, 0x5F007F, 0x6F3F7F, 0x39004C,
    0x42264C, 0x1C0026, 0x211326, 0xFF00FF, 0xFF7FFF, 0xA500A5, 0xA552A5, 0x7F007F, 0x7F3F7F,
    0x4C004C, 0x4C264C, 0x260026, 0x261326, 0xFF00BF, 0xFF7FDF, 0xA5007C, 0xA55291, 0x7F005F,
    0x7F3F6F, 0x4C0039, 0x4C2642, 0x26001C, 0x261321, 0xFF007F, 0xFF7FBF, 0xA50052, 0xA5527C,
    0x7F003F, 0x7F3F5F, 0x4C0026, 0x4C2639, 0x260013, 0x26131C, 0xFF003F, 0xFF7F9F, 0xA50029,
    0xA55267, 0x7F001F, 0x7F3F4F, 0x4C0013, 0x4C262F, 0x260009, 0x261317, 0x545454, 0x767676,
    0xA0A0A0, 0xC0C0C0, 0xE0E0E0, 0xFFFFFF,
};

// The palette has white here, which would vanish on the picture's white background; PaletteColour
// gives black instead.
constexpr int BlackOnWhite = 7;
constexpr int ReferenceColour = 7;
// Em size of a sans-serif font per height of its capitals (the height a DXF text gives).
constexpr double FontSizePerCapHeight = 1.4;
// Negative because y runs downwards: the tops of the letters have negative y, so only a negative
// skewX moves them to the right.
constexpr double ItalicSkew = -12.0;  // degrees, the oblique angle of italic DXF text
// The line type patterns of the layer table of the DXF export (HIDDEN, DASHDOT), in mm.
constexpr std::string_view DashedPattern = "6.35 3.175";
// The dash of length 0 shows as a dot only through the round line caps that Emit sets together
// with this pattern.
constexpr std::string_view DashDotPattern = "12.7 6.35 0 6.35";
// A margin around the extents: this part of the larger side, at least 1 mm.
constexpr double MarginPart = 0.02;
constexpr double Pi = 3.14159265358979323846;

// ---- numbers: millimetres with three decimals at most

char* PutNumber(char* p, double v) {
    // Writes at most 18 characters (sign, 13 digits, point, three decimals) and no terminator; the
    // callers size their buffers for that. Returns the position after the last character.
    const double scaled = v * 1000.0;
    // Written as a negated comparison so that NaN also ends here and prints as 0, like values too
    // large for the integer arithmetic below.
    if (!(std::fabs(scaled) < 9e15)) {
        *p = '0';
        return p + 1;
    }
    // Halves away from 0, as llround, without its call.
    auto n = static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    // The sign is taken after rounding, so -0.0004 becomes 0 and prints as "0", not "-0".
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    const auto whole = static_cast<uint64_t>(n) / 1000u;
    auto frac = static_cast<unsigned>(static_cast<uint64_t>(n) % 1000u);
    p = std::to_chars(p, p + 24, whole).ptr;
    // Trailing zeros are dropped digit by digit: 12.34 leaves 340 and prints ".34", 5.005 leaves 5
    // and prints ".005", and a whole number gets no point.
    if (frac != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + frac / 100);
        frac %= 100;
        if (frac != 0) {
            *p++ = static_cast<char>('0' + frac / 10);
            if (frac % 10 != 0) *p++ = static_cast<char>('0' + frac % 10);
        }
    }
    return p;
}

std::string Number(double v) {
    char buf[32];
    return std::string(buf, PutNumber(buf, v));
}

// A point of the drawing in picture coordinates: y downwards.
char* PutPoint(char* p, double x, double y) {
    // Since the sign change happens here, callers pass drawing coordinates and must not negate y
    // themselves.
    p = PutNumber(p, x);
    *p++ = ' ';
    return PutNumber(p, -y);
}

// Copies without a bounds check or terminator; the caller's buffer must have the room.
char* PutText(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// ---- escaping

std::string_view EscapeOf(char c) {
    // An empty result means that the character stands for itself.
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&apos;";
        default:
            return {};
    }
}

// Each CP437 byte as escaped UTF-8 (at most six bytes).
struct Cp437Xml {
    // Entries are eight bytes wide, more than the longest text, so that PutCp437 can copy a fixed
    // size.
    std::array<std::array<char, 8>, 256> text{};
    std::array<uint8_t, 256> size{};
    Cp437Xml() {
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<uint8_t>(b);
            std::string s(EscapeOf(static_cast<char>(byte)));
            if (s.empty()) s = Utf8Encode(Cp437ToUnicode(byte));
            std::memcpy(text[byte].data(), s.data(), s.size());
            size[byte] = static_cast<uint8_t>(s.size());
        }
    }
};
const Cp437Xml& Cp437XmlTable() {
    static const Cp437Xml table;
    return table;
}

char* PutCp437(char* p, std::string_view cp437) {
    const Cp437Xml& t = Cp437XmlTable();
    for (const char ch : cp437) {
        const auto b = static_cast<uint8_t>(ch);
        // Copies all eight bytes but advances only by the real length, so the next character
        // overwrites the surplus. The target therefore needs eight bytes of room even for the last
        // character.
        std::memcpy(p, t.text[b].data(), 8);
        p += t.size[b];
    }
    return p;
}

// A block name as an XML id.
std::string SymbolId(std::string_view name) {
    // With nothing in the keep list the mark itself is escaped too, so different names cannot meet
    // in one id: "A_1" becomes "m-A_5F1". The prefix makes the id start with a letter even when
    // the name starts with a digit.
    return "m-" + HexEscaped(name, "", '_');
}

std::string ColourText(uint32_t rgb) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string s = "#000000";
    // Fills from the right: the lowest four bits go to position 6, the highest to position 1 after
    // the "#".
    for (int i = 0; i < 6; ++i) s[static_cast<size_t>(6 - i)] = Hex[(rgb >> (4 * i)) & 15];
    return s;
}

// Line types outside 0 to 2 count as solid, which also keeps the group key in Emit within its
// three slots per level.
inline int SolidOr(int lineType) {
    return lineType >= 0 && lineType <= 2 ? lineType : 0;
}

// The box of a box turned and scaled about the origin, then moved.
SvgBox Transformed(const SvgBox& b, RealPoint at, double rotation, double sx, double sy) {
    // Scales, turns, then moves each corner, the same order in which the transform written by
    // Insert acts. A box from 0,0 to 2,1 turned by 90 degrees and moved to 10,10 becomes 9,10 to
    // 10,12. For angles between the axes the result encloses the turned box and may be larger than
    // its content.
    SvgBox out;
    if (b.Empty()) return out;
    const double a = rotation * Pi / 180.0, c = std::cos(a), s = std::sin(a);
    for (const double x : {b.xmin, b.xmax}) {
        for (const double y : {b.ymin, b.ymax}) {
            const double u = x * sx, v = y * sy;
            out.Add(at.x + u * c - v * s, at.y + u * s + v * c);
        }
    }
    return out;
}

}  // namespace

// ---- boxes, colours, escaping

std::string HexEscaped(std::string_view bytes, std::string_view keep, char mark) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        // The byte must be unsigned: a negative char would give a negative index into the digits
        // below.
        const auto b = static_cast<uint8_t>(ch);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
            keep.find(ch) != std::string_view::npos) {
            out += ch;
        } else {
            out += mark;
            out += Hex[b >> 4];
            out += Hex[b & 15];
        }
    }
    return out;
}

void SvgBox::Add(double x, double y) {
    // The first point replaces the initial corner values, which mean nothing in an empty box.
    if (Empty()) {
        xmin = xmax = x;
        ymin = ymax = y;
        return;
    }
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
}

void SvgBox::Add(const SvgBox& other) {
    // Without this check the corner values of an empty box would be added as if they were points.
    if (other.Empty()) return;
    Add(other.xmin, other.ymin);
    Add(other.xmax, other.ymax);
}

uint32_t PaletteColour(int colourNumber) {
    // Numbers outside 1 to 255 are drawn black as well, which also guards the table index.
    if (colourNumber == BlackOnWhite || colourNumber < 1 || colourNumber > 255) return 0x000000;
    return Palette[colourNumber];
}

std::string XmlEscape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const std::string_view e = EscapeOf(ch);
        if (e.empty()) {
            // A control byte cannot stand in XML text; file names never need one.
            out += static_cast<uint8_t>(ch) < 32 ? ' ' : ch;
        } else {
            out += e;
        }
    }
    return out;
}

std::string XmlEscapeCp437(std::string_view cp437) {
    // Eight bytes per character is the room PutCp437 needs; the surplus is cut off afterwards.
    std::string out(cp437.size() * 8, '\0');
    out.resize(static_cast<size_t>(PutCp437(out.data(), cp437) - out.data()));
    return out;
}

// ---- the picture

int SvgPicture::Open(std::string_view path, std::string_view title, double hairline) {
    title_ = XmlEscapeCp437(title);
    hairline_ = hairline;
    // The title is added on top of the fixed room because its length varies from picture to
    // picture; it is known now, while the sizes are not.
    headerSize_ = HeaderRoom + title_.size();
    // Not cleared: a small picture touches only the pages it fills.
    buffer_.reset(new char[OutputBlock]);
    used_ = 0;
    ioCode_ = file_.Open(path, OpenMode::Replace);
    // These blanks push the first element behind the header, which Finish writes over them. Their
    // number must stay equal to headerSize_ until then.
    if (ioCode_ == 0) Put(std::string(headerSize_, ' '));
    return ioCode_;
}

// Gives up the output file. Nothing may be drawn afterwards, since Put copies into the buffer
// released here.
void SvgPicture::Discard() {
    file_.Discard();
    buffer_.reset();
}

// After an error the buffered bytes are dropped, but used_ still goes back to 0, so that Put keeps
// finding room and drawing can run on harmlessly to the end.
void SvgPicture::Flush() {
    if (used_ != 0 && ioCode_ == 0) ioCode_ = file_.Write(buffer_.get(), used_);
    used_ = 0;
}

void SvgPicture::Put(std::string_view text) {
    if (used_ + text.size() > OutputBlock) {
        Flush();
        // A text larger than the whole buffer goes straight to the file; the Flush before it keeps
        // the order of the output.
        if (text.size() > OutputBlock) {
            if (ioCode_ == 0) ioCode_ = file_.Write(text.data(), text.size());
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
}

void SvgPicture::CloseGroup() {
    if (openGroup_ >= 0) Put("</g>\n");
    openGroup_ = -1;
}

// Puts a finished piece of markup into the group of its level and line type, opening that group
// when another one is open. A group may be opened several times in the file, but consecutive
// elements of one layer share a single tag.
void SvgPicture::Emit(int level, int lineType, const char* begin, const char* end) {
    // Three slots per level: level 2 with line type 1 has key 7. Only the low five bits of the
    // level count, so level 33 shares the slots of level 1.
    const size_t key = level == BlockLevel
                           ? ReferenceKey
                           : static_cast<size_t>((level & 31) * 3 + SolidOr(lineType));
    int group = groupOf_[key];
    // A negative entry marks a key not used so far; the lookup by name below thus runs once per
    // key, not once per element.
    if (group < 0) {
        // The first element of a level and line type: its layer, in the colour and line
        // type of the first level that was met with that layer name.
        const bool reference = key == ReferenceKey;
        const std::string name = reference ? "0" : Levels().Name(level & 31, SolidOr(lineType));
        const auto known = std::find(groupNames_.begin(), groupNames_.end(), name);
        // For a new name this is the current size of the list, which is just the index the entry
        // gets when it is appended below.
        group = static_cast<int>(known - groupNames_.begin());
        if (known == groupNames_.end()) {
            const int t = reference ? 0 : SolidOr(lineType);
            const int colour = reference ? ReferenceColour : Levels().Colour(level & 31, t);
            std::string tag = "<g data-layer=\"" + XmlEscapeCp437(name) + "\" color=\"" +
                              ColourText(PaletteColour(colour)) + "\"";
            if (t == 1) tag += " stroke-dasharray=\"" + std::string(DashedPattern) + "\"";
            if (t == 2)
                tag += " stroke-dasharray=\"" + std::string(DashDotPattern) +
                       "\" stroke-linecap=\"round\"";
            groupNames_.push_back(name);
            groupTags_.push_back(tag + ">\n");
        }
        groupOf_[key] = group;
    }
    // SeqEnd sends one path tag in several pieces and relies on this: with the same level and line
    // type no group tag can fall into the middle of it.
    if (group != openGroup_) {
        CloseGroup();
        Put(groupTags_[static_cast<size_t>(group)]);
        openGroup_ = group;
    }
    Put(std::string_view(begin, static_cast<size_t>(end - begin)));
}

// The open group is closed first, because the definition must not lie inside a layer's group.
// Everything drawn until EndSymbol belongs to the symbol.
void SvgPicture::BeginSymbol(std::string_view blockName) {
    CloseGroup();
    symbolBox_ = SvgBox{};
    symbolName_ = std::string(blockName);
    inSymbol_ = true;
    Put("<defs><symbol id=\"" + SymbolId(symbolName_) + "\" overflow=\"visible\">\n");
}

void SvgPicture::EndSymbol() {
    CloseGroup();
    Put("</symbol></defs>\n");
    inSymbol_ = false;
    const std::string id = SymbolId(symbolName_);
    // The symbol becomes known to Insert only here, once its box is complete. The stored text
    // stops after "translate(", and Insert adds the position and the rest. Both link attributes
    // are written because older SVG readers know only xlink:href.
    symbols_[symbolName_] = Symbol{
        "<use href=\"#" + id + "\" xlink:href=\"#" + id + "\" transform=\"translate(", symbolBox_};
}

void SvgPicture::PolylineStart(int level, int lineType, bool closed) {
    // Clears what the previous polyline left; the vertices are collected until SeqEnd, which does
    // the drawing.
    polyline_.points.clear();
    polyline_.width = 0;
    polyline_.closed = closed;
    polyline_.level = level;
    polyline_.lineType = lineType;
}

void SvgPicture::Vertex(double x, double y, int, int) {
    polyline_.points.push_back({x, y, 0.0});
}

void SvgPicture::Bulge(double bulge) {
    // The bulge belongs to the segment that starts at the vertex added last, so it must follow its
    // Vertex call; with no vertex so far it is ignored.
    if (!polyline_.points.empty()) polyline_.points.back().bulge = bulge;
}

void SvgPicture::Widths(double startWidth, double endWidth) {
    // The writers give every segment of a polyline the same width.
    polyline_.width = std::max({polyline_.width, startWidth, endWidth});
}

// Draws the collected polyline as one path and widens the box by its vertices and arc middles. The
// tag goes out piece by piece, so the buffer has to hold only one segment, however many vertices
// there are.
void SvgPicture::SeqEnd(int, int) {
    const auto& pts = polyline_.points;
    if (pts.empty()) return;
    SvgBox& box = Box();
    const double half = 0.5 * polyline_.width;
    const int level = polyline_.level, lineType = polyline_.lineType;
    char buf[160];
    char* p = PutText(buf, "<path d=\"M");
    p = PutPoint(p, pts[0].x, pts[0].y);
    Emit(level, lineType, buf, p);
    for (const auto& v : pts) {
        // Half the line width is added on every side, so that a wide line stays inside the
        // picture.
        box.Add(v.x - half, v.y - half);
        box.Add(v.x + half, v.y + half);
    }
    // A closed polyline of four points has four segments, the last one leading back to the first
    // point; an open one has three. The subtraction cannot wrap, as an empty list has returned
    // above.
    const size_t segments = polyline_.closed ? pts.size() : pts.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const auto& a = pts[i];
        const auto& b = pts[(i + 1) % pts.size()];
        p = buf;
        if (a.bulge == 0.0) {
            p = PutText(p, "L");
        } else {
            // A bulge is tan(a quarter of the included angle), positive counter-clockwise.
            const double theta = 4.0 * std::atan(a.bulge);
            const double chord = std::hypot(b.x - a.x, b.y - a.y);
            const double radius = std::fabs(chord / (2.0 * std::sin(0.5 * theta)));
            // The middle of the arc, for the box: the chord's middle moved by the sagitta.
            const double sag = 0.5 * chord * a.bulge;
            // Two equal points have no direction to move the middle along, and the division would
            // be by 0.
            if (chord > 0) {
                // From 0,0 to 2,0 with bulge 1 the sagitta is 1 and the middle of the arc is 1,-1:
                // a counter-clockwise arc runs to the right of its chord.
                const double mx = 0.5 * (a.x + b.x) + sag * (b.y - a.y) / chord;
                const double my = 0.5 * (a.y + b.y) - sag * (b.x - a.x) / chord;
                box.Add(mx - half, my - half);
                box.Add(mx + half, my + half);
            }
            p = PutText(p, "A");
            p = PutNumber(p, radius);
            *p++ = ' ';
            p = PutNumber(p, radius);
            // The second flag picks the longer arc; a bulge beyond 1 means an included angle of
            // more than 180 degrees.
            p = PutText(p, std::fabs(a.bulge) > 1.0 ? " 0 1 " : " 0 0 ");
            // y runs downwards in the picture: counter-clockwise is the negative sweep.
            p = PutText(p, a.bulge > 0 ? "0 " : "1 ");
        }
        p = PutPoint(p, b.x, b.y);
        Emit(level, lineType, buf, p);
    }
    p = buf;
    if (polyline_.closed) p = PutText(p, "Z");
    p = PutText(p, "\"");
    // A polyline without a width gets no attribute and takes the hairline of the surrounding group
    // or of the insert's class.
    if (polyline_.width > 0) {
        p = PutText(p, " stroke-width=\"");
        p = PutNumber(p, polyline_.width);
        p = PutText(p, "\"");
    }
    p = PutText(p, "/>\n");
    Emit(level, lineType, buf, p);
}

void SvgPicture::Line(RealPoint from, RealPoint to, int level, int lineType) {
    char buf[128];
    char* p = PutText(buf, "<path d=\"M");
    p = PutPoint(p, from.x, from.y);
    p = PutText(p, "L");
    p = PutPoint(p, to.x, to.y);
    p = PutText(p, "\"/>\n");
    Emit(level, lineType, buf, p);
    SvgBox& box = Box();
    box.Add(from.x, from.y);
    box.Add(to.x, to.y);
}

void SvgPicture::Circle(RealPoint centre, double radius, int level, int lineType) {
    char buf[128];
    char* p = PutText(buf, "<circle cx=\"");
    p = PutNumber(p, centre.x);
    p = PutText(p, "\" cy=\"");
    p = PutNumber(p, -centre.y);
    p = PutText(p, "\" r=\"");
    // A negative radius is drawn by its amount; the box below needs no such care, as its two
    // corners merely change places.
    p = PutNumber(p, std::fabs(radius));
    p = PutText(p, "\"/>\n");
    Emit(level, lineType, buf, p);
    SvgBox& box = Box();
    box.Add(centre.x - radius, centre.y - radius);
    box.Add(centre.x + radius, centre.y + radius);
}

void SvgPicture::Arc(RealPoint centre, double radius, double startAngle, double endAngle, int level,
                     int lineType) {
    // Brings the angle into 0 to below 360: from 350 to 10 degrees gives -340, then 20. Equal
    // angles or whole turns give 0 and are drawn as a full circle, since an SVG arc with equal
    // ends would show nothing.
    double span = std::fmod(endAngle - startAngle, 360.0);
    if (span < 0) span += 360.0;
    if (span == 0.0) return Circle(centre, radius, level, lineType);
    const double r = std::fabs(radius);
    // The end is computed from start plus span, so it agrees with the flag for the longer arc
    // below.
    const double a1 = startAngle * Pi / 180.0, a2 = (startAngle + span) * Pi / 180.0;
    const RealPoint s{centre.x + r * std::cos(a1), centre.y + r * std::sin(a1)};
    const RealPoint e{centre.x + r * std::cos(a2), centre.y + r * std::sin(a2)};
    char buf[160];
    char* p = PutText(buf, "<path d=\"M");
    p = PutPoint(p, s.x, s.y);
    p = PutText(p, "A");
    p = PutNumber(p, r);
    *p++ = ' ';
    p = PutNumber(p, r);
    // The middle flag chooses the long way round above 180 degrees. The last one stays 0, which is
    // counter-clockwise in the drawing because y is turned over.
    p = PutText(p, span > 180.0 ? " 0 1 0 " : " 0 0 0 ");
    p = PutPoint(p, e.x, e.y);
    p = PutText(p, "\"/>\n");
    Emit(level, lineType, buf, p);
    SvgBox& box = Box();
    box.Add(s.x, s.y);
    box.Add(e.x, e.y);
    // The ends of the axes that the arc passes.
    for (int q = 0; q < 4; ++q) {
        // The distance from the start counter-clockwise to each axis direction. For the arc from
        // 350 to 10 degrees, direction 0 is 10 away and within the span of 20, so the rightmost
        // point is added; direction 90 is 100 away and is not.
        double d = std::fmod(q * 90.0 - startAngle, 360.0);
        if (d < 0) d += 360.0;
        if (d <= span) {
            const double a = q * Pi / 2.0;
            box.Add(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
        }
    }
}

void SvgPicture::Solid(const std::array<RealPoint, 4>& c, int level) {
    // DXF corners 1, 2, 4, 3 run round the outline.
    char buf[192];
    // The class selects the style rule in Finish that fills with the layer's colour and draws no
    // outline.
    char* p = PutText(buf, "<path class=\"f\" d=\"M");
    for (const size_t i : {size_t{0}, size_t{1}, size_t{3}, size_t{2}}) {
        // Index 0 comes first in the list, so every later corner gets an "L" before it.
        if (i != 0) *p++ = 'L';
        p = PutPoint(p, c[i].x, c[i].y);
        Box().Add(c[i].x, c[i].y);
    }
    p = PutText(p, "Z\"/>\n");
    Emit(level, 0, buf, p);
}

// Writes the transforms as translate, rotate, scale, skew. SVG applies them from right to left, so
// the letters are slanted and stretched at the origin before they are turned and moved; another
// order would distort turned text.
void SvgPicture::Text(const TextPrimitive& t) {
    const bool mirrored = (t.flags & TextFlags::Mirrored) != 0;
    const bool italic = (t.flags & TextFlags::Italic) != 0;
    // Room for the markup and for 255 characters of eight bytes each; the cut to 255 characters
    // below keeps PutCp437 within it.
    char buf[512 + 8 * 256];
    char* p = PutText(buf, "<text transform=\"translate(");
    p = PutPoint(p, t.x, t.y);
    p = PutText(p, ")");
    if (t.rotation != 0) {
        p = PutText(p, " rotate(");
        // The angle changes its sign because SVG turns clockwise for positive angles, with y
        // downwards.
        p = PutNumber(p, -t.rotation);
        p = PutText(p, ")");
    }
    // Mirrored text is written with a negative horizontal scale, so it runs from its position to
    // the other side.
    const double sx = mirrored ? -t.widthFactor : t.widthFactor;
    if (sx != 1.0) {
        p = PutText(p, " scale(");
        p = std::to_chars(p, p + 24, sx, std::chars_format::fixed, 4).ptr;
        p = PutText(p, " 1)");
    }
    if (italic) {
        p = PutText(p, " skewX(");
        p = PutNumber(p, ItalicSkew);
        p = PutText(p, ")");
    }
    p = PutText(p, "\" font-size=\"");
    // Capitals of 5 mm need a font size of 7.
    p = PutNumber(p, t.height * FontSizePerCapHeight);
    p = PutText(p, "\">");
    p = PutCp437(p, t.text.substr(0, 255));
    p = PutText(p, "</text>\n");
    Emit(t.level, 0, buf, p);

    // The box of the text as long as the CAD font makes it.
    const double length = t.height * TextWidth(t.flags, t.text);
    const double a = t.rotation * Pi / 180.0, c = std::cos(a), s = std::sin(a);
    SvgBox& box = Box();
    // The four corners are turned one by one, so slanted text widens the box in both directions.
    for (const double u : {0.0, length}) {
        for (const double v : {0.0, t.height}) box.Add(t.x + u * c - v * s, t.y + u * s + v * c);
    }
}

// Places a symbol defined earlier: the prepared start of the tag is completed with position,
// rotation and scale, and the symbol's box, transformed the same way, widens the current box.
void SvgPicture::Insert(std::string_view blockName, RealPoint at, double rotation, double xScale,
                        double yScale) {
    const auto found = symbols_.find(std::string(blockName));
    if (found == symbols_.end()) return;  // a macro that could not be read
    const Symbol& symbol = found->second;
    // This level leads Emit to the reference group, named "0", whatever levels the symbol's own
    // elements have.
    const int level = BlockLevel, lineType = 0;
    char buf[256];
    char* p = PutText(buf, symbol.useHead);
    p = PutPoint(p, at.x, at.y);
    p = PutText(p, ")");
    if (rotation != 0) {
        p = PutText(p, " rotate(");
        p = PutNumber(p, -rotation);
        p = PutText(p, ")");
    }
    if (xScale != 1.0 || yScale != 1.0) {
        p = PutText(p, " scale(");
        // Eight significant digits instead of PutNumber's three decimals: a scale of 0.00125 would
        // shrink to 0.001 there and make the macro a fifth too small.
        p = std::to_chars(p, p + 32, xScale, std::chars_format::general, 8).ptr;
        *p++ = ' ';
        p = std::to_chars(p, p + 32, yScale, std::chars_format::general, 8).ptr;
        p = PutText(p, ")");
        // Its hairlines are those of the drawing: the scale's class undoes the scaling.
        const double k = std::sqrt(std::fabs(xScale * yScale));
        auto known = std::find(useScales_.begin(), useScales_.end(), k);
        // Equal scales share one class. A scale of 0 gets none, because UseScaleRules divides by
        // it, and once the list is full further scales get none either and their line widths are
        // scaled with the macro.
        if (known == useScales_.end() && useScales_.size() < MaxUseScales && k > 0)
            known = useScales_.insert(useScales_.end(), k);
        if (known != useScales_.end()) {
            p = PutText(p, "\" class=\"k");
            // The class number is the position in useScales_, and UseScaleRules numbers its rules
            // the same way, so entries must not be removed or reordered.
            p = std::to_chars(p, p + 8, known - useScales_.begin()).ptr;
        }
    }
    p = PutText(p, "\"/>\n");
    Emit(level, lineType, buf, p);
    Box().Add(Transformed(symbol.box, at, rotation, xScale, yScale));
}

// Runs at the end, from Finish, since the hairline depends on the size of the whole picture. With
// a hairline of 0.1 and a first scale of 4 the rule is .k0{stroke-width:0.025}, which the scaling
// by 4 brings back to 0.1.
std::string SvgPicture::UseScaleRules(double hairline) const {
    std::string rules;
    for (size_t i = 0; i < useScales_.size(); ++i) {
        char buf[64];
        char* p = PutText(buf, ".k");
        p = std::to_chars(p, p + 8, i).ptr;
        p = PutText(p, "{stroke-width:");
        // Three significant digits at least, however small the scale makes it.
        p = std::to_chars(p, p + 40, hairline / useScales_[i], std::chars_format::general, 6).ptr;
        p = PutText(p, "}");
        rules.append(buf, p);
    }
    return rules;
}

// Ends the body, works out the page from the collected box and writes the header into the room at
// the start. The body must be flushed before the jump back to position 0, or buffered elements
// would land in the wrong place.
int SvgPicture::Finish() {
    CloseGroup();
    Put("</g>\n</svg>\n");
    Flush();
    SvgBox box = box_;
    // A drawing without any element still gets a valid picture of 10 by 10 mm plus margins.
    if (box.Empty()) box = SvgBox{0, 0, 10, 10};
    const double side = std::max(box.xmax - box.xmin, box.ymax - box.ymin);
    // A box from 0,0 to 200,100 gets a margin of 4 and the view box "-4 -104 208 108".
    const double margin = std::max(1.0, MarginPart * side);
    const double x = box.xmin - margin, w = box.xmax - box.xmin + 2 * margin;
    // The largest y of the drawing is the upper edge, so its negative, moved up by the margin, is
    // where the picture begins.
    const double y = -(box.ymax + margin), h = box.ymax - box.ymin + 2 * margin;
    const std::string vb = Number(x) + " " + Number(y) + " " + Number(w) + " " + Number(h);
    // The line width is a part of the larger side, so lines look alike in small and large
    // drawings. Below 0.001 Number would print 0 and the lines would vanish.
    const double hairline = std::max(0.001, hairline_ * std::max(w, h));
    std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
        Number(w) + "mm\" height=\"" + Number(h) + "mm\" viewBox=\"" + vb + "\">\n<title>" +
        title_ +
        "</title>\n"
        "<style>text,.f{fill:currentColor;stroke:none}" +
        UseScaleRules(hairline) +
        "</style>\n"
        "<rect x=\"" +
        Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(w) + "\" height=\"" + Number(h) +
        "\" fill=\"#ffffff\"/>\n"
        "<g fill=\"none\" stroke=\"currentColor\" stroke-width=\"" +
        Number(hairline) + "\" stroke-linejoin=\"round\" font-family=\"sans-serif\"";
    // The start tag fills the room kept for it at the start of the file.
    head.resize(std::max(head.size(), headerSize_ - 2), ' ');
    // These two characters complete the length to headerSize_. The padding before them lies inside
    // the start tag, where XML allows blanks.
    head += ">\n";
    // A header longer than its room would overwrite the first elements, so it is reported as a
    // write error instead.
    if (ioCode_ == 0 && head.size() != headerSize_) ioCode_ = IoWriteError;
    if (ioCode_ == 0) ioCode_ = file_.Seek(0);
    if (ioCode_ == 0) ioCode_ = file_.Write(head.data(), head.size());
    if (ioCode_ == 0) ioCode_ = file_.Close();
    // After a failure at any step the file is discarded, so that no picture with a blank or
    // partial header is kept.
    if (ioCode_ != 0) file_.Discard();
    buffer_.reset();
    return ioCode_;
}

// ---- files

int WritePlaceholderSvg(std::string_view name, std::string_view reason, std::string_view outPath) {
    // The size is fixed at 60 by 40 mm, and name and reason are centred on the middle at 30. Both
    // come in as CP437 and are escaped here, so callers pass them raw.
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60mm\" height=\"40mm\" "
        "viewBox=\"0 0 60 40\">\n<title>" +
        XmlEscapeCp437(name) +
        "</title>\n"
        "<rect x=\"0.5\" y=\"0.5\" width=\"59\" height=\"39\" fill=\"#ffffff\" "
        "stroke=\"#c00000\" stroke-width=\"0.5\"/>\n"
        "<path d=\"M0.5 0.5L59.5 39.5M59.5 0.5L0.5 39.5\" stroke=\"#f0c0c0\" "
        "stroke-width=\"0.3\"/>\n"
        "<text x=\"30\" y=\"17\" font-family=\"sans-serif\" font-size=\"6\" "
        "text-anchor=\"middle\">" +
        XmlEscapeCp437(name) +
        "</text>\n"
        "<text x=\"30\" y=\"27\" font-family=\"sans-serif\" font-size=\"3.5\" "
        "text-anchor=\"middle\" fill=\"#c00000\">" +
        XmlEscapeCp437(reason) + "</text>\n</svg>\n";
    return WriteWholeFile(outPath, doc);
}

// ---- a drawing

namespace {

// The macros the drawing references directly, each once (by block name), in the order
// of their first references; false on a read error.
bool ReferencedMacros(DrawingFile& drawing, std::vector<std::string>& names) {
    std::vector<std::string> blocks;
    return ForEachElement(drawing, [&](const DrawingRecord& r) {
        if (r.ElementType() != ElementType::MacroRef) return true;
        const std::string name = r.MacroName();
        const std::string block = DxfBlockName(name);
        // Compared by block name, not macro name, because the symbols are stored under it: two
        // macro names with the same block name must give one definition.
        if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) {
            blocks.push_back(block);
            names.push_back(name);
        }
        return true;
    });
}

}  // namespace

// The macros are defined before the elements are drawn, since Insert leaves out a symbol it does
// not know. The output is opened only after the first pass has read the drawing to its end, so a
// drawing damaged from the start does not touch an existing picture.
SvgResult DrawingToSvg(std::string_view drawingPath, std::string_view outPath,
                       std::string_view title, std::string_view libraryDir, FileQuestions& ask,
                       double hairline) {
    SvgResult report;
    report.macroFolders = MacroFoldersOf(libraryDir, drawingPath);
    SvgPicture picture;
    const DrawingLayerTableScope layers(drawingPath);
    {
        // The installation record's header copy, over which the drawing's header is read,
        // is put back at the end.
        InstallInfoGuard keepInstallInfo;
        DrawingFile drawing;
        OpenFileForReading(drawing, drawingPath, ask);
        if (!IoOk()) {
            report.outcome = SvgOutcome::DrawingMissing;
            return report;
        }
        if (!ReadHeader(drawing)) {
            CloseDrawingFile(drawing, ask);
            report.outcome = SvgOutcome::HeaderUnreadable;
            return report;
        }
        // Must come after ReadHeader and inside the guard's scope, because the values are taken
        // from the record that the header was read into.
        const DxfExportContext context = ExportContextFromInstallInfo();
        std::vector<std::string> macros;
        bool complete = ReferencedMacros(drawing, macros);
        if (complete) report.ioCode = picture.Open(outPath, title, hairline);
        if (!complete || report.ioCode != 0) {
            CloseDrawingFile(drawing, ask);
            // The picture is opened only if the pass was complete, so an incomplete pass can only
            // mean a read error in the drawing.
            report.outcome = complete ? SvgOutcome::NotWritten : SvgOutcome::ReadError;
            return report;
        }
        for (const std::string& name : macros) {
            DrawingFile macro;
            if (!OpenDrawingMacro(macro, report.macroFolders, name, ask)) {
                // A macro that does not open is reported but does not stop the picture; its
                // references are then left out by Insert.
                report.missingMacros.push_back(name);
                continue;
            }
            picture.BeginSymbol(DxfBlockName(name));
            // A read error inside a macro ends its definition; the picture goes on.
            ElementSequenceWriter writer(context, picture);
            ForEachElement(
                macro,
                [&](const DrawingRecord& e) {
                    writer.Write(e);
                    return true;
                },
                MacroRefs::Skip);
            // Finished before EndSymbol, so that anything the writer still puts out lands inside
            // this symbol and in its box.
            writer.Finish();
            CloseDrawingFile(macro, ask);
            picture.EndSymbol();
        }
        ElementSequenceWriter writer(context, picture);
        complete = ForEachElement(drawing, [&](const DrawingRecord& e) {
            writer.Write(e);
            // Counts the records of the drawing itself; those inside macros are not included.
            ++report.elements;
            return true;
        });
        writer.Finish();
        CloseDrawingFile(drawing, ask);
        // Unlike an error inside a macro, a read error in the drawing itself gives up the whole
        // picture.
        if (!complete) {
            picture.Discard();
            report.outcome = SvgOutcome::ReadError;
            return report;
        }
    }
    // These are the extents of the content alone; the margins are added only in Finish.
    report.extents = picture.Extents();
    report.ioCode = picture.Finish();
    if (report.ioCode != 0) report.outcome = SvgOutcome::NotWritten;
    return report;
}

SvgResult RunSvg(const SvgRequest& request, SvgQuestions& questions) {
    SvgResult result;
    // Checked before anything else: opening the output for replacement would destroy the drawing
    // that is about to be read.
    if (SameFile(request.outputPath, request.drawingPath)) {
        result.outcome = SvgOutcome::OutputIsDrawing;
        return result;
    }
    // The question is put only when the file exists and the request does not already allow
    // replacing it; a refusal ends the run before BeforeDrawing is called.
    if (FileExistsAt(request.outputPath) && !request.replaceExisting &&
        !questions.ConfirmReplace(request.outputPath)) {
        result.outcome = SvgOutcome::NotReplaced;
        return result;
    }
    questions.BeforeDrawing(request);
    return DrawingToSvg(request.drawingPath, request.outputPath, request.title, request.libraryDir,
                        questions);
}

}  // namespace hp
