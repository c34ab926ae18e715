#pragma once
// Placeholder, replaced by the layer mapping: the TABLES section and the layer lookup.
#include <cstdint>
#include <string_view>

namespace hp {

inline constexpr uint8_t IgnoredLevel = 100;

// Reads the TABLES section up to its ENDSEC.
void ReadTablesSection();
// The level and line type of a layer (upper-cased name); 0 and 0 when unknown.
void FindLayer(std::string_view name, uint8_t& level, uint8_t& lineType);
void ResetLayerMapping();

}  // namespace hp
