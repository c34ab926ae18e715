#pragma once
// The texts of the export that the export window and the command line both say (CP437).
#include <string>

#include "dxfout/export.h"
#include "platform/cp437.h"

namespace hp {

inline constexpr const char* HeaderUnreadableText = "Datei-Header  konnte nicht gelese werden !";
inline std::string NameRefusedText() {
    return Cp("Unzulässiger Dateiname");
}
inline constexpr const char* NotCreatedText = "Datei kann nicht erzeugt werden";
inline constexpr const char* ReadErrorText = "Datei-Lesefehler";
inline constexpr const char* ConvertedText = "Konversion beendet";

// The progress line of a step, without the dots.
inline const char* StepText(ExportStep step) {
    switch (step) {
        case ExportStep::Usage:
            return "Bestimmung der Layer-Belegung";
        case ExportStep::Tables:
            return "Ausgabe der Tabellen ...";
        case ExportStep::Macros:
            return "Ausgabe der MACROS";
        case ExportStep::Elements:
            return "Ausgabe der Einzelelemente";
    }
    return "";
}

}  // namespace hp
