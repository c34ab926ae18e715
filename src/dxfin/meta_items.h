#pragma once
// The import's temporary items: the 85-byte MetaItem (the record of $$DXF$$.MTA and
// the item part of a block list node), the 90-byte ItemNode of $$DXF$$.BLK, the block
// lists with their descriptors, the macro file names, the numbering counters and the
// temporary files with their cleanup.
//
// Records are byte arrays with little-endian accessors (no packed structs). Offsets of
// the kind-specific fields are the constants of namespace meta below.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geom/geometry.h"
#include "platform/byte_fields.h"
#include "platform/files.h"

namespace hp {

inline constexpr size_t MetaItemSize = 85;
inline constexpr size_t ItemLinkSize = 5;
inline constexpr size_t ItemNodeSize = MetaItemSize + ItemLinkSize;  // 90

// The kind of an item: the DXF keyword index of its entity, or a polyline segment.
enum class MetaItemKind : uint16_t {
    Line = 0,
    Vertex = 1,  // only while a polyline is read, never stored
    Polyline = 2,
    Seqend = 3,
    Circle = 4,
    Arc = 5,
    Text = 6,
    Insert = 7,
    Solid = 8,
    Trace = 9,
    Attrib = 10,
    Dimension = 11,
    ArcSegment = 30,
    StraightSegment = 31,
};

// Field offsets inside a MetaItem. Reals are 8-byte doubles; textN is a length byte
// followed by up to N characters (CP437); angles are degrees.
namespace meta {
// Common part.
inline constexpr size_t Level = 0;            // uint8: 0..31, or 100 = IgnoredLevel
inline constexpr size_t LineType = 1;         // uint8
inline constexpr size_t SerialNumber = 2;     // uint16, 0 = none
inline constexpr size_t DimensionNumber = 4;  // uint16, items of a DIMENSION's block
inline constexpr size_t Kind = 6;             // uint16, MetaItemKind
inline constexpr size_t X = 8;                // first point (centre, insertion point, corner 1)
inline constexpr size_t Y = 16;
// LINE.
inline constexpr size_t LineEndX = 24, LineEndY = 32;
// VERTEX.
inline constexpr size_t Bulge = 24, VertexStartWidth = 32, VertexEndWidth = 40;
// CIRCLE, ARC.
inline constexpr size_t RadiusX = 24, RadiusY = 32, StartAngle = 40, EndAngle = 48,
                        ArcRotation = 56;
// TEXT, ATTRIB.
inline constexpr size_t TextHeight = 24, WidthFactor = 32, TextRotation = 40,
                        Oblique = 48,  // int16, whole degrees
    Mirrored = 50,                     // uint8, 1 = written backwards
    UpsideDown = 51,                   // uint8
    FontNumber = 52,                   // int16, 0..2
    TextPiece = 54;                    // text30
inline constexpr size_t TextPieceCapacity = 30;
// INSERT.
inline constexpr size_t ScaleX = 24, ScaleY = 32, InsertRotation = 40,
                        InsertBlockName = 48,  // text15
    RowsMinus1 = 64,                           // int16
    ColumnsMinus1 = 66,                        // int16
    ColumnSpacing = 68, RowSpacing = 76;
inline constexpr size_t BlockNameCapacity = 15;
// SOLID, TRACE: corner 1 at X/Y.
inline constexpr size_t Corner2X = 24, Corner2Y = 32, Corner3X = 40, Corner3Y = 48, Corner4X = 56,
                        Corner4Y = 64,
                        CornerCount = 72;  // uint8: 3 or 4; 0 with two corners only
// DIMENSION: the insertion point of its block at X/Y.
inline constexpr size_t DimensionBlockName = 24,  // text15
    DimensionText = 40,                           // text30
    DimensionFlags = 71;                          // uint16
inline constexpr size_t DimensionTextCapacity = 30;
// Arc segment of a polyline (kind 30): centre at X/Y.
inline constexpr size_t SegmentRadiusX = 24, SegmentRadiusY = 32, SegmentRotation = 40,
                        SegmentStartAngle = 48, SegmentEndAngle = 56, SegmentStartAngleWidth = 64,
                        SegmentEndAngleWidth = 72,
                        ArcSegmentFirst = 80;  // uint8
// Straight segment of a polyline (kind 31): start at X/Y.
inline constexpr size_t SegmentEndX = 24, SegmentEndY = 32, SegmentStartWidth = 40,
                        SegmentEndWidth = 48,
                        StraightSegmentFirst = 56;  // uint8
}  // namespace meta

// One item: 85 bytes, all zero when new.
struct MetaItem {
    std::array<uint8_t, MetaItemSize> bytes{};

