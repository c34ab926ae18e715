#pragma once
// The help page of each dialog: the page the help hot key opens while the dialog waits.
// The help source data/HILFE.TXT writes these pages; keep both in step.
#include <cstdint>

namespace hp::help_page {

inline constexpr uint16_t Selection = 3;  // drawing name and library path
inline constexpr uint16_t BaseUnit = 17;
inline constexpr uint16_t ArchiveOverwrite = 30;
inline constexpr uint16_t ExplodeBlocks = 45;
inline constexpr uint16_t ImportDrawingName = 50;
inline constexpr uint16_t MainMenu = 84;
inline constexpr uint16_t Archive = 85;
inline constexpr uint16_t Catalogue = 86;
inline constexpr uint16_t ExportName = 87;
inline constexpr uint16_t ExportLayers = 88;
inline constexpr uint16_t ImportFile = 89;
inline constexpr uint16_t ImportLayers = 90;
inline constexpr uint16_t MacroOrigins = 91;

}  // namespace hp::help_page
