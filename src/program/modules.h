#pragma once
// The reset of every module to its start state, one list grouped by level, lowest level
// first. The tests of the whole program reset with ResetAllModules before each run; the
// tests of a lower level call the groups of their level and of those below it, which are
// all that they link (the groups are inline so that a test links only what it calls).
#include "archive/archive.h"
#include "drawing/level_assignment.h"
#include "drawing/macro_list.h"
#include "dxf/dxf_entity_output.h"
#include "dxf/dxf_writer.h"
#include "dxfin/import_job.h"
#include "dxfout/export.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "frame/fonts.h"
#include "geom/geometry.h"
#include "libdoc/catalogue.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "tui/help.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/selectors.h"
#include "tui/window.h"

namespace hp {

inline void ResetPlatformModules() {
    ResetProgramEnd();
    ResetFiles();
    SetMemoryBudget(-1);
    TheScreen().Reset();
}

inline void ResetTuiModules() {
    ResetWindowState();
    ResetKeyInput();
    ResetHelp();
    ResetLineInput();
    ResetSelectors();
}

inline void ResetGeomModules() {
    ResetGeometry();
}

inline void ResetFrameModules() {
    ResetErrorState();
    ResetConfig();
    ResetFonts();
}

inline void ResetDrawingModules() {
    ResetMacroList();
    ResetLevelAssignment();
}

// The jobs, each on its own: a job's tests link no other job.
inline void ResetDxfExportModules() {
    ResetDxfOut();
    ResetEntityWriters();
    ResetDxfExport();
}

inline void ResetLibraryDocumentationModules() {
    ResetLibraryDocumentation();
}

inline void ResetDxfImportModules() {
    ResetDxfImportJob();
}

inline void ResetArchiveModules() {
    ResetArchive();
}

// A level and every level below it.
inline void ResetThroughTui() {
    ResetPlatformModules();
    ResetTuiModules();
}
// The frame stands on platform and geom; the tests of a screen part reset the user
// interface as well (ResetTuiModules).
inline void ResetThroughFrame() {
    ResetPlatformModules();
    ResetGeomModules();
    ResetFrameModules();
}
inline void ResetThroughDrawing() {
    ResetThroughFrame();
    ResetDrawingModules();
}

// Every module: the levels below the jobs, every job, and the program's own state.
void ResetAllModules();

}  // namespace hp
