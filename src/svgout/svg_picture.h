#pragma once
// Pictures of drawings: the geometry of the DXF export (its entity writers) drawn as SVG.
// The picture is in millimetres with y upwards as in the drawing; each level with its line
// type is a group named after its layer, in the layer's colour; a macro is a <symbol>
// defined once and drawn by a <use> per reference.
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dxfout/entity_writers.h"

namespace hp {

// An axis-parallel box in millimetres.
struct SvgBox {
    double xmin = 0, ymin = 0, xmax = -1, ymax = -1;
    bool Empty() const { return xmin > xmax; }
    void Add(double x, double y);
    void Add(const SvgBox& other);
};

// The colour of a layer colour number in the standard 255-colour palette of CAD
// programs, as 0xRRGGBB; colour 7 (white on a dark screen) is black on the white sheet.
uint32_t PaletteColour(int colourNumber);

// Text (UTF-8) with the five XML special characters escaped.
std::string XmlEscape(std::string_view utf8);
// CP437 text as UTF-8 with the XML special characters escaped.
std::string XmlEscapeCp437(std::string_view cp437);

// The picture being drawn: the entity writers hand it their primitives (set it as
// EntityWriters().output, see DrawingToSvg). Between BeginSymbol and EndSymbol the
// primitives define a macro.
class SvgPicture final : public EntityOutput {
  public:
    SvgPicture();

    void BeginSymbol(std::string_view blockName);
    void EndSymbol();

    void PolylineStart(int level, int lineType, bool closed) override;
    void Vertex(double x, double y, int level, int lineType) override;
    void Bulge(double bulge) override;
    void Widths(double startWidth, double endWidth) override;
    void SeqEnd(int level, int lineType) override;
    void Line(RealPoint from, RealPoint to, int level, int lineType) override;
    void Circle(RealPoint centre, double radius, int level, int lineType) override;
    void Arc(RealPoint centre, double radius, double startAngle, double endAngle, int level,
             int lineType) override;
    void Solid(const std::array<RealPoint, 4>& corners, int level) override;
    void Text(const TextPrimitive& text) override;
    void Insert(std::string_view blockName, RealPoint at, double rotation, double xScale,
                double yScale) override;

    // The extents of what the drawing itself shows (references by their macros' boxes).
    const SvgBox& Extents() const { return main_.box; }
    // The whole document, in pieces to be written one after the other. title is CP437.
    std::vector<std::string_view> Document(std::string_view title);

  private:
    // What one drawing or one macro holds: an SVG fragment per level and line type (and
    // one for the references, level 50), and its extents.
    static constexpr size_t ReferenceBucket = 96;
    struct Layered {
        std::array<std::string, ReferenceBucket + 1> buckets;
        SvgBox box;
    };
    struct Symbol {
        std::string id;
        SvgBox box;
    };
    struct Polyline {
        struct Point {
            double x, y, bulge;
        };
        std::vector<Point> points;
        double width = 0;
        bool closed = false;
        int level = 0, lineType = 0;
    };

    Layered& Current() { return inSymbol_ ? symbol_ : main_; }
    std::string& Bucket(int level, int lineType);
    // The groups of a container's fragments, one per distinct layer name.
    void WriteGroups(const Layered& layered, std::string& out, bool withIds) const;

    Layered main_;
    Layered symbol_;
    bool inSymbol_ = false;
    std::string symbolName_;
    std::string defs_;
    std::unordered_map<std::string, Symbol> symbols_;
    Polyline polyline_;
    std::string head_, body_;
};

// How a picture of a drawing came out.
enum class SvgOutcome {
    Written,
    DrawingMissing,    // the drawing file cannot be opened
    HeaderUnreadable,  // its header cannot be read
    ReadError,         // the drawing has a read error after its header (nothing written)
    NotWritten,        // the picture file cannot be written (ioCode)
};
struct SvgReport {
    SvgOutcome outcome = SvgOutcome::Written;
    int ioCode = 0;
    std::vector<std::string> missingMacros;  // references whose macro file cannot be read
    int elements = 0;                        // elements of the drawing drawn
    SvgBox extents;                          // of the drawing, in millimetres
};

// Draws the drawing or macro file at drawingPath (CP437, extension included) with the
// macros it references directly (from LibraryDir) and writes the picture to outPath,
// replacing an old file only when the new one is complete. The drawing's unit length
// converts every coordinate, also those of the macros, as in the DXF export. A macro
// that cannot be read is left out and named in the report. The installation record is
// the same afterwards.
SvgReport DrawingToSvg(std::string_view drawingPath, std::string_view outPath,
                       std::string_view title);

// A picture that stands for a file that cannot be drawn: a framed box with the name and
// the reason (both CP437). 0 or the IoCode of the write.
int WritePlaceholderSvg(std::string_view name, std::string_view reason, std::string_view outPath);

// Writes the pieces to path as one file that replaces an old one only when complete.
int WriteFileAtomically(std::string_view path, const std::vector<std::string_view>& pieces);

}  // namespace hp
