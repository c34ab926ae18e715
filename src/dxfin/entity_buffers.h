#pragma once
// What the entities of today's DXF files gather while they are read: their vertices,
// control and fit points, text and boundary paths come before the groups that say how
// they lie (the extrusion direction at the end), so they are converted when they end.
// Every list has a cap; groups beyond it are ignored, so hostile input stays bounded.
// The lists keep their memory from entity to entity.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geom/curves.h"
#include "geom/geometry.h"

namespace hp {

// Caps of one gathered entity.
inline constexpr size_t MaxGatheredVertices = 100000;  // LWPOLYLINE, one hatch path
inline constexpr size_t MaxSplinePoints = 10000;       // control points, fit points, knots
inline constexpr size_t MaxMtextLength = 20000;        // characters of one MTEXT
inline constexpr size_t MaxMtextLines = 500;
inline constexpr size_t MaxHatchPaths = 1000;
inline constexpr size_t MaxHatchPoints = 200000;  // flattened boundary points of a HATCH
inline constexpr size_t MaxHatchEdges = 10000;    // edges of one boundary path
inline constexpr size_t MaxPatternLines = 100;    // definition lines of a hatch pattern
inline constexpr size_t MaxPatternDashes = 100;   // dashes of one definition line
inline constexpr size_t MaxMlineElements = 16;

// Groups 210/220/230.
struct ExtrusionDirection {
    double x = 0, y = 0, z = 1;
    bool given = false;
};

struct GatheredVertex {
    RealPoint p;
    double startWidth = -1, endWidth = -1;  // -1: not given
    double bulge = 0;
};

// A spline: of a SPLINE entity or an edge of a hatch boundary.
struct GatheredSpline {
    int degree = 3;
    std::vector<double> knots, weights;
    std::vector<RealPoint> control, fit;
    void Clear() {
        degree = 3;
        knots.clear();
        weights.clear();
        control.clear();
        fit.clear();
    }
};

// The plain values of a gathered entity, by group where a group gives them.
struct GatheredValues {
    RealPoint p10, p11;  // 10/20, 11/21
    bool has11 = false;
    double g40 = 0, g41 = 0, g42 = 0, g43 = 0, g44 = 0, g50 = 0;
    bool has41 = false, has42 = false;
    int g70 = 0, g71 = 0, g72 = 0;
    int16_t font = 0;      // of the text style (7)
    RealPoint corners[4];  // 3DFACE 10..13
    // HATCH reading.
    int hatchPhase = 0;  // 0 before the paths, 1 a polyline path, 2 an edge path, 3 after
    bool pathHasBulge = false;
    int edgeType = 0;  // 0 none; 1 line, 2 arc, 3 elliptic arc, 4 spline
    size_t edgeCount = 0;
    RealPoint e10, e11;  // the edge being read
    double e40 = 0, e50 = 0, e51 = 0;
    bool eCcw = true;
    bool inPattern = false;      // after 78, up to the seed points (98)
    bool patternTooBig = false;  // more definition lines or dashes than the caps
    // HELIX: the groups after its own subclass marker are no spline groups.
    bool helixGroups = false;
    // MLINE: the element count (73); whether the next 41 is an element's offset.
    int mlineElements = 0;
    size_t mlineElement = 0;  // the element whose parameters are read
    bool offsetPending = false;
    bool mlineVertexDropped = false;  // beyond the cap: its groups are passed over
    bool mtextEscape = false;         // the MTEXT read so far ends in a backslash that escapes
};

// A POLYLINE that is a mesh: its vertices, read one by one, drawn at its SEQEND.
enum class MeshKind : uint8_t { None, Polygon, Polyface };
struct GatheredMesh {
    MeshKind kind = MeshKind::None;
    int m = 0, n = 0;  // a polygon mesh's vertex counts (71, 72)
    bool closedM = false, closedN = false;
    bool capped = false;  // vertices or faces beyond the cap were left out
    // The vertex being read: its flags (70) and, for a face, its vertex numbers.
    int vertexFlags = 0;
    std::array<int, 4> face{};
    std::vector<RealPoint> vertices;
    std::vector<std::array<int, 4>> faces;
    void Clear() { *this = GatheredMesh(); }
};

struct GatheredEntity {
    GatheredValues values;
    // LWPOLYLINE vertices; the vertices of a hatch path of polyline form.
    std::vector<GatheredVertex> vertices;
    std::string text;  // MTEXT: groups 3, then 1
    GatheredSpline spline;
    // HATCH: the flattened boundary paths one after another; path i starts at point
    // pathStarts[i].
    std::vector<RealPoint> hatchPoints;
    std::vector<size_t> pathStarts;
    std::vector<PatternLine> pattern;  // a pattern hatch's definition lines
    // MLINE: its vertices and miter directions, and the offset of each element at each
    // vertex (vertex i, element e at i * elements + e).
    std::vector<RealPoint> mlineVertices, mlineMiters;
    std::vector<double> mlineOffsets;
    bool capped = false;  // a list reached its cap: groups were left out

    void Clear() {
        capped = false;
        values = GatheredValues();
        vertices.clear();
        text.clear();
        spline.Clear();
        hatchPoints.clear();
        pathStarts.clear();
        pattern.clear();
        mlineVertices.clear();
        mlineMiters.clear();
        mlineOffsets.clear();
    }
};

}  // namespace hp
