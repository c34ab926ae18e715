#include "dxfout/export.h"

#include <string>

#include "drawing/drawing_file.h"
#include "drawing/macro_list.h"
#include "drawing/records.h"
#include "dxfout/dxf_writer.h"
#include "frame/config.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/paths.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/menu.h"

namespace hp {

namespace {

// The export window and its text area (the progress output).
constexpr int WindowX = 5, WindowY = 5, WindowWidth = 70, WindowHeight = 17;
constexpr ScreenRect TextArea{6, 6, 73, 20};  // the inside of the frame

constexpr int NameFieldLength = 50;
constexpr int NameFieldColumn = 14;
constexpr int64_t MacroMemoryReserve = 1000;
constexpr uint16_t DotEvery = 128;

Screen& Out() {
    return TheScreen();
}

// A progress dot, shown at once: the terminal otherwise sees the screen only at the next
// key wait (its flushes are limited to about 60 a second).
void ProgressDot() {
    Out().Write(".");
    PresentScreen();
}

std::string DrawingPath() {
    return JoinPath(DrawingDir(), DrawingName() + ".BLD");
}

void MissingMacro(const std::string& name) {
    MessageBox("Datei " + name + " nicht gefunden <Esc>",
               "Fehler:", KeySet{key::Enter, key::Esc, ' '});
    DxfExport().exportAborted = true;
}

// Opens the macro file of a reference; false (after the message) when it cannot be.
bool OpenMacro(DrawingFile& macro, const std::string& name) {
    if (IsPlainMacroName(name)) {
        OpenFileForReading(macro, JoinPath(LibraryDir(), name + ".BLD"));
        if (IoOk()) return true;
    }
    MissingMacro(name);
    return false;
}

void CheckMacroMemory() {
    if (FreeMemory() <= MacroMemoryReserve) FatalError(6);
}

// ---- usage pass

void AddUsage(const DrawingRecord& r);

// Each macro is scanned once, when the first reference to it is met. The macro list
// holds block names, so names that differ only in letter case are one macro.
void ScanMacro(const DrawingRecord& ref) {
    const std::string name = ref.MacroName();
    if (FindMacro(DxfBlockName(name)).found) return;
    DrawingFile macro;
    if (!OpenMacro(macro, name)) return;
    CheckMacroMemory();
    AddMacro(DxfBlockName(name));
    // A read error ends the macro's scan; the export goes on. References inside the
    // macro are neither followed nor counted.
    ForEachElement(
        macro,
        [](const DrawingRecord& r) {
            AddUsage(r);
            return true;
        },
        MacroRefs::Skip);
    CloseDrawingFile(macro);
}

void AddUsage(const DrawingRecord& r) {
    LevelUsage& usage = DxfExport().usage;
    const int level = r.Level();
    switch (r.ElementType()) {
        case ElementType::Arc:
        case ElementType::Line:
        case ElementType::Rectangle:
        case ElementType::DimensionLine:
        case ElementType::DimensionArc: {
            const int t = r.LineType();
            usage.Add(level, t == LineType::Dashed || t == LineType::DashDot ? t : 0);
            break;
        }
        case ElementType::MacroRef:
            if (!r.DesignationPrefix().empty()) usage.Add(level, LineType::Solid);
            ScanMacro(r);
            break;
        case ElementType::Type10:
        case ElementType::Type15:
        case ElementType::Type16:
            break;
        default:
            // Dimensions count too: their lines and text are written on the solid layer.
            usage.Add(level, LineType::Solid);
            break;
    }
}

bool UsageAction(const DrawingRecord& r) {
    if (DxfExport().exportAborted) return false;
    AddUsage(r);
    return !DxfExport().exportAborted;
}

// ---- block pass

bool BlockAction(const DrawingRecord& r) {
    DxfExportState& s = DxfExport();
    if (s.exportAborted) return false;
    if (r.ElementType() != ElementType::MacroRef) return true;
    const std::string name = r.MacroName();
    const std::string blockName = DxfBlockName(name);
    const MacroLookup found = FindMacro(blockName);
    if (!found.found || found.useCount != 0) return true;
    ++found.node->useCount;

    DrawingFile macro;
    if (!OpenMacro(macro, name)) return false;
    CheckMacroMemory();
    ProgressDot();
    WriteGroup(0, "BLOCK");
    WriteLayer(BlockLevel, 0);
    WriteGroup(2, blockName);
    WriteGroupInt(70, 64);
    WriteGroupReal(10, 0.0);
    WriteGroupReal(20, 0.0);
    ForEachElement(
        macro,
        [&s](const DrawingRecord& e) {
            WriteElement(e, s.context);
            return true;
        },
        MacroRefs::Skip);
    CloseDrawingFile(macro);
    WriteGroup(0, "ENDBLK");
    WriteLayer(BlockLevel, 0);
    return true;
}

// ---- element pass

bool ElementAction(const DrawingRecord& r) {
    DxfExportState& s = DxfExport();
    WriteElement(r, s.context);
    ++s.elementCounter;
    if (s.elementCounter % DotEvery == 0) ProgressDot();
    return true;
}

// ---- target file

// Asks for the DXF file and creates it. False when the export is cancelled.
bool OpenTargetFile() {
    Screen& out = Out();
    DxfExport().exportAborted = false;
    const int r = out.WhereY();
    out.GotoXY(1, r);
    out.Write("Ausgabe der Zeichnung als DXF-Datei");
    out.GotoXY(1, r + 1);
    out.Write("Dateiname :");

    std::string name = JoinPath(DrawingDir(), DrawingName() + ".DXF");
    const KeySet exitKeys{key::Enter, key::PgDn, key::PgUp, key::Esc};
    const KeySet chars = FileNameChars() | PathChars();
    uint8_t last = 0;
    for (;;) {
        last = EditLine(name, NameFieldLength, NameFieldColumn, r + 1, exitKeys, chars);
        name = UpperCaseText(name);
        if (name.find(".BLD") == std::string::npos) break;
        out.GotoXY(1, r + 3);
        out.ClearToEol();
        out.Write(Cp("Unzulässiger Dateiname"));
        if (last == key::Esc) break;
    }
    if (last == key::Esc) return false;

    // Opened for reading only, so that a write-protected file is asked about too.
    DrawingFile probe;
    OpenFileForReading(probe, name);
    if (IoOk()) {
        const uint8_t answer = MessageBox(Cp("Datei schon vorhanden, überschreiben <J/N> ?"),
                                          "Warnung:", KeySet{'J', 'N'});
        CloseDrawingFile(probe);
        if (answer == 'N') return false;
    }

    // The new file replaces an old one only when the export closes it.
    do {
        IoCode() = OpenDxfOut(name);
        IoOk() = IoCode() == 0;
    } while (RetryDecision());
    if (!IoOk()) {
        MessageBox("Datei kann nicht erzeugt werden   <Esc>-Taste",
                   "Fehler:", KeySet{key::Esc, ' '});
        return false;
    }
    return true;
}

// ---- passes

void RunPasses() {
    DxfExportState& s = DxfExport();
    Screen& out = Out();
    if (!OpenTargetFile()) return;

    out.WriteLn();
    out.WriteLn("Bestimmung der Layer-Belegung");
    WriteHeaderSection();
    s.usage = LevelUsage{};
    if (!ForEachElement(s.drawing, UsageAction)) s.exportAborted = true;

    out.WriteLn("Ausgabe der Tabellen ...");
    WriteProlog(s.usage);
    BeginBlocks();

    out.WriteLn();
    out.Write("Ausgabe der MACROS ");
    if (!s.exportAborted && !ForEachElement(s.drawing, BlockAction)) s.exportAborted = true;
    EndSection();

    out.WriteLn();
    out.Write("Ausgabe der Einzelelemente .");
    BeginEntities();
    s.elementCounter = 0;
    if (!s.exportAborted && !ForEachElement(s.drawing, ElementAction)) s.exportAborted = true;

    out.WriteLn();
    out.WriteLn();
    if (s.exportAborted) {
        DiscardDxfOut();  // an older file of the name stays as it was
    } else {
        WriteFileEnd();
        WriteDxfByte(DxfEndOfFileMark);
        CloseDxfOut();
    }
    out.Write(s.exportAborted ? "Datei-Lesefehler" : "Konversion beendet");
    out.WriteLn(Cp(" - Drücke irgendeine Taste"));
    WaitAnyKey();
}

void RunExport() {
    DxfExportState& s = DxfExport();
    ClearMacroList();
    const std::string path = DrawingPath();
    s.exportAborted = false;
    // The export only reads: a write-protected drawing (or macro) is exported too.
    OpenFileForReading(s.drawing, path);
    if (!IoOk()) {
        Out().WriteLn("Keine Bildatei " + DrawingName() + " gefunden");
        DelayMs(1000);
        FreeMacroList();
        return;
    }
    s.drawingOpen = true;
    if (ReadHeader(s.drawing)) {
        s.context = ExportContextFromInstallInfo();
        RunPasses();
    } else {
        MessageBox("Datei-Header  konnte nicht gelese werden ! - <Esc>",
                   "Fehler:", KeySet{key::Esc});
    }
    CloseDrawingFile(s.drawing);
    s.drawingOpen = false;
    FreeMacroList();
}

}  // namespace

DxfExportState& DxfExport() {
    static DxfExportState state;
    return state;
}

void ResetDxfExport() {
    DxfExportState& s = DxfExport();
    if (s.drawing.file.IsOpen()) s.drawing.file.Close();
    s = DxfExportState{};
}

bool IsPlainMacroName(std::string_view name) {
    if (name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void DxfExportExitHandler() {
    DxfExportState& s = DxfExport();
    if (s.drawingOpen) {
        s.drawing.file.Close();  // errors are of no use any more
        s.drawingOpen = false;
    }
    if (DxfOut().open) DiscardDxfOut();
}

void InitDxfExport() {
    InitLevelAssignment();
    InstallExitHandler(DxfExportExitHandler);
}

void ExportDxf() {
    DxfExportState& s = DxfExport();
    const InstallInfo savedInfo = TheInstallInfo();
    PushColours();
    PushCursor();

    const bool colour = ColourDisplay();
    const uint8_t attr = colour ? 0x71 : 0x70;
    const uint8_t titleAttr = 0x70;
    TextWindow& win = s.window;
    InitWindow(win, WindowX, WindowY, WindowWidth, WindowHeight, attr);
    DrawWindowFrame(win, attr, 1);
    PutWindowText(win, 7, 1, titleAttr, " Schreiben von DXF_dateien ");
    PutWindowText(win, 2, 3, attr, "Zeichnung : " + DrawingPath());
    PutWindowText(win, 2, 4, attr, "Bibliothek: " + LibraryDir());
    ShowWindow(win);

    SetTextColours(1, 7, 14, 1);
    InputExitKeys() = KeySet{key::Enter, key::Esc};
    Out().SetTextWindow(TextArea);
    Out().GotoXY(1, 4);
    Out().WriteLn();

    RunExport();

    InputExitKeys() = DefaultInputExitKeys();
    HideWindow(win);
    FreeWindow(win);
    PopCursor();
    PopColours();
    TheInstallInfo() = savedInfo;
}

}  // namespace hp