    uint8_t Byte(size_t offset) const { return bytes[offset]; }
    void SetByte(size_t offset, uint8_t v) { bytes[offset] = v; }
    uint16_t U16(size_t offset) const { return GetU16(&bytes[offset]); }
    void SetU16(size_t offset, uint16_t v) { PutU16(&bytes[offset], v); }
    int16_t I16(size_t offset) const { return GetI16(&bytes[offset]); }
    void SetI16(size_t offset, int16_t v) { PutI16(&bytes[offset], v); }
    double Real(size_t offset) const { return GetF64(&bytes[offset]); }
    void SetReal(size_t offset, double v) { PutF64(&bytes[offset], v); }
    std::string Text(size_t offset, size_t capacity) const {
        return GetPascalString(&bytes[offset], capacity);
    }
    void SetText(size_t offset, size_t capacity, std::string_view text) {
        SetPascalString(&bytes[offset], capacity, text);
    }
    RealPoint Point(size_t offset) const { return {Real(offset), Real(offset + 8)}; }
    void SetPoint(size_t offset, const RealPoint& p) {
        SetReal(offset, p.x);
        SetReal(offset + 8, p.y);
    }

    uint8_t Level() const { return bytes[meta::Level]; }
    void SetLevel(uint8_t v) { bytes[meta::Level] = v; }
    uint8_t LineType() const { return bytes[meta::LineType]; }
    void SetLineType(uint8_t v) { bytes[meta::LineType] = v; }
    uint16_t SerialNumber() const { return U16(meta::SerialNumber); }
    void SetSerialNumber(uint16_t v) { SetU16(meta::SerialNumber, v); }
    uint16_t DimensionNumber() const { return U16(meta::DimensionNumber); }
    void SetDimensionNumber(uint16_t v) { SetU16(meta::DimensionNumber, v); }
    MetaItemKind Kind() const { return static_cast<MetaItemKind>(U16(meta::Kind)); }
    void SetKind(MetaItemKind k) { SetU16(meta::Kind, static_cast<uint16_t>(k)); }
    RealPoint First() const { return Point(meta::X); }
    void SetFirst(const RealPoint& p) { SetPoint(meta::X, p); }
    // The block name of an INSERT (offset 48) or DIMENSION (offset 24); empty otherwise.
    std::string BlockName() const;
};

// Multiplies every length of the item (points, radii, heights, widths, spacings) by
// factor; scale factors, angles and width factors stay.
void ScaleItemLengths(MetaItem& item, double factor);

// Names one ItemNode: in the import's memory region or a record of $$DXF$$.BLK.
// On disk 5 bytes: the place (0 memory, 1 block file), then 4 bytes of address.
// The null link is place 0, address 0; a link to record 0 of the block file is not null.
struct ItemLink {
    static constexpr uint8_t InMemory = 0, InBlockFile = 1;
    uint8_t place = InMemory;
    uint32_t address = 0;  // memory: node index + 1; block file: record number from 0

    bool IsNull() const { return place == InMemory && address == 0; }
    friend bool operator==(const ItemLink&, const ItemLink&) = default;
    void Store(uint8_t* field) const {
        field[0] = place;
        PutU32(field + 1, address);
    }
    static ItemLink Load(const uint8_t* field) { return {field[0], GetU32(field + 1)}; }
};

// A node of a block list: the item (0..84) and the link of the next node (85..89).
struct ItemNode {
    std::array<uint8_t, ItemNodeSize> bytes{};

