#pragma once
// The " Layer-Belegung " dialog of the export: shows the level assignment of the levels a
// drawing uses and lets the user edit their layer names and colours.
#include "drawing/level_assignment.h"

namespace hp {

// Sets the in-use flags from the usage sets, lets the user edit names and colours, and
// asks whether to save when something was edited.
void LevelAssignmentDialog(const LevelUsage& usage);
// Writes LAYERS.DEF in the current directory; a failure is shown in a message box.
void SaveLevelAssignment();

}  // namespace hp
