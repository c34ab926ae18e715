// hilfsprogramme info FILE.BLD [--json]: the header and every element of a drawing or
// macro file, one line each, as "kind key=value ..." or as one JSON object a line. The
// coordinates and sizes are the file's own units (header unitLength millimetres each).
#include <charconv>
#include <string>
#include <vector>

#include "drawing/drawing_file.h"
#include "frame/errors.h"
#include "platform/cp437.h"
#include "program/batch.h"
#include "program/command_line.h"

namespace hp::batch {

namespace {

// ElementLine indexes this directly with the type byte, so a name's position is its meaning: index
// 0 is RoundRing, 10 is Type10, 16 is Type16. A name inserted in the middle would relabel those
// after it.
constexpr const char* kTypeNames[] = {
    "RoundRing",    "SquareRing", "Arc",           "Line",   "Rectangle", "Text",
    "MacroRef",     "Dimension",  "OctagonRing",   "Oblong", "Type10",    "DimensionLine",
    "DimensionArc", "Arrow",      "DimensionText", "Type15", "Type16"};

// One line of the output: its kind and its fields in order.
class InfoLine {
  public:
    explicit InfoLine(std::string kind) : kind_(std::move(kind)) {}
    void Number(const char* key, long v) { fields_.push_back({key, std::to_string(v), false}); }
    // std::to_chars writes the shortest digits that read back as the same double and ignores the
    // locale, so 2.5 prints as 2.5 and not as 2,5 or 2.500000.
    void Real(const char* key, double v) {
        char buf[32];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        fields_.push_back({key, ec == std::errc{} ? std::string(buf, end) : "0", false});
    }
    // For strings out of the drawing, which are in codepage 437. They are converted here once, so
    // Plain and Json work on UTF-8. The field is marked quoted, so JSON shows a string even if the
    // text consists of digits.
    void Text(const char* key, std::string_view cp437) {
        fields_.push_back({key, Cp437ToUtf8(cp437), true});
    }
    // For words that are ready for output, such as type names and date stamps; unlike Text it
    // converts nothing.
    void Word(const char* key, std::string_view word) {
        fields_.push_back({key, std::string(word), true});
    }

    std::string Plain() const {
        std::string line = kind_;
        for (const Field& f : fields_) {
            line += ' ';
            line += f.key;
            line += '=';
            // Numbers go out bare; a string gets quotes when it would otherwise break the
            // key=value form. The text R1 gives text=R1, the text R 1 gives text="R 1" and an
            // empty one gives text="".
            line += f.quoted && NeedsQuotes(f.value) ? Quoted(f.value) : f.value;
        }
        return line;
    }
    std::string Json() const {
        // kind_ and the keys go in unescaped, so they must be plain words without quotes or
        // backslashes. Starting with the record member lets each field bring its own comma in
        // front.
        std::string line = "{\"record\":\"" + kind_ + "\"";
        for (const Field& f : fields_)
            line += ",\"" + f.key + "\":" + (f.quoted ? Quoted(f.value) : f.value);
        return line + "}";
    }

