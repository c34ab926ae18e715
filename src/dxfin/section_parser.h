#pragma once
// The DXF section parser: the section loop, the HEADER, BLOCKS and ENTITIES sections and
// the state machine that starts and ends entities. Entities are handed to the entity
// handlers group by group; finished items go to the item sink of the section.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxfin/entity_buffers.h"
#include "dxfin/group_reader.h"
#include "dxfin/import_losses.h"
#include "dxfin/meta_items.h"
#include "geom/geometry.h"

namespace hp {

class ImportQuestions;
struct ParseContext;

using EntityEmitter = void (*)(ParseContext&);
using ItemSink = void (*)(const MetaItem&);

// The parser's state inside a section.
struct ParseContext {
    // The current group.
    GroupValue value;
    int16_t code = -1;
    ValueClass valueClass = ValueClass::Text;

    int kind = -1;      // DxfKeyword of the entity being read (or that ended it)
    int16_t state = 0;  // of the section: ENTITIES 0/1, BLOCKS 0/1/2
    bool skip = false;  // groups ignored up to the next code 0
    EntityEmitter emitter = nullptr;
    ItemSink itemSink = nullptr;
    MetaItem item;

    // Polyline data.
    RealPoint firstVertex;
    double defaultStartWidth = 0, defaultEndWidth = 0;
    uint8_t polylineLevel = 255;  // 255: not given
    uint8_t polylineLineType = 0;
    uint16_t vertexCounter = 0;
    bool closed = false;
    MetaItem previousVertex;  // the last vertex of the polyline being read
    GatheredMesh mesh;        // of a POLYLINE that is a mesh

    std::string text;  // group 1 of the entity (up to 255 characters)
    // A TEXT or ATTRIB: its horizontal alignment (72) and second alignment point (11/21).
    int16_t textAlignment = 0;
    RealPoint textAlignPoint;
    bool hasTextAlignPoint = false;
    RealPoint blockBase;  // subtracted from every coordinate read
    // The drawing unit of the file's header in millimetres: every length of an item is
    // multiplied by it when the item leaves the parser.
    double millimetresPerUnit = 1.0;

    // Groups of today's files around the entity's own ones.
    ExtrusionDirection extrusion;          // 210/220/230 of the entity being read
    ExtrusionDirection polylineExtrusion;  // of the POLYLINE, for its vertices
    bool inApplicationGroup = false;       // between 102 "{..." and 102 "}"
    bool inEmbeddedObject = false;         // after 101 "Embedded Object", to the entity's end
    bool ownerInPaperSpace = false;        // a POLYLINE or INSERT with 67 = 1: its followers
    bool inLayoutBlock = false;            // a *Model_Space or *Paper_Space block
    // An entity that is not taken over, counted when it ends (unless in paper space or a
    // definition point of a dimension).
    std::string skippedName;
    bool skippedOpen = false, skippedUncounted = false;
    // The entities gathered whole before they are converted (LWPOLYLINE, ELLIPSE,
    // MTEXT, SPLINE, HATCH, 3DFACE, 3DLINE).
    GatheredEntity gathered;
};

// Bits of SectionSet: the sections that may still come.
inline constexpr uint8_t SectionBit(int keyword) {
    return static_cast<uint8_t>(1u << (keyword - KwHeader));
}
inline constexpr uint8_t AllSections =
    SectionBit(KwHeader) | SectionBit(KwTables) | SectionBit(KwBlocks) | SectionBit(KwEntities);

struct DxfImportState {
    ParseContext context;
    uint8_t sectionSet = 0;
    bool headerRead = false, tablesRead = false, blocksRead = false, drawingFound = false;
    bool threeDSeen = false;
    bool explodeSimpleInserts = false;  // "BLOCKS zu Gruppen zerlegen :" answered "J"
    // What the import leaves out, for its end line (CountLoss).
    LossTally losses;
    // The work and the lines that the hatch patterns of this import have taken.
    size_t patternSteps = 0, patternPieces = 0;
    // The DXF file: its directory (with its trailing "/"), base name (up to 8) and
    // extension, as the generation uses them.
    std::string dxfDir, dxfBaseName, dxfExtension;
};
DxfImportState& DxfImport();
void ResetDxfImport();

inline void RemoveSection(int keyword) {
    DxfImport().sectionSet = static_cast<uint8_t>(DxfImport().sectionSet & ~SectionBit(keyword));
}

// The keyword of the next section start ("0 SECTION", "2 name"), or -1.
int ReadSectionStart();
void SkipHeaderSection(ImportQuestions& ask);
// A section of another name (CLASSES, OBJECTS, ...): passed over up to its ENDSEC.
void SkipOtherSection();
void ReadBlocksSection(ImportQuestions& ask);
void ReadEntitiesSection(ImportQuestions& ask);
// The start of an entity of kind k from a section loop.
void BeginEntity(ParseContext& c, int k);
// A code-0 group while an entity is open.
void EndEntity(ParseContext& c);
// The current group to the handler of the current kind.
void DispatchGroup(ParseContext& c);
// Tells the free memory.
void ShowFreeMemory(ImportQuestions& ask);

}  // namespace hp