    MetaItem Item() const {
        MetaItem item;
        std::copy_n(bytes.begin(), MetaItemSize, item.bytes.begin());
        return item;
    }
    void SetItem(const MetaItem& item) {
        std::copy(item.bytes.begin(), item.bytes.end(), bytes.begin());
    }
    ItemLink Next() const { return ItemLink::Load(&bytes[MetaItemSize]); }
    void SetNext(const ItemLink& link) { link.Store(&bytes[MetaItemSize]); }
};

// One block definition of the DXF file.
struct BlockDescriptor {
    std::string name;       // text15, upper case
    std::string macroName;  // text8, MacroFileName(name)
    uint8_t usedAsMacro = 0;
    uint16_t flags = 0;  // group 70 of the BLOCK; bit 0: anonymous
    uint16_t nestingLevel = 0;
    RealPoint extentsMin, extentsMax;  // in the block's own coordinates
    uint32_t itemCount = 0;            // wider than a DOS word: a long block loses no items
    ItemLink firstItem, lastItem;
};

// Memory thresholds of the block lists (free memory in bytes).
inline constexpr int64_t DescriptorMemoryNeed = 9246;  // a descriptor needs at least this
inline constexpr int64_t NodeMemoryNeed = 36090;       // a memory node needs more than this

// The temporary files; messages use these names, the files on disk carry a suffix
// unique to the process.
inline constexpr std::string_view MetaFileName = "$$DXF$$.MTA";
inline constexpr std::string_view BlockFileName = "$$DXF$$.BLK";

// A temporary file of fixed-size records in the current directory, created exclusively.
struct TemporaryFile {
    File file;
    std::string hostPath;  // absolute, registered for removal by a signal
    bool open = false;
    uint64_t records = 0;  // records in the file and its buffer
    // The meta file goes through this buffer both ways: items waiting to be written
    // (writing), or the window of records read ahead (reading, from record window).
    std::vector<uint8_t> buffer;
    size_t buffered = 0;  // bytes in the buffer
    uint64_t window = 0;  // reading: the record the buffer starts with
};

// Creates the file exclusively in the current directory under the given name and a
// suffix unique to the process (its pid), registered for removal by a signal; an existing
// file or link of that name is left alone unless it is a file of a process that no longer
// exists. Returns an IoCode.
int CreateTemporary(TemporaryFile& t, std::string_view name);
// Closes and removes the file; the close result (removal happens either way, so that a
// failing close leaves nothing behind).
int RemoveTemporary(TemporaryFile& t);

// The block lists and temporary files of one import. Descriptors and memory nodes live
// in one region (the two deques), released at once.
struct MetaItemsState {
    std::deque<BlockDescriptor> blocks;  // the BlockList, in order of definition
    // Indexes of the list: descriptors by name, the macro names given, and per stem of
    // four characters the number below which every numbered candidate is taken.
    std::unordered_map<std::string, BlockDescriptor*> byName;
    std::unordered_set<std::string> macroNames;
    std::unordered_map<std::string, int> nextCandidate;
    // The keys of the block names of 15 characters or more (BlockKey), and every such
    // key given.
    std::unordered_map<std::string, std::string> keyOfLongName;
    std::unordered_set<std::string> longNameKeys;
    // The next number to try after a 15-character cut, so that many long names of one
    // beginning do not try every number again.
    std::unordered_map<std::string, int> nextLongNameNumber;
    BlockDescriptor* currentBlock = nullptr;
    std::deque<ItemNode> memoryNodes;  // node i has the link (InMemory, i + 1)
    TemporaryFile metaFile;            // $$DXF$$.MTA
    TemporaryFile blockFile;           // $$DXF$$.BLK
    bool blockFileCreated = false;     // in this import
    bool metaWriting = false;          // from CreateMetaFile to ReopenMetaFile
    uint64_t metaReadRecord = 0;       // the next record ReadMetaItem reads
    uint16_t serialCounter = 0;
    uint16_t dimensionCounter = 0;
    bool countingPhase = false;
    // The platform's free memory, read once per import (ResetBlockLists) and again when
    // a budget is set; -1: not read yet.
    int64_t freeMemory = -1;
    uint64_t freeMemoryBudgetChanges = 0;
};
MetaItemsState& MetaItems();
// Tests and the module reset: releases the lists and removes both temporary files.
void ResetMetaItems();

// Free memory as the block lists see it: the platform's figure (read once per import)
// less what the import's region holds.
int64_t ImportFreeMemory();

void ResetBlockLists();
void ReleaseBlockLists();
// The name under which a block (its name upper-cased, as the DXF file writes it) is kept
// in the block lists and in the items that reference it: the name itself when shorter
// than 15 characters; a longer one cut to 15, unless another name already has that cut,
// then cut further and numbered ("T-SECTION-MAR~1"). The same name always gets the same
// key, whether its BLOCK or a reference comes first.
std::string BlockKey(std::string_view upperName);
// Appends a descriptor (name upper-cased, cut to 15) and makes it the current block.
// Memory short: FatalImportError. nullptr (nothing added) when all macro file names
// that the name could get are taken.
BlockDescriptor* AddBlock(std::string_view name);
// Exact comparison; callers pass upper-cased names. nullptr when not found.
BlockDescriptor* FindBlock(std::string_view name);
void AppendBlockItem(const MetaItem& item, BlockDescriptor& block);
// Links a new node with the item in right after the node that at names.
void InsertItemAfter(const MetaItem& item, const ItemLink& at);
ItemLink NewNode(const MetaItem& item);
ItemNode ReadNode(const ItemLink& link);
void WriteNode(const ItemLink& link, const ItemNode& node);

// The macro file name of a block: a plain file name of up to 8 characters (the name
// itself when short, else its first four characters and a number unused by the
// descriptors). Characters that cannot stand in a file name are replaced. Returns
// false when all 10000 numbered candidates are taken.
bool MacroFileName(std::string_view name, std::string& out);
// The name made plain: "/", "\", NUL and a leading "." replaced by "_"; "." and ".."
// never remain.
std::string PlainFileName(std::string_view name);

// Sets every descriptor's nestingLevel (1 without references, up to 5) and gives the
// largest.
uint16_t ComputeNestingLevels();

void CreateMetaFile();
void ReopenMetaFile();
void WriteMetaItem(const MetaItem& item);
// Reads the next record; false at the end of the file.
bool ReadMetaItem(MetaItem& item);
bool MetaFileAtEnd();
void DeleteMetaFile();
void CreateBlockFile();
void DeleteBlockFile();

uint16_t NextSerialNumber();
uint16_t NextDimensionNumber();
inline bool& CountingPhase() {
    return MetaItems().countingPhase;
}

// Start-up: installs the exit handler that removes both temporary files.
void InitDxfImport();
void DxfImportExitHandler();

}  // namespace hp
