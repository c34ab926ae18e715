#pragma once
// The level-to-layer assignment of the DXF export: for 32 levels x 3 line types a layer
// name, a colour and an in-use flag, kept as the 1824-byte record of LAYERS.DEF.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hp {

inline constexpr size_t LevelAssignmentSize = 1824;  // 32 x 3 entries of 19 bytes

struct LevelAssignmentTable {
    std::array<uint8_t, LevelAssignmentSize> bytes{};

    // Entry (level, lineType) starts at level * 57 + lineType * 19.
    static size_t Offset(int level, int lineType) {
        return static_cast<size_t>(level) * 57 + static_cast<size_t>(lineType) * 19;
    }
    std::string Name(int level, int lineType) const;  // up to 15 characters
    void SetName(int level, int lineType, std::string_view name);
    uint16_t Colour(int level, int lineType) const;
    void SetColour(int level, int lineType, uint16_t colour);
    bool InUse(int level, int lineType) const;
    void SetInUse(int level, int lineType, bool inUse);
};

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

struct LevelAssignmentState {
    LevelAssignmentTable table;
    bool assignmentEdited = false;
};
LevelAssignmentState& LevelAssignmentModule();
inline LevelAssignmentTable& Levels() {
    return LevelAssignmentModule().table;
}

// Start-up: defaults from the installation record, then LAYERS.DEF when it is found.
void InitLevelAssignment();
// The " Layer-Belegung " dialog (run by the prolog writer): sets the in-use flags from
// the usage sets, lets the user edit names and colours, asks whether to save.
void LevelAssignmentDialog(const LevelUsage& usage);
// Writes LAYERS.DEF in the current directory; a failure is shown in a message box.
void SaveLevelAssignment();

void ResetLevelAssignment();

}  // namespace hp