  private:
    struct Field {
        std::string key, value;
        bool quoted;
    };
    static bool NeedsQuotes(const std::string& v) {
        if (v.empty()) return true;
        for (char c : v)
            if (c == ' ' || c == '"' || c == '\\' || c == '=' || static_cast<uint8_t>(c) < 32)
                return true;
        return false;
    }
    // A JSON string literal (also the quoted form of the plain lines).
    static std::string Quoted(const std::string& v) {
        std::string q = "\"";
        for (char c : v) {
            // char may be signed: without the cast a UTF-8 byte such as 0xC3 would be negative,
            // count as below 32 and be escaped as a control character. Bytes from 128 up are
            // copied unchanged.
            const auto b = static_cast<uint8_t>(c);
            if (c == '"' || c == '\\') {
                q += '\\';
                q += c;
            } else if (b < 32) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", b);
                q += esc;
            } else {
                q += c;
            }
        }
        return q + "\"";
    }
    std::string kind_;
    std::vector<Field> fields_;
};

// Decides whether the line shows an angle field. Types that fall to the default, among them
// RoundRing, Line and DimensionLine, are printed without one; an Arc shows it beside its
// startAngle and endAngle.
bool UsesAngle(uint8_t type) {
    switch (type) {
        case ElementType::SquareRing:
        case ElementType::Arc:
        case ElementType::Rectangle:
        case ElementType::Text:
        case ElementType::MacroRef:
        case ElementType::Dimension:
        case ElementType::OctagonRing:
        case ElementType::Oblong:
        case ElementType::DimensionArc:
        case ElementType::Arrow:
        case ElementType::DimensionText:
            return true;
        default:
            return false;
    }
}

void LineTypeField(InfoLine& line, uint8_t lineType) {
    switch (lineType) {
        case LineType::Solid:
            line.Word("lineType", "durchgezogen");
            break;
        case LineType::Dashed:
            line.Word("lineType", "gestrichelt");
            break;
        case LineType::DashDot:
            line.Word("lineType", "strichpunktiert");
            break;
        default:
            // An unlisted value is shown as its number, so in JSON lineType can be a string or a
            // number.
            line.Number("lineType", lineType);
            break;
    }
}

// Builds the line in three parts: the common fields, then those of the one type, then
// serialNumber. The number comes from the caller's running count and is not stored in the record.
InfoLine ElementLine(const DrawingRecord& r, long number) {
    InfoLine line("element");
    const uint8_t type = r.ElementType();
    line.Number("n", number);
    line.Word("type", kTypeNames[type]);
    line.Number("level", r.Level());
    line.Number("x", r.X());
    line.Number("y", r.Y());
    if (UsesAngle(type)) line.Number("angle", r.Angle());
    switch (type) {
        case ElementType::RoundRing:
        case ElementType::SquareRing:
        case ElementType::OctagonRing:
            line.Number("size1", r.Size1());
            line.Number("size2", r.Size2());
            break;
        case ElementType::Oblong:
            line.Number("size1", r.Size1());
            line.Number("size2", r.Size2());
            line.Number("length", r.OblongLength());
            break;
        // Both kinds share the arc fields; a DimensionArc adds its dimensionNumber at the end. The
        // line and text cases below are built the same way.
        case ElementType::Arc:
        case ElementType::DimensionArc:
            LineTypeField(line, r.LineType());
            line.Number("startAngle", r.StartAngle());
            line.Number("endAngle", r.EndAngle());
            line.Number("radiusX", r.RadiusX());
            line.Number("radiusY", r.RadiusY());
            line.Number("filled", r.ArcFilled());
            line.Number("penWidth", r.ArcPenWidth());
            if (type == ElementType::DimensionArc)
                line.Number("dimensionNumber", r.ArcDimensionNumber());
            break;
        case ElementType::Line:
        case ElementType::DimensionLine:
            LineTypeField(line, r.LineType());
            line.Number("x2", r.X2());
            line.Number("y2", r.Y2());
            line.Number("penWidth", r.LinePenWidth());
            if (type == ElementType::DimensionLine)
                line.Number("dimensionNumber", r.LineDimensionNumber());
            break;
        case ElementType::Rectangle:
            LineTypeField(line, r.LineType());
            line.Number("sizeX", r.SizeX());
            line.Number("sizeY", r.SizeY());
            line.Number("penWidth", r.RectPenWidth());
            line.Number("filled", r.RectFilled());
            break;
        case ElementType::Text:
        case ElementType::DimensionText:
            line.Real("height", r.TextHeight());
            line.Number("textFlags", r.TextFlags());
            line.Text("text", r.Text());
            if (type == ElementType::DimensionText)
                line.Number("dimensionNumber", r.TextDimensionNumber());
            break;
        case ElementType::MacroRef:
            line.Real("scale", r.Scale());
            line.Text("macroName", r.MacroName());
            // The four numbers belong to the designation and are printed only with a non-empty
            // prefix. The same test at the end decides about serialNumber, so the two conditions
            // must stay in step.
            if (!r.DesignationPrefix().empty()) {
                line.Text("designationPrefix", r.DesignationPrefix());
                line.Number("designationNumber", r.DesignationNumber());
                line.Number("designationDx", r.DesignationDx());
                line.Number("designationDy", r.DesignationDy());
                line.Number("designationAngle", r.DesignationAngle());
            }
            break;
        case ElementType::Dimension:
            line.Number("length", r.DimLength());
            line.Real("symbolScale", r.SymbolScale());
            line.Text("text", r.Text());
            break;
        case ElementType::Arrow:
            line.Real("length", r.ArrowLength());
            line.Number("dimensionNumber", r.ArrowDimensionNumber());
            break;
        default:
            break;
    }
    // In a macro reference with a designation the last two bytes belong to the prefix.
    if (type != ElementType::MacroRef || r.DesignationPrefix().empty())
        line.Number("serialNumber", r.SerialNumber());
    return line;
}

std::string Stamp(const DateStamp& d) {
    char buf[32];
    // Month 3, day 7 at 9:05 ends in -03-07 09:05. The numbers are printed as stored, without a
    // check that they form a real date.
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u", d.year, d.month, d.day, d.hour,
                  d.minute);
    return buf;
}

}  // namespace

