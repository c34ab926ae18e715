/*
 * Keeps the level-to-layer table as the raw bytes of its file record, so loading and saving need
 * no conversion. One shared state holds the table and the path it is saved to; defaults are filled
 * in first, then a file is laid over them entry by entry. A scope object swaps in a drawing's own
 * table and later restores the saved state. Usage is gathered element by element into bit sets and
 * then copied into the table's flags.
 */
#include "drawing/level_assignment.h"

#include <algorithm>

#include "drawing/records.h"  // LevelLetter
#include "frame/config.h"
#include "platform/byte_fields.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/windows1252.h"

namespace hp {

namespace {

constexpr size_t NameCapacity = 15;
// The name takes bytes 0 to 15, a length byte and 15 characters, so the two-byte colour starts at
// 16 and the flag follows at 18.
constexpr size_t ColourOffset = 16;
constexpr size_t InUseOffset = 18;
constexpr size_t EntrySize = 19;

constexpr const char* LayersFileName = "LAYERS.DEF";

// Out-of-range arguments are folded into the table instead of running past it: level 33 addresses
// level 1, line type 5 addresses 2. The last entry, (31, 2), starts at 1805 and ends exactly at
// 1824.
uint8_t* Entry(LevelAssignmentTable& t, int level, int lineType) {
    return t.bytes.data() + LevelAssignmentTable::Offset(level & 31, std::clamp(lineType, 0, 2));
}
const uint8_t* Entry(const LevelAssignmentTable& t, int level, int lineType) {
    return t.bytes.data() + LevelAssignmentTable::Offset(level & 31, std::clamp(lineType, 0, 2));
}

}  // namespace

std::string LevelAssignmentTable::Name(int level, int lineType) const {
    return GetPascalString(Entry(*this, level, lineType), NameCapacity);
}

void LevelAssignmentTable::SetName(int level, int lineType, std::string_view name) {
    SetPascalString(Entry(*this, level, lineType), NameCapacity, name);
}

uint16_t LevelAssignmentTable::Colour(int level, int lineType) const {
    return GetU16(Entry(*this, level, lineType) + ColourOffset);
}

void LevelAssignmentTable::SetColour(int level, int lineType, uint16_t colour) {
    PutU16(Entry(*this, level, lineType) + ColourOffset, colour);
}

bool LevelAssignmentTable::InUse(int level, int lineType) const {
    return Entry(*this, level, lineType)[InUseOffset] != 0;
}

void LevelAssignmentTable::SetInUse(int level, int lineType, bool inUse) {
    Entry(*this, level, lineType)[InUseOffset] = inUse ? 1 : 0;
}

LevelAssignmentState& LevelAssignmentModule() {
    static LevelAssignmentState state;
    return state;
}

// Overwrites both ways: entries missing from the usage are cleared, so the usage must be complete
// before this call.
void MarkLevelsInUse(const LevelUsage& usage) {
    LevelAssignmentTable& table = Levels();
    for (int level = 0; level < 32; ++level)
        for (int t = 0; t < 3; ++t) table.SetInUse(level, t, usage.Has(level, t));
}

std::string DefaultLevelLayerName(int level, int lineType) {
    std::string name(1, LevelLetter(level));
    if (lineType == 1) name += "-S";
    if (lineType == 2) name += "-P";
    return name;
}

bool IsDxfLayerName(std::string_view name) {
    if (name.empty()) return false;
    for (const char ch : name) {
        // Where char is signed, letters above 127 would be negative and fail the test against 32.
        const auto b = static_cast<uint8_t>(ch);
        if (b < 32 || (b > 126 && !InWindows1252(b))) return false;
    }
    return name.find_first_of("<>/\\\":;?*|=,`") == std::string_view::npos;
}

void InitLevelAssignment() {
    LevelAssignmentTable& table = Levels();
    const InstallInfo& info = TheInstallInfo();
    for (int level = 0; level < 32; ++level) {
        for (int t = 0; t < 3; ++t) {
            table.SetName(level, t, DefaultLevelLayerName(level, t));
            table.SetColour(level, t, info.LevelColour(level));
            table.SetInUse(level, t, false);
        }
    }
    (void)ReadLevelAssignmentFile(FindProgramFile(LayersFileName), table);
}

bool ReadLevelAssignmentFile(std::string_view path, LevelAssignmentTable& table) {
    // A saved table replaces entries only when a whole record could be read.
    File file;
    if (file.Open(path, OpenMode::ReadWrite) != 0) return false;
    // Reading into a separate table keeps a short file from leaving the caller's table half
    // replaced.
    LevelAssignmentTable saved;
    const bool whole = file.ReadExact(saved.bytes.data(), saved.bytes.size()) == 0;
    file.Close();
    if (!whole) return false;
    for (int level = 0; level < 32; ++level) {
        for (int t = 0; t < 3; ++t) {
            // Skipped entries do not make the result false; a colour of 0 or 256, for instance,
            // just keeps the old entry.
            if (!IsDxfLayerName(saved.Name(level, t)) || !IsDxfLayerColour(saved.Colour(level, t)))
                continue;
            const size_t at = LevelAssignmentTable::Offset(level, t);
            // Copies all 19 bytes, so the file's in-use flag comes along with name and colour.
            std::copy_n(saved.bytes.begin() + static_cast<std::ptrdiff_t>(at), EntrySize,
                        table.bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    return true;
}

int WriteLevelAssignment() {
    const LevelAssignmentState& state = LevelAssignmentModule();
    const std::string_view record(reinterpret_cast<const char*>(state.table.bytes.data()),
                                  state.table.bytes.size());
    const bool own = !state.drawingTablePath.empty();
    return WriteWholeFile(own ? std::string_view(state.drawingTablePath) : LayersFileName, record);
}

std::string DrawingLayerTablePath(std::string_view drawingPath) {
    const PathParts parts = SplitPath(drawingPath);
    return parts.dir + parts.name + ".LAY";
}

DrawingLayerTableScope::DrawingLayerTableScope(std::string_view drawingPath)
    : saved_(LevelAssignmentModule()) {
    LevelAssignmentState& state = LevelAssignmentModule();
    const std::string path = DrawingLayerTablePath(drawingPath);
    // On failure the path stays as it was, so saving does not turn to a drawing table that was
    // never loaded.
    if (!ReadLevelAssignmentFile(path, state.table)) return;
    state.drawingTablePath = path;
    active_ = true;
}

DrawingLayerTableScope::~DrawingLayerTableScope() {
    // Restores table and path together; changes made during the scope survive only if they were
    // written to disk.
    if (active_) LevelAssignmentModule() = saved_;
}

void AddElementUsage(LevelUsage& usage, const DrawingRecord& element) {
    const int level = element.Level();
    switch (element.ElementType()) {
        case ElementType::Arc:
        case ElementType::Line:
        case ElementType::Rectangle:
        case ElementType::DimensionLine:
        case ElementType::DimensionArc: {
            const int t = element.LineType();
            // Any other line type counts as solid, which also keeps the index into the three sets
            // valid.
            usage.Add(level, t == LineType::Dashed || t == LineType::DashDot ? t : 0);
            break;
        }
        case ElementType::MacroRef:
            if (!element.DesignationPrefix().empty()) usage.Add(level, LineType::Solid);
            break;
        case ElementType::Type10:
        case ElementType::Type15:
        case ElementType::Type16:
            break;
        default:
            // Dimensions count too: their lines and text are written on the solid layer.
            usage.Add(level, LineType::Solid);
            break;
    }
}

void ResetLevelAssignment() {
    LevelAssignmentModule() = LevelAssignmentState{};
}

}  // namespace hp
