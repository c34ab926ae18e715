#pragma once
// The texts of the library documentation that its screen dialog and its batch use share
// (UTF-8; shown through Cp()). The screen adds its key hints to the messages.
#include <string_view>

namespace hp::catalogue_text {

inline constexpr std::string_view FormatPrefix = "Format : A";
inline constexpr std::string_view LibraryPath = "Bibliotheks-Pfad : ";
inline constexpr std::string_view LibraryEmpty = "Bibliothek enhält keine Dateien";
inline constexpr std::string_view LibraryMissing = "Bibliothek nicht gefunden: ";
inline constexpr std::string_view CreatingSheet = "Erzeugung der Datei : ";
inline constexpr std::string_view SheetNotCreated = " konnte nicht angelegt werden";
inline constexpr std::string_view WriteFailed = "Schreibfehler bei der Zeichnungsgenerierung";
inline constexpr std::string_view SheetsWritten = "Anzahl der erzeugten Dateien LIBDOCxx.BLD : ";
inline constexpr std::string_view MacrosPlaced = "Anzahl der dokumentierten Macros : ";

}  // namespace hp::catalogue_text
