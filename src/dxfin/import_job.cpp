#include "dxfin/import_job.h"

#include <cstdio>

#include "dxfin/block_expansion.h"
#include "dxfin/dwg_input.h"
#include "dxfin/generation.h"
#include "dxfin/group_reader.h"
#include "dxfin/layer_mapping.h"
#include "dxfin/meta_items.h"
#include "dxfin/section_parser.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "platform/cp437.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/menu.h"
#include "tui/selectors.h"
#include "tui/window.h"

namespace hp {

namespace {

// The import window and its text area.
constexpr int WindowX = 5, WindowY = 5, WindowWidth = 70, WindowHeight = 17;
constexpr ScreenRect TextArea{WindowX + 1, WindowY + 1, WindowX + WindowWidth - 2,
                              WindowY + WindowHeight - 2};
// The free memory display: screen position.
constexpr int FreeMemoryX = WindowX + 24, FreeMemoryY = WindowY + 16;

Screen& Out() {
    return TheScreen();
}

ScreenImportQuestions& ScreenQuestions() {
    static ScreenImportQuestions questions;
    return questions;
}

// "C:/DXF/HAUS.DXF" -> "C:/DXF/", "HAUS", "DXF" (the base name cut to 8).
void SplitDxfName(std::string_view name, DxfImportState& s) {
    const std::string path = ForwardSlashes(name);
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    s.dxfDir = path.substr(0, nameStart);
    std::string file = path.substr(nameStart);
    const size_t dot = file.rfind('.');
    s.dxfExtension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    if (dot != std::string::npos) file.resize(dot);
    s.dxfBaseName = file.substr(0, 8);
}

}  // namespace

std::string NothingTakenOverText() {
    return Cp("Keine Elemente übernommen - keine Zeichnung erzeugt");
}

ImportQuestions& CurrentImportQuestions() {
    ImportQuestions* q = DxfImport().questions;
    return q != nullptr ? *q : ScreenQuestions();
}

void SetImportQuestions(ImportQuestions* questions) {
    DxfImport().questions = questions;
}

void ImportDxfFile(std::string_view path) {
    DxfReaderState& r = DxfReader();
    if (r.file.Open(path) != 0) FatalImportError("Datei-Lesefehler der DXF-Quelldatei");
    ImportDxf(r.file, path);
}

void ImportDxf(ByteSource& source, std::string_view path) {
    DxfImportState& s = DxfImport();
    SplitDxfName(path, s);
    Generation().dxfPath = std::string(path);
    Generation().libraryDirCreated = false;
    ImportAborted() = false;
    if (!CheckImportNames()) {
        DxfReader().file.Close();
        return;
    }
    // However the import ends, what it has not put in place goes and its locks are free.
    struct OutputsLeftAtEnd {
        ~OutputsLeftAtEnd() { DiscardOutputs(); }
    } const outputsLeftAtEnd;
    ResetBlockLists();
    ResetBlockExpansion();
    char* buffer = AcquireTextBuffer();
    ShowFreeMemory();
    ResetLayerMapping();
    ImportAborted() = false;
    LineNumber() = 0;
    DxfReader().decoding = DxfTextDecoding{};
    s.headerRead = s.tablesRead = s.blocksRead = s.drawingFound = s.threeDSeen = false;
    s.explodeSimpleInserts = false;
    s.losses = LossTally();
    Generation().drawingWritten = false;
    s.context = ParseContext();

    DxfReaderState& r = DxfReader();
    r.reader.Start(source, buffer, TextBufferSize);
    s.sectionSet = AllSections;
    do {
        const int k = ReadSectionStart();
        const bool known = k >= KwHeader && k <= KwEntities;
        if (known && (s.sectionSet & SectionBit(k)) != 0) {
            if (!ImportAborted()) {
                switch (k) {
                    case KwHeader:
                        SkipHeaderSection();
                        break;
                    case KwTables:
                        ReadTablesSection();
                        break;
                    case KwBlocks:
                        ReadBlocksSection();
                        break;
                    default:
                        ReadEntitiesSection();
                        break;
                }
            }
        } else if (ImportAborted()) {
        } else if (known) {
            ReportLineError(Cp("SECTION ungültig"));
        } else {
            SkipOtherSection();
        }
    } while (s.sectionSet != 0 && !ImportAborted());
    r.reader.Stop();
    r.file.Close();

    if (!ImportAborted() && (s.blocksRead || s.drawingFound)) LockImportTargets();
    CountingPhase() = false;
    if (!ImportAborted() && s.blocksRead) GenerateLibraryMacros();
    CountingPhase() = true;
    if (!ImportAborted() && s.drawingFound) GenerateDrawing();
    // Nothing needs the items after the generation: the meta file goes at once.
    DeleteMetaFile();
    // A library of blocks without entities still gives its macros: only an import that
    // keeps nothing at all says so.
    const bool anyOutput = Generation().drawingWritten || !Generation().finished.empty();
    CommitOutputs();
    if (!ImportAborted()) {
        const std::string lossLine =
            s.losses.Line(static_cast<size_t>(TextArea.x2 - TextArea.x1 + 1));
        if (anyOutput)
            CurrentImportQuestions().ImportFinished(lossLine);
        else
            CurrentImportQuestions().NothingTakenOver(lossLine);
    }
    ReleaseTextBuffer();
    ReleaseBlockLists();
}

void RunDxfImport() {
    DxfImportState& s = DxfImport();
    const InstallInfo savedInfo = TheInstallInfo();
    PushCursor();
    PushColours();
    s.windowAttr = ColourDisplay() ? 113 : 112;
    s.titleAttr = 112;
    TextWindow& win = s.window;
    InitWindow(win, WindowX, WindowY, WindowWidth, WindowHeight, s.windowAttr);
    Out().SetTextWindow(TextArea);
    DrawWindowFrame(win, s.windowAttr, 1);
    PutWindowText(win, 7, 1, s.titleAttr, " Einlesen von DXF-Dateien ");
    PutWindowText(win, 7, 17, s.windowAttr, " Freier Speicher :");
    ShowWindow(win);
    ShowFreeMemory();

    std::string name;
    InputExitKeys() = KeySet{key::Enter, key::PgDn, key::Esc};
    SetTextColours(1, 7, 14, 1);
    ImportQuestions& ask = CurrentImportQuestions();
    if (!ask.AskDxfFileName(name)) {
        ask.ImportCancelled();
    } else if (FileExists(name)) {
        ImportDrawingFile(name, [&ask](std::string_view line) { ask.Progress(line); });
    }

    InputExitKeys() = DefaultInputExitKeys();
    HideWindow(win);
    FreeWindow(win);
    PopColours();
    PopCursor();
    TheInstallInfo() = savedInfo;
}

void ResetDxfImportJob() {
    ResetDxfReader();
    ResetMetaItems();
    ResetBlockExpansion();
    ResetDxfImport();
    ResetLayerMapping();
    ResetGeneration();
}

// ---- the screen's questions of the import window

bool ScreenImportQuestions::AskDxfFileName(std::string& name) {
    const uint8_t key = AskFileName(name, 1, 2, 40, Cp("Name der DXF-Datei :"), ".DXF");
    Out().WriteLn();
    return key != key::Esc;
}

void ScreenImportQuestions::ImportCancelled() {
    Out().WriteLn();
    Out().WriteLn("abgebrochen");
    DelayMs(1000);
}

bool ScreenImportQuestions::AskExplodeBlocks() {
    const int row = Out().WhereY();
    Out().GotoXY(1, row);
    Out().Write("BLOCKS zu Gruppen zerlegen :");
    std::string answer = "N";
    EditLine(answer, 1, 30, row, InputExitKeys(), KeySet{'J', 'N', 'j', 'n'});
    Out().GotoXY(1, row + 1);
    return UpperCaseText(answer) == "J";
}

void ScreenImportQuestions::Progress(std::string_view line) {
    Out().WriteLn(line);
}

void ScreenImportQuestions::ShowFreeMemory(int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%8lld K-Byte ", static_cast<long long>(bytes / 1024));
    PutScreenText(FreeMemoryX, FreeMemoryY, DxfImport().titleAttr, text);
}

void ScreenImportQuestions::BeginLimits() {
    for (int row = 3; row <= 14; ++row) {
        Out().GotoXY(1, row);
        Out().ClearToEol();
    }
    Out().GotoXY(1, 4);
    Out().WriteLn("Bestimmung der Grenzen");
}

void ScreenImportQuestions::ShowLimits(const RealPoint& min, const RealPoint& max, bool threeD) {
    char line[400];
    std::snprintf(line, sizeof line, "Xmin:%8.3f Ymin: %8.3f", min.x, min.y);
    Out().WriteLn(line);
    std::snprintf(line, sizeof line, "Xmax:%8.3f Ymax: %8.3f", max.x, max.y);
    Out().WriteLn(line);
    if (threeD) Out().WriteLn(Cp("Zeichnung enthält Z-Koordinaten oder 3D-Elemente !"));
}

void ScreenImportQuestions::LineError(std::string_view message) {
    MessageBox(message, "Fehler:", KeySet{key::Esc, ' '});
}

void ScreenImportQuestions::ImportFinished(std::string_view notTakenOver) {
    Out().WriteLn();
    Out().WriteLn();
    if (!notTakenOver.empty()) Out().WriteLn(notTakenOver);
    Out().WriteLn(Cp("Konversion beendet - Drücke irgendeine Taste"));
    WaitAnyKey();
}

void ScreenImportQuestions::NothingTakenOver(std::string_view notTakenOver) {
    Out().WriteLn();
    Out().WriteLn();
    if (!notTakenOver.empty()) Out().WriteLn(notTakenOver);
    Out().WriteLn(NothingTakenOverText());
    Out().WriteLn(Cp("Drücke irgendeine Taste"));
    WaitAnyKey();
}

}  // namespace hp
