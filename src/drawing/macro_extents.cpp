#include "drawing/macro_extents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "drawing/drawing_file.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "frame/fonts.h"
#include "geom/geometry.h"

namespace hp {
namespace {

// Elements on this level and above (the level byte taken as signed) are not measured.
constexpr int FirstIgnoredLevel = 100;

// Dimension arrows: half-width as a share of their length.
constexpr double DimensionArrowShare = 0.33;
// Arrow elements: half-width of the head as a share of its length.
constexpr double ArrowHeadShare = 0.133;

struct Point {
    double x, y;
};

// P + (u, v) turned by the current text rotation.
void AddRotated(ExtentsBox& box, Point p, double u, double v) {
    RotatePoint(u, v);
    ExtendBox(box, p.x + u, p.y + v);
}

// Sampling step in degrees for an arc of the larger radius m (coordinate units).
int ArcStep(double m) {
    if (m > 25) return 5;
    if (m > 10) return 10;
    if (m > 5) return 20;
    return 30;
}

void AddArc(ExtentsBox& box, const DrawingRecord& r, Point p) {
    const double halfPen = r.ArcPenWidth() / 2.0;
    const double r1 = std::fabs(r.RadiusX() + halfPen);
    const double r2 = std::fabs(r.RadiusY() + halfPen);
    int16_t a1 = r.StartAngle(), a2 = r.EndAngle();
    NormDegrees(a1);
    NormDegrees(a2);
    const int end = a2 > a1 ? a2 : a2 + 360;
    const int step = ArcStep(std::max(r1, r2));
    SetTextRotation(r.Angle());
    auto add = [&](int a) {
        const SinCosValue sc = SinCos(a);
        AddRotated(box, p, r1 * sc.cos, r2 * sc.sin);
    };
    int a = a1;
    add(a);
    do {
        a = std::min(a + step, end);
        add(a);
    } while (a < end);
}

void AddLine(ExtentsBox& box, const DrawingRecord& r) {
    const int pen = r.LinePenWidth();
    for (const Point e :
         {Point{double(r.X()), double(r.Y())}, Point{double(r.X2()), double(r.Y2())}}) {
        if (pen > 0) {
            ExtendBox(box, e.x - pen, e.y - pen);
            ExtendBox(box, e.x + pen, e.y + pen);
        } else {
            ExtendBox(box, e.x, e.y);
        }
    }
}

// The rectangle of a text of n characters and height h at q + rot(u, v), running in -x
// when mirrored.
void AddTextBox(ExtentsBox& box, Point p, double u, double v, size_t n, double h, bool mirrored) {
    const double length = static_cast<double>(n) * h;
    AddRotated(box, p, u, v);
    AddRotated(box, p, u + (mirrored ? -length : length), v + h);
}

void AddText(ExtentsBox& box, const DrawingRecord& r, Point p) {
    const uint8_t flags = r.TextFlags();
    double h = r.TextHeight();
    if (flags & TextFlags::Proportional) h *= 0.75;
    if (flags & TextFlags::Condensed) h *= 0.75;
    SetTextRotation(r.Angle());
    AddTextBox(box, p, 0, 0, r.Text().size(), h, (flags & TextFlags::Mirrored) != 0);
}

// The dimension as drawn: its line, the two arrows and the text, in the layout that puts
// the arrows and the text inside when the text fits between the arrows.
void AddDimension(ExtentsBox& box, const DrawingRecord& r, Point p, int standardTextHeight) {
    const std::string text = r.Text();
    double a = standardTextHeight;
    double b = DimensionArrowShare * a;
    double len = std::fabs(static_cast<double>(r.DimLength()));
    const double t = a * static_cast<double>(text.size());
    double tx, ty = 1, x1, x2;
    if (len - 2 * a > t) {
        tx = (len - t) * 0.5;
        x1 = 0;
        x2 = len;
    } else {
        tx = a + len + 1;
        x1 = -2 * a;
        x2 = t + a + len + 1 + 4;
        a = -a;
    }
    const double f = r.SymbolScale();
    for (double* v : {&tx, &ty, &x1, &x2, &len, &a, &b}) *v *= f;
    SetTextRotation(r.Angle());
    AddRotated(box, p, x1, 0);
    AddRotated(box, p, x2, 0);
    AddRotated(box, p, len, 0);
    AddRotated(box, p, a, b);
    AddRotated(box, p, a, -b);
    AddRotated(box, p, len - a, b);
    AddRotated(box, p, len - a, -b);
    const double h = RoundToInt(standardTextHeight * f);
    AddTextBox(box, p, tx, ty, text.size(), h, false);
}

void AddArrow(ExtentsBox& box, const DrawingRecord& r, Point p) {
    const double c = r.ArrowLength();
    const int16_t length = RoundToInt(c);
    const int16_t half = RoundToInt(ArrowHeadShare * c);
    SetTextRotation(r.Angle());
    ExtendBox(box, p.x, p.y);
    for (const int16_t side : {half, static_cast<int16_t>(-half)}) {
        int16_t u = length, v = side;
        RotateIntPoint(u, v);
        ExtendBox(box, p.x + u, p.y + v);
    }
}

}  // namespace

void ExtendBox(ExtentsBox& box, double x, double y) {
    box.xmin = std::min(box.xmin, x);
    box.xmax = std::max(box.xmax, x);
    box.ymin = std::min(box.ymin, y);
    box.ymax = std::max(box.ymax, y);
}

void ExtendByElement(ExtentsBox& box, const DrawingRecord& r, int standardTextHeight) {
    if (static_cast<int8_t>(r.Level()) >= FirstIgnoredLevel) return;
    const Point p{static_cast<double>(r.X()), static_cast<double>(r.Y())};
    switch (r.ElementType()) {
        case ElementType::RoundRing:
        case ElementType::OctagonRing:
        case ElementType::Oblong: {
            const double half = r.Size1() / 2.0;
            ExtendBox(box, p.x - half, p.y - half);
            ExtendBox(box, p.x + half, p.y + half);
            break;
        }
        case ElementType::SquareRing: {
            const double half = r.Size2() / 2.0;
            SetTextRotation(r.Angle());
            for (const double sign : {1.0, -1.0}) {
                AddRotated(box, p, sign * half, sign * half);
                AddRotated(box, p, -sign * half, sign * half);
            }
            break;
        }
        case ElementType::Arc:
        case ElementType::DimensionArc:
            AddArc(box, r, p);
            break;
        case ElementType::Line:
        case ElementType::DimensionLine:
            AddLine(box, r);
            break;
        case ElementType::Rectangle: {
            const double sx = std::abs(r.SizeX()), sy = std::abs(r.SizeY());
            SetTextRotation(r.Angle());
            AddRotated(box, p, 0, 0);
            AddRotated(box, p, sx, 0);
            AddRotated(box, p, sx, sy);
            AddRotated(box, p, 0, sy);
            break;
        }
        case ElementType::Text:
        case ElementType::DimensionText:
            AddText(box, r, p);
            break;
        case ElementType::Dimension:
            AddDimension(box, r, p, standardTextHeight);
            break;
        case ElementType::Arrow:
            AddArrow(box, r, p);
            break;
        default:  // macro references and the types read past
            break;
    }
}

bool MacroExtents(std::string_view pathText, double& unitLength, ExtentsBox& box,
                  FileQuestions& ask) {
    box = ExtentsBox{};
    unitLength = 0;
    const std::string path(pathText);
    // Only a plain file is opened: a pipe or device would block or never end.
    if (!FileExistsAt(path)) return false;
    DrawingFile file;
    OpenDrawingFile(file, path, ask);
    if (!IoOk()) return false;
    bool result = false;
    DrawingRecord header;
    uint64_t size = 0;
    // A header that cannot be read (a file shorter than one record) counts as a macro
    // that cannot be read, like a read error after it.
    if (ReadHeader(file, header) && file.file.Size(&size) == 0) {
        const DrawingHeader fields(header);
        unitLength = fields.UnitLength();
        const int textHeight = fields.StandardTextHeight();
        const bool walked = ForEachElement(file, [&](const DrawingRecord& r) {
            ExtendByElement(box, r, textHeight);
            return true;
        });
        // A file with no record after its header has nothing to show.
        result = walked && size >= 2 * RecordSize;
    }
    CloseDrawingFile(file, ask);
    return result;
}

namespace {

constexpr std::array<SheetFormat, 3> Formats{{
    {4, 5, 5, 2970, 1970, 75},
    {3, 7, 7, 4030, 2720, 52},
    {2, 9, 9, 5860, 3950, 40},
}};

// Below this unit length a macro has no defined scale.
constexpr double UndefinedUnitLength = 1e-9;
// The share of a cell a macro may fill, and the smallest k before it is inverted (the
// largest magnification that the cell allows at all).
constexpr double CellMargin = 1.03;
constexpr double SmallestShare = 0.0625;

}  // namespace

const SheetFormat& FormatOf(int number) {
    for (const SheetFormat& f : Formats)
        if (f.number == number) return f;
    return Formats[0];
}

SheetLayout LayoutOf(const SheetFormat& f) {
    SheetLayout l{};
    l.cellH = f.height / f.rows;
    l.cellW = f.width / f.columns;
    l.textH = f.height / 200 + 16;
    l.lineH = l.textH * 4 / 3;
    l.labelX = l.cellW * 7 / 12;
    l.margin = l.cellW / 25;
    l.lineGap = l.lineH / 12;
    l.crossSize = l.cellH / 10;
    return l;
}

CellScale ScaleForCell(double unitLength, const ExtentsBox& box, const SheetLayout& l,
                       double maxMagnification) {
    CellScale s;
    s.undefined = unitLength < UndefinedUnitLength;
    if (s.undefined) unitLength = SheetUnitLength;
    s.f = unitLength / SheetUnitLength;
    const double w = (box.xmax - box.xmin) * s.f;
    const double h = (box.ymax - box.ymin) * s.f;
    double k = std::max(std::fabs(CellMargin * w / l.cellW),
                        std::fabs(CellMargin * h / (l.cellH - l.lineH)));
    if (k < SmallestShare) k = SmallestShare;
    k = 1 / k;
    if (k > maxMagnification) k = maxMagnification;
    const double t = std::log2(k) + 0.01;
    const double n = t >= 0 ? std::trunc(t) : -std::trunc(-t) - 1;
    s.k = std::exp2(n);
    return s;
}

std::string ScaleLabel(const CellScale& s) {
    if (s.undefined) return "M : undef.";
    if (s.k >= 1) return "M " + std::to_string(RoundToInt(s.k)) + ":1";
    return "M 1:" + std::to_string(RoundToInt(1 / s.k));
}

}  // namespace hp
