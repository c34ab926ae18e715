// A drawing exported through main menu entry 4 and imported again through entry 3 with
// the proposed level assignment and unit: levels, macros, and the positions of lines,
// circles, arcs, texts and macro references come back (within the unit's rounding).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "dxfin/block_expansion.h"
#include "dxfin/item_queue.h"
#include "sample_drawings.h"
#include "scenario/drawing_records.h"
#include "scenario/harness.h"
#include "support/test_support.h"
#include "tui/window.h"

namespace hp::test {
namespace {

constexpr uint8_t kScanDown = 0x50;

// The elements whose position a DXF file carries as it is: plain lines, circular arcs
// and circles without pen width, texts, macro references.
bool CarriedAsItIs(const DrawingRecord& e) {
    switch (e.ElementType()) {
        case ElementType::Line:
            return e.LinePenWidth() == 0;
        case ElementType::Arc:
            return e.ArcPenWidth() == 0 && e.ArcFilled() == 0 && e.RadiusX() == e.RadiusY();
        case ElementType::Text: {
            // Left out: texts beyond ASCII. An export that declares no code page
            // writes code page 437, where the reader takes character 129 for the
            // diameter sign: an ü comes back as φ. (An export in Windows-1252 that says
            // so keeps it.)
            const std::string t = e.Text();
            return std::all_of(t.begin(), t.end(), [](char c) { return (c & 0x80) == 0; });
        }
        case ElementType::MacroRef:
            return true;
        default:
            return false;
    }
}

struct Placement {
    double unit;     // millimetres a coordinate unit
    RealPoint base;  // millimetres of the coordinate origin
    double X(int v) const { return v * unit + base.x; }
    double Y(int v) const { return v * unit + base.y; }
};

bool Same(const DrawingRecord& a, const Placement& pa, const DrawingRecord& b, const Placement& pb,
          double tol) {
    // Macro references come back on level 7, the level of every imported reference.
    if (a.ElementType() != b.ElementType()) return false;
    if (a.ElementType() != ElementType::MacroRef && a.Level() != b.Level()) return false;
    const auto near = [tol](double p, double q) { return std::fabs(p - q) <= tol; };
    if (!near(pa.X(a.X()), pb.X(b.X())) || !near(pa.Y(a.Y()), pb.Y(b.Y()))) return false;
    switch (a.ElementType()) {
        case ElementType::Line:
            return near(pa.X(a.X2()), pb.X(b.X2())) && near(pa.Y(a.Y2()), pb.Y(b.Y2())) &&
                   a.LineType() == b.LineType();
        case ElementType::Arc:
            return near(a.RadiusX() * pa.unit, b.RadiusX() * pb.unit) &&
                   a.LineType() == b.LineType() &&
                   (a.IsFullArc()
                        ? b.IsFullArc()
                        : a.StartAngle() == b.StartAngle() && a.EndAngle() == b.EndAngle());
        case ElementType::Text:
            return a.Text() == b.Text();
        case ElementType::MacroRef:
            return UpperCaseText(a.MacroName()) == b.MacroName() &&
                   std::fabs(a.Scale() - b.Scale()) < 1e-6;
        default:
            return false;
    }
}

TEST(RoundTrip, SampleDrawingsComeBackFromTheirDxfFiles) {
    for (const demo::SampleFile& sample : demo::SampleDrawings()) {
        SCOPED_TRACE(sample.name);
        Scenario sc;
        sc.WriteSelection(sample.name, "ZEICHNG", "MAKROS");
        VirtualConsole& vc = sc.Console();
        for (int i = 0; i < 3; ++i) vc.Extended(kScanDown);  // entry 4: export
        vc.Key(13);
        vc.Key(13);                                          // ZEICHNG/<name>.DXF
        vc.Key(27);                                          // the layer assignment as it is
        vc.Key(' ');                                         // the closing message
        for (int i = 0; i < 2; ++i) vc.Extended(kScanDown);  // entry 3: import
        vc.Key(13);
        vc.Text("ZEICHNG/" + sample.name + ".DXF");
        vc.Key(13);
        vc.Key(27);   // the proposed levels
        vc.Key(13);   // explode blocks: N
        vc.Key(13);   // the proposed unit
        vc.Key(13);   // normalise: N
        vc.Key(13);   // the drawing file: the same name ...
        vc.Key('J');  // ... replaced
        vc.Key(' ');
        vc.Key(27);
        const RunResult r = sc.Run();
        ASSERT_FALSE(r.scriptExhausted);

        const Placement before{sample.unitLength, {0, 0}};
        const Placement after{1 / CoordinateScale(), DrawingMin()};
        const double tol = before.unit / 2 + after.unit / 2 + 1e-6;
        const std::vector<DrawingRecord> imported =
            ElementRecords(sc.File("ZEICHNG/" + sample.name + ".BLD"));
        std::vector<bool> used(imported.size(), false);
        int carried = 0;
        for (const DrawingRecord& e : demo::ElementsOf(sample)) {
            if (!CarriedAsItIs(e)) continue;
            ++carried;
            bool found = false;
            for (size_t i = 0; i < imported.size() && !found; ++i)
                if (!used[i] && Same(e, before, imported[i], after, tol)) found = used[i] = true;
            EXPECT_TRUE(found) << "type " << int(e.ElementType()) << " level " << int(e.Level())
                               << " at " << e.X() << ", " << e.Y() << " "
                               << (e.ElementType() == ElementType::MacroRef ? e.MacroName()
                                                                            : e.Text());
        }
        EXPECT_GT(carried, 5);
        // Every macro the drawing references came back as a macro of the import.
        for (const DrawingRecord& e : demo::ElementsOf(sample))
            if (e.ElementType() == ElementType::MacroRef) {
                EXPECT_TRUE(Exists(sc.File("ZEICHNG/" + sample.name + "/" +
                                           UpperCaseText(e.MacroName()) + ".BLD")))
                    << e.MacroName();
            }
    }
}

}  // namespace
}  // namespace hp::test
