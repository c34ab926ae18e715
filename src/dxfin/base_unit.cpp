// Placeholder, replaced by the base unit dialog: asks nothing.
#include "dxfin/base_unit.h"

#include "dxfin/import_job.h"

namespace hp {

void AskBaseUnit() {}

double ScreenImportQuestions::AskBaseUnit(double proposal, double, double, double) {
    return proposal;
}

bool ScreenImportQuestions::AskNormaliseMacroOrigins() {
    return false;
}

}  // namespace hp
