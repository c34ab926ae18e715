#pragma once
// The DXF export of the current drawing (main menu entry " Schreiben von DXF-Dateien"):
// the export window, the target file, and the passes over the drawing: the usage of
// levels and line types (the drawing and the macros it references directly), the
// tables, one BLOCK per directly referenced macro, and the drawing's elements.
#include <cstdint>
#include <string_view>

#include "dxfout/entity_writers.h"
#include "dxfout/layer_dialog.h"
#include "frame/errors.h"
#include "tui/window.h"

namespace hp {

struct DxfExportState {
    DrawingFile drawing;  // the drawing being exported
    bool drawingOpen = false;
    bool exportAborted = false;  // a macro is missing or a pass met a read error
    LevelUsage usage;
    uint16_t elementCounter = 0;  // elements written; a dot every 128
    DxfExportContext context;     // from the drawing's header
    TextWindow window;
};
DxfExportState& DxfExport();
// Tests: closes a drawing left open and forgets the state.
void ResetDxfExport();

// Start-up: the level-to-layer table (installation record, LAYERS.DEF) and the exit
// handler (DxfExportExitHandler). Called once per program run.
void InitDxfExport();
// At the program's end: closes a drawing that an export left open and throws away a
// DXF file that was not finished (a file it would have replaced stays as it was).
void DxfExportExitHandler();

// The menu action: exports DrawingName in DrawingDir; macros come from LibraryDir.
// The installation record is the same afterwards.
void ExportDxf();

// A macro name read from a drawing names a file only when it is a plain file name: no
// "/", "\" or NUL byte, and neither "." nor "..". Other names count as missing macros.
bool IsPlainMacroName(std::string_view name);

}  // namespace hp
