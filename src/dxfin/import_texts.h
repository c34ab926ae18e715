#pragma once
// The texts of the import that both its screen and its batch use (CP437 from Cp).
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/cp437.h"

namespace hp {

// The characters of a line of the import window: the end's line of what was left out is
// cut to it.
inline constexpr size_t ImportWindowTextWidth = 68;

inline std::string NothingTakenOverText() {
    return Cp("Keine Elemente übernommen - keine Zeichnung erzeugt");
}
inline std::string ConversionFinishedText() {
    return "Konversion beendet";
}
inline std::string ThreeDNoticeText() {
    return Cp("Zeichnung enthält Z-Koordinaten oder 3D-Elemente !");
}
inline std::string LimitsTitleText() {
    return "Bestimmung der Grenzen";
}
// The two lines of the drawing's extents.
inline std::string LimitsLine(const char* x, double vx, const char* y, double vy) {
    char line[400];
    std::snprintf(line, sizeof line, "%s:%8.3f %s: %8.3f", x, vx, y, vy);
    return line;
}
inline std::string WriteErrorText() {
    return "Schreibfehler beim Erzeugen der Zeichnungsdatei(en)";
}

}  // namespace hp
