#pragma once
// The element writers' primitives as DXF entities, written with the primitives of
// dxf_writer.h into the open DXF output.
#include <string>

#include "dxf/dxf_writer.h"
#include "dxf/entity_output.h"

namespace hp {

// The style names of the two fonts, fixed at the first text of the program run.
struct EntityWriterState {
    bool stylesFixed = false;
    std::string fontStyle1 = "STANDARD";
    std::string fontStyle2 = "STANDARD";
};
EntityWriterState& EntityWriters();
void ResetEntityWriters();

// TEXT: with the DXF substitutions ("^" -> "^ ", 237 -> "%%C", 248 -> "%%D",
// 241 -> "%%P"), converted to Windows-1252 like every value, the width factor and the
// style of the text's font. Grid values are written from their whole units.
class DxfEntityOutput final : public EntityOutput {
  public:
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

    void GridLine(IntPoint from, IntPoint to, double unitLength, int level, int lineType) override;
    void GridCircle(IntPoint centre, int radius, double unitLength, int level,
                    int lineType) override;
    void GridArc(IntPoint centre, int radius, double unitLength, double startAngle, double endAngle,
                 int level, int lineType) override;
    void GridInsert(std::string_view blockName, IntPoint at, double unitLength, double rotation,
                    double xScale, double yScale) override;

  private:
    // The integer form of the unit length, made anew when the length changes.
    const DxfUnit& UnitOf(double unitLength);
    void CircleOrArc(IntPoint centre, int radius, double unitLength, const double* angles,
                     int level, int lineType);

    DxfUnit unit_{0.0, 0};
};

}  // namespace hp
