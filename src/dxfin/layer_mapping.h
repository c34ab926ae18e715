#pragma once
// The layers of an import: the LAYER table of the DXF file read into the layer map, a
// level proposed for every layer (the export's level assignment read backwards), the
// question that may change level and line type per layer, and the lookup
// that gives every entity the level and line type of its layer.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hp {

class ImportQuestions;

// The level whose entities are left out of the drawing; shown as "0".
inline constexpr uint8_t IgnoredLevel = 100;
inline constexpr int MaxLayers = 75;
inline constexpr size_t LayerNameCapacity = 15;

struct LayerEntry {
    std::string name;      // upper-cased, up to 15 characters
    uint8_t lineType = 0;  // 0 solid, 1 dashed, 2 dash-dot
    uint8_t level = 0;     // 0...31 or IgnoredLevel
    uint8_t colour = 0;    // the layer's colour 1-255 (a layer turned off: its colour), 0 none
    bool met = false;      // an entity of the file named the layer
};

struct LayerMapState {
    std::array<LayerEntry, MaxLayers> entries{};  // entries[n - 1] is entry n
    int count = 0;                                // 0...75
    LayerEntry& Entry(int n) { return entries[static_cast<size_t>(n - 1)]; }
};
LayerMapState& LayerMap();
// Tests and the start of every import: an empty map.
void ResetLayerMapping();

// Reads the TABLES section up to its ENDSEC: the layers of the LAYER table into the map
// (a 76th and every further layer overwrites entry 75), the first layer proposed for
// level 1 and every other by DefaultLevelOfLayer; then the layer mapping question (which
// may stop the import).
void ReadTablesSection(ImportQuestions& ask);

// The level of the first name of the level assignment equal to the entry's name (levels
// 0...31, within a level solid, dashed, dash-dot); else the level of its first letter.
uint8_t DefaultLevelOfLayer(const LayerEntry& entry);

// The level and line type of the first entry named name (upper-cased by the caller);
// level 0 and line type 0 for an empty name or a layer not in the map. The entry found
// is marked as met.
void FindLayer(std::string_view name, uint8_t& level, uint8_t& lineType);

// The proposal of batch use with distinct levels: every layer that is not chosen (the
// first of the table, those that chosen[n - 1] marks, those named in the level
// assignment) gets a level that no other layer has, in the order of the table: its
// letter's level when that is free, else the first free level in list order (1...7, 8,
// A...X). A layer named like an earlier one shares its level. When no level is free, a
// layer keeps its proposal.
void ProposeDistinctLevels(LayerMapState& map, const std::array<bool, MaxLayers>& chosen);

// The level assignment the import used, for the drawing's own layer table: the
// installation's table, with every level and line type that received elements (usage)
// named and coloured after the layer whose entities landed there (the first in the table
// when several did: one of the line type, else any of the level). A name that a DXF layer
// cannot hold gets "_" for each character that it cannot; one that then equals the name
// of another layer taken gets a number at its end. A layer without a colour keeps the
// table's colour.
struct LevelAssignmentTable;
struct LevelUsage;
LevelAssignmentTable ImportedLevelAssignment(const LevelUsage& usage);

// "0" for IgnoredLevel, else the level letter.
char LevelFieldLetter(uint8_t level);

}  // namespace hp
