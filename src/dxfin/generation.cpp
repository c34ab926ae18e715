// Placeholder, replaced by the generation: writes no file.
#include "dxfin/generation.h"

#include "dxfin/import_job.h"

namespace hp {

void GenerateLibraryMacros() {}
void GenerateDrawing() {}

bool ScreenImportQuestions::AskDrawingFileName(std::string&) {
    return false;
}
bool ScreenImportQuestions::AskOverwriteDrawing() {
    return false;
}
bool ScreenImportQuestions::AskOverwriteLibraryDir(std::string_view) {
    return false;
}
void ScreenImportQuestions::ReportLibraryDirFailed(std::string_view) {}
bool ScreenImportQuestions::AskAbortAfterOpenError(int) {
    return true;
}
void ScreenImportQuestions::ReportDrawingNotCreated() {}

}  // namespace hp
