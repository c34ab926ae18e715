/*
 * Reads and writes drawing and macro files as sequences of records of RecordSize bytes, and finds
 * the macro files a drawing refers to. Reading reports failure by its return value, while writing
 * goes through the shared IoOk and IoCode state. A new file gets its prologue first, then further
 * records through WriteRecord, and FinishNewDrawingFile finally keeps or discards it. The
 * installation record is shared too: reading a header can change the template from which the next
 * prologue is written.
 */
#include "drawing/drawing_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "drawing/macro_names.h"
#include "frame/config.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace hp {

std::string DrawingMissingText(std::string_view name) {
    return "Keine Bildatei " + std::string(name) + " gefunden";
}
namespace {

// Records read at a time by the element walk.
constexpr size_t WalkChunkRecords = 256;

void CopyFromInfo(DrawingRecord& r, size_t offset) {
    const uint8_t* from = TheInstallInfo().At(offset);
    std::copy(from, from + RecordSize, r.bytes.begin());
}

}  // namespace

bool ReadHeader(DrawingFile& file, DrawingRecord& header) {
    // Read into a local record first, so that the caller's header changes only after a complete
    // read.
    DrawingRecord r;
    if (file.file.Seek(0) != 0) return false;
    if (file.file.ReadExact(r.bytes.data(), RecordSize) != 0) return false;
    header = r;
    return true;
}

bool ReadHeader(DrawingFile& file) {
    DrawingRecord r;
    if (!ReadHeader(file, r)) return false;
    // WriteDrawingPrologue takes record 0 from this template, so a header read here carries over
    // into the next new file.
    std::copy(r.bytes.begin(), r.bytes.end(), TheInstallInfo().At(InstallInfo::HeaderTemplate0));
    return true;
}

bool ForEachElement(DrawingFile& file, const ElementAction& action, MacroRefs macroRefs) {
    // Position at record 1: a file without a complete header has no such position.
    uint64_t size = 0;
    if (file.file.Size(&size) != 0 || size < RecordSize) return false;
    if (file.file.Seek(RecordSize) != 0) return false;

    std::vector<uint8_t> buffer(WalkChunkRecords * RecordSize);
    size_t held = 0;  // bytes of an incomplete record kept from the last read
    DrawingRecord record;
    for (;;) {
        size_t got = 0;
        // New bytes go behind the kept ones. With records of 37 bytes, a read that delivers 100
        // yields two records and keeps 26 bytes, and the next read continues at offset 26.
        if (file.file.Read(buffer.data() + held, buffer.size() - held, &got) != 0) return false;
        if (got == 0) return held == 0;  // end of file; a part of a record is a read error
        held += got;
        size_t at = 0;
        for (; at + RecordSize <= held; at += RecordSize) {
            std::memcpy(record.bytes.data(), buffer.data() + at, RecordSize);
            if (!IsElement(record)) continue;
            if (macroRefs == MacroRefs::Skip && record.ElementType() == ElementType::MacroRef)
                continue;
            // An abort gives the same false as a read error; a caller that must tell them apart
            // has to note the abort in its action.
            if (!action(record)) return false;
        }
        // Moves the incomplete record to the front; memmove because the two ranges may overlap.
        // Less than one record remains, so the next read always has room and a count of zero can
        // only mean the end of the file.
        std::memmove(buffer.data(), buffer.data() + at, held - at);
        held -= at;
    }
}

void WriteRecord(DrawingFile& file, const DrawingRecord& record) {
    // Returning early keeps the first error code in IoCode, so a caller can write a whole series
    // and test once at the end. IoOk() must be true when the series starts, as nothing here turns
    // it back on.
    if (!IoOk()) return;
    const int code = file.file.Write(record.bytes.data(), RecordSize);
    IoCode() = code;
    IoOk() = code == 0;
}

