#pragma once
// Pictures of drawings: the geometry of the DXF export (its element writers) drawn as SVG.
// The picture is in millimetres with y upwards as in the drawing; each level with its line
// type is a group named after its layer, in the layer's colour; a macro is a <symbol>
// defined once and drawn by a <use> per reference.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drawing/drawing_file.h"
#include "dxf/entity_output.h"
#include "frame/file_questions.h"
#include "platform/files.h"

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

// The bytes with every one but the ASCII letters, digits and those of keep written as mark
// and two hexadecimal digits (XML ids, URLs).
std::string HexEscaped(std::string_view bytes, std::string_view keep, char mark);

// Text (UTF-8) with the five XML special characters escaped.
std::string XmlEscape(std::string_view utf8);
// CP437 text as UTF-8 with the XML special characters escaped.
std::string XmlEscapeCp437(std::string_view cp437);

// The picture being drawn: the element writers hand it their primitives (see
// DrawingToSvg). Between BeginSymbol and EndSymbol the primitives define a macro.
class SvgPicture final : public EntityOutput {
  public:
    // Starts the picture file: an old file of the name is replaced only by Finish. The
    // title (CP437) names the picture; lines without a width are drawn hairline x the
    // larger side of the picture wide. 0 or the IoCode of the open.
    int Open(std::string_view path, std::string_view title, double hairline);
    // Writes the rest and the head with the extents, and keeps the file: 0 or the IoCode
    // of the first write that failed (the file is then thrown away).
    int Finish();
    // Throws the file away (an old file of the name stays).
    void Discard();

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
    const SvgBox& Extents() const { return box_; }

  private:
    // Room at the start of the file for the head, which needs the extents.
    static constexpr size_t HeaderRoom = 1024 + 40 * 32;
    // References with other scales than 1 get their hairline through a class of their
    // scale, for as many scales as this.
    static constexpr size_t MaxUseScales = 32;
    static constexpr size_t OutputBlock = size_t{1} << 20;
    // Group keys: level x 3 + line type, and one for the references (level 50).
    static constexpr size_t ReferenceKey = 96;
    struct Symbol {
        std::string useHead;  // "<use href=... transform=\"translate("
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

    SvgBox& Box() { return inSymbol_ ? symbolBox_ : box_; }
    // One element into the group of its level and line type, opening that group when
    // another one is open: consecutive elements of a layer share one group.
    void Emit(int level, int lineType, const char* begin, const char* end);
    void CloseGroup();
    void Put(std::string_view text);
    void Flush();
    std::string UseScaleRules(double hairline) const;

    File file_;
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    int ioCode_ = 0;
    std::string title_;  // escaped
    double hairline_ = 0;
    size_t headerSize_ = 0;

    std::array<int, ReferenceKey + 1> groupOf_ = MakeNoGroups();
    std::vector<std::string> groupNames_;  // distinct layer names, in the order met
    std::vector<std::string> groupTags_;   // their start tags
    int openGroup_ = -1;

    SvgBox box_, symbolBox_;
    bool inSymbol_ = false;
    std::string symbolName_;
    std::unordered_map<std::string, Symbol> symbols_;
    Polyline polyline_;
    std::vector<double> useScales_;

    static constexpr std::array<int, ReferenceKey + 1> MakeNoGroups() {
        std::array<int, ReferenceKey + 1> a{};
        for (int& g : a) g = -1;
        return a;
    }
};

// Lines without a width: a thousandth of the larger side of a drawing's picture, so that a
// picture 1000 pixels wide shows them one pixel wide; a 250th in the small pictures of a
// library page.
inline constexpr double DrawingHairline = 0.001;
inline constexpr double ThumbnailHairline = 0.004;

// How a picture of a drawing came out.
enum class SvgOutcome {
    Written,
    OutputIsDrawing,   // the picture file would be the drawing itself (nothing done)
    NotReplaced,       // the picture file exists and is not to be replaced (nothing done)
    DrawingMissing,    // the drawing file cannot be opened
    HeaderUnreadable,  // its header cannot be read
    ReadError,         // the drawing has a read error after its header (nothing written)
    NotWritten,        // the picture file cannot be written (ioCode)
};
struct SvgResult {
    SvgOutcome outcome = SvgOutcome::Written;
    int ioCode = 0;
    std::vector<std::string> missingMacros;  // references whose macro file cannot be read
    MacroFolders macroFolders;               // where the macros were looked for
    int elements = 0;                        // elements of the drawing drawn
    SvgBox extents;                          // of the drawing, in millimetres
};

// Draws the drawing or macro file at drawingPath (CP437, extension included) with the
// macros it references directly (from libraryDir, else from the folder beside the drawing
// named like it: MacroFolders) and writes the picture to outPath,
// replacing an old file only when the new one is complete. The drawing's unit length
// converts every coordinate, also those of the macros, as in the DXF export. A macro
// that cannot be read is left out and named in the result. Layer names and colours come
// from the drawing's own layer table when it has one. The installation record is the
// same afterwards.
SvgResult DrawingToSvg(std::string_view drawingPath, std::string_view outPath,
                       std::string_view title, std::string_view libraryDir, FileQuestions& ask,
                       double hairline = DrawingHairline);

// What a picture of a drawing is made of.
struct SvgRequest {
    std::string drawingPath;  // the drawing or macro file (CP437, extension included)
    std::string outputPath;   // the picture file
    std::string libraryDir;   // where the drawing's macros are, else beside it
    std::string title;        // what names the picture (CP437)
    // An existing picture file is replaced without ConfirmReplace.
    bool replaceExisting = false;
};

// The questions of a picture, called only while RunSvg runs, in this order; the opens
// of the drawing and its macros ask the file questions.
class SvgQuestions : public FileQuestions {
  public:
    virtual ~SvgQuestions() = default;
    // The picture file exists and the request does not replace it: true replaces it,
    // false ends the run (NotReplaced).
    virtual bool ConfirmReplace(const std::string& outputPath) = 0;
    // The picture is to be drawn: the drawing is read next.
    virtual void BeforeDrawing(const SvgRequest& request) = 0;
};

// The answers of the proposals, for tests and benchmarks: an existing file is replaced.
class SvgProposals : public SvgQuestions {
  public:
    bool ConfirmReplace(const std::string&) override { return true; }
    void BeforeDrawing(const SvgRequest&) override {}
    bool AbortAfterOpenError(int) override { return true; }
    int ReportDiskError(const DiskError&) override { return 1; }
};

// The job: the picture of the requested drawing, as DrawingToSvg draws it with lines
// without a width drawn DrawingHairline wide. The drawing is only read.
SvgResult RunSvg(const SvgRequest& request, SvgQuestions& questions);

// A picture that stands for a file that cannot be drawn: a framed box with the name and
// the reason (both CP437). 0 or the IoCode of the write.
int WritePlaceholderSvg(std::string_view name, std::string_view reason, std::string_view outPath);

}  // namespace hp