int RunInfo(const std::vector<std::string>& argv, UnattendedFileQuestions& files) {
    // Exactly one file name is required. RunInfo does not call StartInstallation, so it reads the
    // file without loading an installation.
    const Arguments args = ParseArguments(argv, {{"--json", false}}, 1, 1);
    const bool json = args.Has("--json");
    const std::string path = ProgramPathOf(args.positional[0]);
    auto print = [json](const InfoLine& line) { PrintUtf8Line(json ? line.Json() : line.Plain()); };

    DrawingFile file;
    OpenFileForReading(file, path, files);
    if (!IoOk()) Fail(Cp("Datei nicht gefunden: ") + path);
    uint64_t bytes = 0;
    (void)file.file.Size(&bytes);
    DrawingRecord header;
    if (!ReadHeader(file, header)) Fail("Datei-Header  konnte nicht gelese werden !");
    const DrawingHeader h(header);
    InfoLine head("header");
    head.Real("unitLength", h.UnitLength());
    head.Number("displayScale", h.DisplayScale());
    head.Number("formatMark", h.FormatMark());
    head.Number("standardTextHeight", h.StandardTextHeight());
    // Whole records in the file, by integer division: 10 * RecordSize + 3 bytes give 10. The
    // header record is counted too, so this is not the number of element lines.
    head.Number("records", static_cast<long>(bytes / RecordSize));
    print(head);

    constexpr uint64_t kDateRecord = 4;
    DrawingRecord date;
    // The size is tested first, so nothing is read here from a file of fewer than five records. A
    // short file, a failed seek or read, or another type in that record just means no date line;
    // none of them ends the job.
    if (bytes >= (kDateRecord + 1) * RecordSize && file.file.Seek(kDateRecord * RecordSize) == 0 &&
        file.file.ReadExact(date.bytes.data(), RecordSize) == 0 &&
        date.ElementType() == ElementType::DateStamp) {
        InfoLine line("date");
        line.Word("first", Stamp(date.DateStampAt(0)));
        line.Word("second", Stamp(date.DateStampAt(1)));
        print(line);
    }

    long number = 0;
    const bool complete = ForEachElement(file, [&](const DrawingRecord& r) {
        // The increment comes before the call, so the first element is n=1.
        print(ElementLine(r, ++number));
        return true;
    });
    // Closed before Fail, because Fail throws and would skip the close. Element lines printed
    // before a read error stay in the output; the exit status tells that they are incomplete.
    CloseDrawingFile(file, files);
    if (!complete) Fail("Datei-Lesefehler");
    return BatchOk;
}

}  // namespace hp::batch
