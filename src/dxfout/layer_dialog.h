#pragma once
// The " Layer-Belegung " dialog of the export: shows the level assignment of the levels a
// drawing uses and lets the user edit their layer names and colours.
#include <array>
#include <cstdint>

#include "drawing/level_assignment.h"

namespace hp {

// The usage sets of one export: bit n of sets[t] = level n is used with line type t
// (0 solid, 1 dashed, 2 dash-dot).
struct LevelUsage {
    std::array<uint32_t, 3> sets{};
    void Add(int level, int lineType) {
        sets[static_cast<size_t>(lineType)] |= 1u << (static_cast<unsigned>(level) & 31u);
    }
    bool Has(int level, int lineType) const {
        return (sets[static_cast<size_t>(lineType)] >> (static_cast<unsigned>(level) & 31u)) & 1u;
    }
};

// Sets the in-use flags from the usage sets, lets the user edit names and colours, and
// asks whether to save when something was edited.
void LevelAssignmentDialog(const LevelUsage& usage);
// Writes LAYERS.DEF in the current directory; a failure is shown in a message box.
void SaveLevelAssignment();

}  // namespace hp
