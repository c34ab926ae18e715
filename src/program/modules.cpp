#include "program/modules.h"

#include "program/command_line.h"
#include "program/main_menu.h"

namespace hp {

void ResetAllModules() {
    ResetThroughDrawing();
    ResetTuiModules();
    // The jobs: one line each.
    ResetDxfExportModules();
    ResetLibraryDocumentationModules();
    ResetArchiveModules();
    ResetDxfImportModules();
    // The program.
    ResetMainMenu();
    ResetCommandLine();
}

}  // namespace hp
