#include "program/modules.h"

#include "program/main_menu.h"

namespace hp {

void ResetAllModules() {
    ResetThroughDrawing();
    // The jobs: one line each.
    ResetDxfExportModules();
    ResetLibraryDocumentationModules();
    ResetArchiveModules();
    ResetDxfImportModules();
    // The program.
    ResetMainMenu();
}

}  // namespace hp
