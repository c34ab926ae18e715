#pragma once
// The menu entry " Schreiben von DXF-Dateien": the export in its window.

namespace hp {

// The export window and its dialogs around RunExport, for the current drawing
// (DrawingDir, DrawingName) and library (LibraryDir).
void ExportDxf();

}  // namespace hp
