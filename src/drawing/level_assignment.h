#pragma once
// The level-to-layer assignment: for 32 levels x 3 line types a layer name, a colour and
// an in-use flag, kept as the 1824-byte record of LAYERS.DEF. The export writes drawings
// through it; the import reads it backwards, from layer to level.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hp {

struct DrawingRecord;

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

// Which levels a drawing uses with which line type: bit n of sets[t] = level n is used
// with line type t (0 solid, 1 dashed, 2 dash-dot).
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
    // The drawing's own layer table in use, "" while the installation's (LAYERS.DEF) is.
    std::string drawingTablePath;
};
LevelAssignmentState& LevelAssignmentModule();
inline LevelAssignmentTable& Levels() {
    return LevelAssignmentModule().table;
}

// Sets the in-use flag of every entry from the usage sets.
void MarkLevelsInUse(const LevelUsage& usage);

// Adds what the export counts as the use of an element: its level with the line type of
// its lines (arcs, lines, rectangles, dimension lines), with solid for the others and
// for a macro reference with a designation; nothing for the types 10, 15 and 16. The
// elements inside a referenced macro are the caller's to add.
void AddElementUsage(LevelUsage& usage, const DrawingRecord& element);

// The layer name an entry has before anything is edited: the level letter, "-S" for
// dashed and "-P" for dash-dot lines.
std::string DefaultLevelLayerName(int level, int lineType);

// Whether a DXF layer can hold the name: not empty, no control byte, none of
// < > / \ " : ; ? * | = , ` and above 126 only the CP437 characters that Windows-1252
// holds (umlauts and other letters, which the export writes converted; a character
// that would need an escape there, box drawing say, or 127, is refused). And whether a
// layer can have the colour: 1-255.
bool IsDxfLayerName(std::string_view name);
inline bool IsDxfLayerColour(unsigned colour) {
    return colour >= 1 && colour <= 255;
}

// Defaults from the installation record, then LAYERS.DEF when it is found. An entry of
// the file whose name or colour no DXF layer can hold keeps its default (a damaged file
// would otherwise give a DXF file that no reader takes).
void InitLevelAssignment();
// Writes the table in use: LAYERS.DEF in the current directory, or the drawing's own
// layer table while one is in use; 0 or the error code of the write.
int WriteLevelAssignment();

// The drawing's own layer table, which the import writes beside the drawing: the
// LAYERS.DEF record under the drawing's name with ".LAY" (GRUNDRIS.BLD -> GRUNDRIS.LAY).
std::string DrawingLayerTablePath(std::string_view drawingPath);
// Reads a table file over table: when a whole record could be read, its entries replace
// those of table, except an entry whose name or colour no DXF layer can hold. False
// (table unchanged) when the file is missing or short.
bool ReadLevelAssignmentFile(std::string_view path, LevelAssignmentTable& table);

// For one export or picture of a drawing: while it lives, the drawing's own layer table
// (when it exists) is the table in use, read over the installation's, and saving writes
// it; afterwards the installation's table is back as it was.
class DrawingLayerTableScope {
  public:
    explicit DrawingLayerTableScope(std::string_view drawingPath);
    ~DrawingLayerTableScope();
    DrawingLayerTableScope(const DrawingLayerTableScope&) = delete;
    DrawingLayerTableScope& operator=(const DrawingLayerTableScope&) = delete;

  private:
    LevelAssignmentState saved_;
    bool active_ = false;
};

void ResetLevelAssignment();

}  // namespace hp
