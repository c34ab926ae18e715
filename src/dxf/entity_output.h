#pragma once
// The drawing primitives that the element writers emit, for any output of them: the DXF
// file (DxfEntityOutput) or a picture. Points and sizes are in millimetres with y upwards.
#include <array>
#include <cstdint>
#include <string_view>

#include "geom/geometry.h"  // RealPoint, IntPoint

namespace hp {

// A text as the writers write it: the insertion point and height in millimetres, the CP437
// text before the DXF substitutions, the rotation in degrees and the width factor of its
// DXF font (group 41).
struct TextPrimitive {
    double x = 0, y = 0;
    std::string_view text;
    double height = 0;
    uint8_t flags = 0;  // TextFlags
    int level = 0;
    double rotation = 0;
    double widthFactor = 1;
};

// The calls come in the order of the DXF entities: a polyline is PolylineStart, Widths (of
// the whole polyline, or of the segment from the vertex before), Vertex and Bulge (of the
// segment after the vertex before it) in file order, then SeqEnd. Level 50 is the layer of
// block references. Lines, circles, arcs and references that stand on the drawing's grid
// come as Grid... calls with their whole coordinate units and the unit length (an output
// that needs only millimetres takes the default, which multiplies them out).
class EntityOutput {
  public:
    virtual ~EntityOutput() = default;
    virtual void PolylineStart(int level, int lineType, bool closed) = 0;
    virtual void Vertex(double x, double y, int level, int lineType) = 0;
    virtual void Bulge(double bulge) = 0;
    virtual void Widths(double startWidth, double endWidth) = 0;
    virtual void SeqEnd(int level, int lineType) = 0;
    virtual void Line(RealPoint from, RealPoint to, int level, int lineType) = 0;
    virtual void Circle(RealPoint centre, double radius, int level, int lineType) = 0;
    // Counter-clockwise from startAngle to endAngle, in degrees.
    virtual void Arc(RealPoint centre, double radius, double startAngle, double endAngle, int level,
                     int lineType) = 0;
    // A filled SOLID: its corners in DXF order (the third and fourth may coincide).
    virtual void Solid(const std::array<RealPoint, 4>& corners, int level) = 0;
    // Only texts that are not empty.
    virtual void Text(const TextPrimitive& text) = 0;
    // A block reference: the block name as DxfBlockName gives it, the insertion point,
    // the rotation in degrees and the scale in x and y.
    virtual void Insert(std::string_view blockName, RealPoint at, double rotation, double xScale,
                        double yScale) = 0;

    virtual void GridLine(IntPoint from, IntPoint to, double unitLength, int level, int lineType) {
        Line(Mm(from, unitLength), Mm(to, unitLength), level, lineType);
    }
    virtual void GridCircle(IntPoint centre, int radius, double unitLength, int level,
                            int lineType) {
        Circle(Mm(centre, unitLength), radius * unitLength, level, lineType);
    }
    virtual void GridArc(IntPoint centre, int radius, double unitLength, double startAngle,
                         double endAngle, int level, int lineType) {
        Arc(Mm(centre, unitLength), radius * unitLength, startAngle, endAngle, level, lineType);
    }
    virtual void GridInsert(std::string_view blockName, IntPoint at, double unitLength,
                            double rotation, double xScale, double yScale) {
        Insert(blockName, Mm(at, unitLength), rotation, xScale, yScale);
    }

  protected:
    static RealPoint Mm(IntPoint p, double unitLength) {
        return RealPoint{p.x * unitLength, p.y * unitLength};
    }
};

}  // namespace hp