void WriteDrawingPrologue(DrawingFile& file) {
    InstallInfo& info = TheInstallInfo();
    // Must come before the setup records are copied out below, since the level sets are part of
    // them. Four bytes of eight bits give the 32 levels.
    for (size_t i = 0; i < 4; ++i) {
        info.bytes[InstallInfo::LevelSetA + i] = 0xFF;  // all 32 levels
        info.bytes[InstallInfo::LevelSetB + i] = 0x00;  // none
    }
    DrawingRecord r;
    CopyFromInfo(r, InstallInfo::HeaderTemplate0);
    // The mark is set in the copy only; the template in the installation record keeps its own.
    DrawingHeader(r).SetFormatMark(FormatMark0503);
    WriteRecord(file, r);
    for (size_t offset : {InstallInfo::HeaderTemplate1, InstallInfo::HeaderTemplate2,
                          InstallInfo::HeaderTemplate3}) {
        CopyFromInfo(r, offset);
        WriteRecord(file, r);
    }
    WriteRecord(file, MakeDateRecord(StampDateTime()));
}

bool FinishNewDrawingFile(DrawingFile& file, FileQuestions& ask) {
    if (!IoOk()) {
        file.file.Discard();
        return false;
    }
    // IoOk() is read again after the close, so a failure recorded there also makes the result
    // false.
    CloseDrawingFile(file, ask);
    return IoOk();
}

std::string MacroFileName(std::string_view macroName) {
    return std::string(macroName) + ".BLD";
}

MacroFolders MacroFoldersOf(std::string_view libraryDir, std::string_view drawingPath) {
    const PathParts parts = SplitPath(drawingPath);
    // The extension is dropped: DXF/GRUNDRIS.BLD splits into "DXF/" and "GRUNDRIS", which joined
    // directly name the folder.
    return {std::string(libraryDir), parts.dir + parts.name};
}

std::string FindMacroFolder(const MacroFolders& folders, std::string_view macroName) {
    // Checked before any path is built, so a name with a path in it never leads out of the two
    // folders.
    if (!IsPlainMacroName(macroName)) return {};
    for (const std::string* dir : {&folders.library, &folders.besideDrawing})
        if (!dir->empty() && FileExistsAt(JoinPath(*dir, MacroFileName(macroName)))) return *dir;
    return {};
}

bool OpenDrawingMacro(DrawingFile& macro, const MacroFolders& folders, std::string_view macroName,
                      FileQuestions& ask) {
    // This return leaves IoOk and IoCode as they were, so callers must go by the result and not by
    // the latch.
    if (!IsPlainMacroName(macroName)) return false;
    OpenFileForReading(macro, JoinPath(folders.library, MacroFileName(macroName)), ask);
    // Only a macro missing from the library is looked for beside the drawing: one that is
    // there but cannot be opened is not replaced by another of its name.
    if (IoOk() || folders.besideDrawing.empty() ||
        ClassifyOpenFailure(IoCode()) != OpenFailure::Missing)
        return IoOk();
    // From here the latch describes this second attempt; the code of the failed library open is
    // replaced.
    OpenFileForReading(macro, JoinPath(folders.besideDrawing, MacroFileName(macroName)), ask);
    return IoOk();
}

std::string MacroNotFoundText(std::string_view macroName, const MacroFolders& searched) {
    return MacroNotFoundText(macroName, searched, std::string::npos);
}

std::string MacroNotFoundText(std::string_view macroName, const MacroFolders& searched,
                              size_t width) {
    std::string text = "Datei " + std::string(macroName) + " nicht gefunden";
    // With npos as width, substr returns the whole text, so the uncut variant needs no case of its
    // own.
    if (!IsPlainMacroName(macroName)) return text.substr(0, width);  // nothing was searched
    std::string folders = " (in " + searched.library;
    if (!searched.besideDrawing.empty()) folders += " und " + searched.besideDrawing;
    folders += ")";
    if (width != std::string::npos && text.size() + folders.size() > width) {
        constexpr std::string_view cut = "...)";
        // The 5 is the length of " (in ". "Datei FENSTER nicht gefunden" has 28 characters, so
        // below a width of 37 the folders are left out; at 40 eight of their characters remain and
        // the end reads " (in /x/...)".
        if (text.size() + cut.size() + 5 > width) return text.substr(0, width);
        folders = folders.substr(0, width - text.size() - cut.size()) + std::string(cut);
    }
    return text + folders;
}

}  // namespace hp
