// The converters of lines, circles and arcs, texts and block references.
#include <cmath>
#include <string>

#include "drawing/records.h"
#include "dxfin/item_queue.h"
#include "dxfin/meta_items.h"
#include "frame/fonts.h"
#include "frame/text_flags.h"

namespace hp {
namespace {

constexpr size_t TextChunk = 15;           // characters of a Text record
constexpr size_t DimensionTextChunk = 14;  // of a DimensionText record
constexpr size_t ShortText = 5;            // shorter texts take the font's mean ratio
constexpr double MinTextHeight = 0.5;
constexpr double MinMacroScale = 0.0001;

IntPoint DrawingPointOf(RealPoint p) {
    // Works on its own copy of the point, because ToDrawingPoint changes its argument in place.
    ToDrawingPoint(p);
    IntPoint q;
    RoundPoint(p, q);
    return q;
}

void SetPoint(DrawingRecord& r, IntPoint p) {
    r.SetX(p.x);
    r.SetY(p.y);
}

// An angle in whole degrees, brought into 0...359 (any double; the sum stays exact).
int16_t NormalisedDegrees(int degrees) {
    // The remainder is taken in int first, so the value fits int16_t whatever its size: -450
    // becomes -90, and NormDegrees makes that 270.
    auto a = static_cast<int16_t>(degrees % 360);
    NormDegrees(a);
    return a;
}

// A font number outside the tables (0...2) counts as font 0.
int FontIndex(int16_t font) {
    return font >= 0 && font <= 2 ? font : 0;
}

// The length of a text in the source font, in text heights.
double SourceLength(int font, std::string_view text) {
    const FontWidthTable& widths = SourceFontWidths()[static_cast<size_t>(font)];
    double sum = 0;
    // The cast keeps characters above 127 from becoming negative indexes. Entry 0 of the table is
    // the reference size that turns the sum into text heights; if it is 0, the quotient is not a
    // usable number and SaneRatio replaces it.
    for (char c : text) sum += widths[static_cast<uint8_t>(c)];
    return sum / widths[0];
}

// A ratio that the tables cannot give (a reference size or a drawing width of 0)
// leaves the height as it is.
double SaneRatio(double r) {
    return std::isfinite(r) && r > 0 ? r : 1.0;
}

// The mean width ratio of each source font over the characters 32...127, computed
// once a program run.
double CachedFontRatio(int font) {
    ConversionState& c = Conversion();
    // All three fonts are computed on the first call. ResetConversion clears the flag with the
    // rest of the state, so the next call computes them again.
    if (!c.fontRatioValid) {
        std::string all;
        for (int ch = 32; ch <= 127; ++ch) all += static_cast<char>(ch);
        for (int f = 0; f < 3; ++f) {
            // Must pick the second font for the same font numbers as ConvertText, or the cached
            // ratio would belong to other letter widths.
            const uint8_t flags =
                f == 2 ? TextFlags::Proportional | TextFlags::SecondFont : TextFlags::Proportional;
            c.fontRatio[static_cast<size_t>(f)] =
                SaneRatio(SourceLength(f, all) / TextWidth(flags, all));
        }
        c.fontRatioValid = true;
    }
    return c.fontRatio[static_cast<size_t>(font)];
}

// An arc counter-clockwise from start to end (degrees) that whole degrees cannot hold:
// both ends round to the same degree although it sweeps less than a half turn. It is
// drawn as its chord, as equal whole degrees would make it a full circle. (Polyline arcs
// need no such care: a bulge below 0.01, less than 2.3 degrees, is a straight segment.)
bool ArcRoundsToChord(double startDegrees, double endDegrees) {
    int16_t start = RoundToInt(startDegrees), end = RoundToInt(endDegrees);
    NormDegrees(start);
    NormDegrees(end);
    double sweep = endDegrees - startDegrees;
    if (sweep <= 0) sweep += 360.0;
    return start == end && sweep > 0 && sweep < 180.0;
}

// The point at angle a (degrees) of the arc about centre with the radii rx, ry, turned by
// rotation degrees.
RealPoint PointOnArc(const RealPoint& centre, double rx, double ry, double rotation, double a) {
    RealPoint p;
    EllipsePoint(rx, ry, a, p.x, p.y);
    SetRotation(rotation);
    ApplyRotation(p.x, p.y);
    return {centre.x + p.x, centre.y + p.y};
}

}  // namespace

void ConvertLine(const MetaItem& item) {
    DrawingRecord r;
    r.SetElementType(ElementType::Line);
    if (item.DimensionNumber() != 0) {
        r.SetElementType(ElementType::DimensionLine);
        r.SetLineDimensionNumber(item.DimensionNumber());
    }
    r.SetLevel(item.Level());
    r.SetLineType(item.LineType());
    SetPoint(r, DrawingPointOf(item.First()));
    const IntPoint end = DrawingPointOf(item.Point(meta::LineEndX));
    r.SetX2(end.x);
    r.SetY2(end.y);
    r.SetSerialNumber(item.SerialNumber());
    // Tested on the finished record, so a line is judged by its scaled and rounded end points.
    if (IsDrawableLine(r)) EmitRecord(r);
}

void ConvertArc(const MetaItem& item) {
    const double startAngle = item.Real(meta::StartAngle), endAngle = item.Real(meta::EndAngle);
    if (item.Kind() == MetaItemKind::Arc && ArcRoundsToChord(startAngle, endAngle)) {
        const double rx = item.Real(meta::RadiusX), ry = item.Real(meta::RadiusY);
        const double rotation = item.Real(meta::ArcRotation);
        MetaItem chord = item;
        chord.SetKind(MetaItemKind::Line);
        chord.SetFirst(PointOnArc(item.First(), rx, ry, rotation, startAngle));
        chord.SetPoint(meta::LineEndX, PointOnArc(item.First(), rx, ry, rotation, endAngle));
        ConvertLine(chord);
        return;
    }
    DrawingRecord r;
    r.SetRadiusX(ToDrawingLength(item.Real(meta::RadiusX)));
    r.SetRadiusY(ToDrawingLength(item.Real(meta::RadiusY)));
    if (item.Kind() == MetaItemKind::Circle) {
        r.SetStartAngle(0);
        r.SetEndAngle(360);
    } else {
        int16_t start = RoundToInt(item.Real(meta::StartAngle));
        int16_t end = RoundToInt(item.Real(meta::EndAngle));
        NormDegreePair(start, end);
        r.SetStartAngle(start);
        r.SetEndAngle(end);
    }
    int16_t angle = RoundToInt(item.Real(meta::ArcRotation));
    NormDegrees(angle);
    r.SetAngle(angle);
    r.SetElementType(ElementType::Arc);
    if (item.DimensionNumber() != 0) {
        r.SetElementType(ElementType::DimensionArc);
        r.SetArcDimensionNumber(item.DimensionNumber());
    }
    r.SetLevel(item.Level());
    r.SetLineType(item.LineType());
    SetPoint(r, DrawingPointOf(item.First()));
    r.SetSerialNumber(item.SerialNumber());
    if (IsDrawableArc(r)) EmitRecord(r);
}

void ConvertText(const MetaItem& item) {
    DrawingRecord r;
    r.SetLevel(item.Level());
    size_t chunk = TextChunk;
    if (item.DimensionNumber() != 0) {
        r.SetElementType(ElementType::DimensionText);
        r.SetTextDimensionNumber(item.DimensionNumber());
        chunk = DimensionTextChunk;
    } else {
        r.SetElementType(ElementType::Text);
    }
    const int font = FontIndex(item.I16(meta::FontNumber));
    uint8_t flags = TextFlags::Proportional;
    if (font > 1) flags |= TextFlags::SecondFont;

    const std::string text = item.Text(meta::TextPiece, meta::TextPieceCapacity);
    double ratio = 0;
    if (text.size() < ShortText) {
        ratio = CachedFontRatio(font);
    } else {
        // The ratio of the text's length in the source font to its width in the drawing font. The
        // height is multiplied by it, so the converted text comes out about as long as the
        // original.
        ratio = SaneRatio(SourceLength(font, text) * item.Real(meta::WidthFactor) /
                          TextWidth(flags, text));
    }
    // Condensed letters need 4/3 of the height for the same length. The variant whose ratio is
    // nearer to 1 wins, so the height changes least: 0.8 becomes about 1.07 and is condensed,
    // while 1.0 would become 1.33 and stays normal. The change lies at 6/7.
    const double condensed = ratio * 4 / 3;
    if (std::fabs(condensed - 1) <= std::fabs(ratio - 1)) {
        ratio = condensed;
        flags |= TextFlags::Condensed;
    }
    if (item.I16(meta::Oblique) > 8) flags |= TextFlags::Italic;
    const double height = std::fabs(ratio * CoordinateScale() * item.Real(meta::TextHeight));
    r.SetTextHeight(height);

    int angle = RoundToInt(item.Real(meta::TextRotation));
    // Upside down is expressed as mirrored plus a half turn. With both flags set the two toggles
    // cancel out, and only the 180 degrees remain.
    if (item.Byte(meta::Mirrored) != 0) flags ^= TextFlags::Mirrored;
    if (item.Byte(meta::UpsideDown) != 0) {
        flags ^= TextFlags::Mirrored;
        angle += 180;
    }
    r.SetAngle(NormalisedDegrees(angle));
    r.SetTextFlags(flags);
    SetPoint(r, DrawingPointOf(item.First()));
    r.SetSerialNumber(item.SerialNumber());

    const bool visible = height > MinTextHeight;
    // A text takes at most two records: 20 characters are split into 15 and 5, or into 14 and 6
    // for a dimension text.
    if (text.size() > chunk) {
        r.SetText(text.substr(0, chunk));
        if (visible) EmitRecord(r);
        // Must run while the record still holds the first piece, since NextChunkPosition measures
        // that text with the record's flags, height and angle.
        SetPoint(r, NextChunkPosition(r));
        r.SetText(text.substr(chunk, chunk));
    } else {
        r.SetText(text);
    }
    if (!r.Text().empty() && visible) EmitRecord(r);
}

IntPoint NextChunkPosition(const DrawingRecord& record) {
    // TextWidth counts in text heights, so the product is the length along the baseline, which is
    // then turned by the record's angle.
    double x = TextWidth(record.TextFlags(), record.Text()) * record.TextHeight();
    double y = 0;
    SetRotation(record.Angle());
    ApplyRotation(x, y);
    const auto add = [](int16_t rounded, int16_t at) {
        // Added in int and then limited, so a text near the edge does not wrap round to the other
        // side: 32760 + 20 gives 32767.
        const int sum = rounded + at;
        return static_cast<int16_t>(sum > 32767 ? 32767 : sum < -32767 ? -32767 : sum);
    };
    return IntPoint{add(RoundToInt(x), record.X()), add(RoundToInt(y), record.Y())};
}

void ConvertBlockReference(const MetaItem& item) {
    const BlockDescriptor* block =
        FindBlock(item.Text(meta::InsertBlockName, meta::BlockNameCapacity));
    // References to unknown blocks, to names containing '*' and to blocks with flag bit 1 produce
    // no record and no message.
    if (block == nullptr || block->name.find('*') != std::string::npos || (block->flags & 1) != 0)
        return;
    DrawingRecord r;
    r.SetLevel(7);
    int angle = RoundToInt(item.Real(meta::InsertRotation));
    r.SetMacroName(block->macroName);
    r.SetElementType(ElementType::MacroRef);
    angle = NormalisedDegrees(angle);

    const double sx = item.Real(meta::ScaleX), sy = item.Real(meta::ScaleY);
    // The record has a single scale, so the geometric mean stands for both: 2 and 8 give 4. Its
    // sign carries the mirroring and is negative when exactly one factor is.
    double scale = std::sqrt(std::fabs(sx * sy));
    if (sx * sy < 0) scale = -scale;
    r.SetScale(scale);
    // With rotation 30, factors 2 and -2 give scale -2 at -150 degrees. Factors -2 and -2 give
    // scale 2 at -150 degrees, a plain half turn.
    if (sy < 0) angle -= 180;  // stays -180...-1: the mirrored macro turned over
    r.SetAngle(static_cast<int16_t>(angle));

    RealPoint insertion = item.First();
    // Macros written relative to their lower-left corner need the insertion point moved to that
    // corner. The offset goes through the same scaling, mirroring and turning as the macro: a
    // corner at (10, 5) with scale 2 and angle 0 moves it by (20, 10).
    if (NormaliseMacroOrigins()) {
        double vx = block->extentsMin.x * std::fabs(scale);
        double vy = block->extentsMin.y * std::fabs(scale);
        if (scale < 0) vx = -vx;
        RotateVector(vx, vy, DegToRad(angle));
        insertion.x += vx;
        insertion.y += vy;
    }
    const int columns = item.I16(meta::ColumnsMinus1) + 1;
    const int rows = item.I16(meta::RowsMinus1) + 1;
    const double columnSpacing = item.Real(meta::ColumnSpacing);
    const double rowSpacing = item.Real(meta::RowSpacing);
    r.SetSerialNumber(item.SerialNumber());
    // Written as a negated comparison so that a scale that is not a number also leaves here.
    if (!(std::fabs(scale) > MinMacroScale)) return;
    // Takes the item's own rotation and not angle, which may include the half turn from above. The
    // setting has to last through both loops, so the sink must not change it.
    SetRotation(item.Real(meta::InsertRotation));  // the cells' offsets turn with the reference
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            double ox = i * columnSpacing, oy = j * rowSpacing;
            ApplyRotation(ox, oy);
            SetPoint(r, DrawingPointOf(RealPoint{insertion.x + ox, insertion.y + oy}));
            EmitRecord(r);
        }
    }
}

}  // namespace hp
