#pragma once
// The texts of the archive that its window and the command line both say (UTF-8 where
// marked, else ASCII), and the answer keys of its question.
#include <optional>
#include <string>

#include "archive/archive.h"
#include "platform/ascii.h"

namespace hp {

inline constexpr const char* SourceDrawingLabel = "Zeichnung  : ";
inline constexpr const char* SourceLibraryLabel = "Bibliothek : ";
inline constexpr const char* MacroCountLabel = "Anzahl der verwendeten Macros : ";
inline constexpr const char* NotEnoughMemoryText = "Nicht genug Speicher";
inline constexpr const char* NotEnoughSpaceText = "Nicht genug Platz auf Ziellaufwerk !";
inline constexpr const char* PathNotMadeText = "Pfad kann nicht angelegt werden";
inline std::string CopiedText(int copied) {
    return std::to_string(copied) + " Dateien kopiert !";
}

inline constexpr const char* ArchiveOverwriteQuestion =
    "Zieldatei schon vorhanden! Ersetze :A=Alle,K=Keine,J=Ja,N=Nein ?";

// The answer of a key to that question (A, K, J, N in either case); none for another key.
inline std::optional<OverwriteAnswer> OverwriteAnswerOf(char key) {
    switch (AsciiUpper(key)) {
        case 'A':
            return OverwriteAnswer::All;
        case 'K':
            return OverwriteAnswer::None;
        case 'J':
            return OverwriteAnswer::Yes;
        case 'N':
            return OverwriteAnswer::No;
        default:
            return std::nullopt;
    }
}

// What the status line of a file says for a note (UTF-8).
inline const char* CopyNoteText(CopyNote note) {
    switch (note) {
        case CopyNote::AccessDenied:
            return "Dateizugriff verweigert";
        case CopyNote::DiskFull:
            return "Diskette voll";
        case CopyNote::WriteProtected:
            return "Schreibschutz";
        case CopyNote::SourceMissing:
            return "Quelldatei nicht gefunden  -";
        case CopyNote::TargetNotOpened:
            return "Zieldatei konnte nicht geöffnet werden -";
        case CopyNote::CopyFailed:
            return ">Fehler beim Kopieren";
    }
    return "";
}

}  // namespace hp
