#include "dxfin/section_parser.h"

#include <algorithm>
#include <cstdio>

#include "dxfin/base_unit.h"
#include "dxfin/block_expansion.h"
#include "dxfin/entity_handlers.h"
#include "dxfin/import_job.h"
#include "dxfin/layer_mapping.h"
#include "dxfin/modern_entities.h"
#include "platform/ascii.h"
#include "platform/cp437.h"

namespace hp {

DxfImportState& DxfImport() {
    static DxfImportState state;
    return state;
}

void ResetDxfImport() {
    // Assigned in place: references to the state or its context stay valid and see the cleared
    // values.
    DxfImport() = DxfImportState();
}

namespace {

bool IsKeyword(const ParseContext& c, int keyword) {
    // Only a code-0 group counts, so a text that happens to read ENDSEC does not end a section.
    // The value class is tested before Text is called.
    return c.code == 0 && c.valueClass == ValueClass::Text &&
           KeywordIndex(c.value.Text()) == keyword;
}

// A group while an entity that is not taken over is open: its end counts it, unless a
// group 67 = 1 put it in paper space, or it is a POINT on the layer DEFPOINTS (the
// definition points of dimensions, which no CAD program draws).
void WatchSkippedEntity(ParseContext& c) {
    if (c.code == 67) {
        if (c.valueClass == ValueClass::Integer && c.value.integer == 1) c.skippedUncounted = true;
    } else if (c.code == 8) {
        if (c.skippedName == "POINT" && EqualIgnoringAsciiCase(c.value.Text(), "DEFPOINTS"))
            c.skippedUncounted = true;
    } else if (c.code == 0) {
        if (!c.skippedUncounted) CountLoss(c.skippedName);
        c.skippedOpen = false;
    }
}

// Reads the next group into the context; false when the import has been aborted.
bool NextGroup(ParseContext& c) {
    c.valueClass = ReadGroup(c.value, c.code);
    // Has to come before the group is dispatched: the code-0 group that closes this skipped entity
    // may open another one, which overwrites the name.
    if (c.skippedOpen) WatchSkippedEntity(c);
    return !ImportAborted();
}

// An entity of kind k (the current code-0 group) whose groups are ignored: counted as
// not taken over, unless it is a definition of attributes or ends something, or it
// lies in a model or paper space block.
void NoteSkippedEntity(ParseContext& c, int k) {
    if (k == KwAttdef || k == KwSeqend || k == KwEndsec || k == KwEndblk || c.inLayoutBlock) return;
    // Copied, because the next group replaces the value while the name is needed until the entity
    // ends.
    c.skippedName.assign(c.value.Text().substr(0, 31));
    c.skippedOpen = true;
    c.skippedUncounted = false;
}

bool IsModernKind(int k) {
    return k >= KwLwpolyline && k <= KwMline;
}
bool IsStartingKind(int k) {
    return k == KwLine || k == KwPolyline || (k >= KwCircle && k <= KwDimension) || k == Kw3dFace ||
           k == Kw3dLine || IsModernKind(k);
}
bool IsFollowingKind(int k) {
    return (k >= KwLine && k <= Kw3dLine && k != KwSeqend) || k == KwAttdef || IsModernKind(k);
}
bool IsSkippedKind(int k) {
    return k == KwPoint || k == KwShape || k == KwAttdef;
}
bool IsEmittedKind(int k) {
    return k == KwLine || k == KwVertex || (k >= KwCircle && k <= KwDimension);
}

bool IsNumber(ValueClass v) {
    return v == ValueClass::Integer || v == ValueClass::Real;
}

void ResetPolyline(ParseContext& c) {
    c.mesh.Clear();
    c.polylineExtrusion = ExtrusionDirection();
    c.defaultStartWidth = 0.0;
    c.defaultEndWidth = 0.0;
    c.polylineLevel = 255;
    c.polylineLineType = 0;
    c.closed = false;
    c.vertexCounter = 0;
}

// The entity that a code-0 group ends, handed to the emitter.
void FinishPending(ParseContext& c) {
    if (IsGatheredKind(c.kind)) {
        if (!c.skip) FinishGatheredEntity(c);
        return;
    }
    if (!IsEmittedKind(c.kind)) return;
    ++c.vertexCounter;
    if (c.skip) return;
    if (c.kind == KwVertex && c.mesh.kind != MeshKind::None) {
        GatherMeshVertex(c);
        return;
    }
    PlaceOnEntityPlane(c);
    if (MakePolylineSegment(c)) c.emitter(c);
}

// What every entity starts with, after its item: no extrusion, no application group;
// the lists of a gathered entity emptied; a POINT or SHAPE noted as not taken over.
void StartEntityCommon(ParseContext& c, int k) {
    c.extrusion = ExtrusionDirection();
    c.inApplicationGroup = false;
    c.inEmbeddedObject = false;
    c.textAlignment = 0;
    c.hasTextAlignPoint = false;
    if (k != KwVertex && k != KwAttrib) c.ownerInPaperSpace = false;
    if (IsGatheredKind(k)) {
        c.gathered.Clear();
        if (k == KwLwpolyline) ResetPolyline(c);
    }
    if (IsSkippedKind(k)) NoteSkippedEntity(c, k);
}

// Tells the section loop that nothing is left to do for the group.
constexpr int Handled = -2;

// A code-0 group while no entity is open: an entity of a starting kind begins (the
// state becomes openState); a VERTEX and a name that is no text are refused. Gives the
// keyword for the section's own cases, or Handled.
int OpenEntity(ParseContext& c, int16_t openState) {
    if (c.valueClass != ValueClass::Text) {
        ReportLineError("FELD-Bezeichner erwartet");
        return Handled;
    }
    const int k = KeywordIndex(c.value.Text());
    c.kind = k;
    if (IsStartingKind(k)) {
        c.state = openState;
        BeginEntity(c, k);
        return Handled;
    }
    // BLOCK is left to the section's own cases and VERTEX is reported as an error below, so
    // neither is counted as not taken over.
    if (k != KwBlock && k != KwVertex) NoteSkippedEntity(c, k);
    if (k == KwVertex) {
        ReportLineError("POLYLINE vor VERTEX erwartet");
        return Handled;
    }
    return k;
}

}  // namespace

void ShowFreeMemory(ImportQuestions& ask) {
    ask.ShowFreeMemory(ImportFreeMemory());
}

// Consumes two groups, the code-0 SECTION and the code-2 name, and gives the keyword of the name.
// An abort or any other group gives -1.
int ReadSectionStart() {
    if (ImportAborted()) return -1;
    ParseContext& c = DxfImport().context;
    if (!NextGroup(c)) return -1;
    if (!IsKeyword(c, KwSection)) {
        ReportLineError("SECTION erwartet");
        return -1;
    }
    if (!NextGroup(c)) return -1;
    if (c.code == 2 && c.valueClass == ValueClass::Text) return KeywordIndex(c.value.Text());
    ReportLineError("String erwartet");
    return -1;
}

void SkipHeaderSection(ImportQuestions& ask) {
    ask.Progress(Cp("HEADER wird übergangen"));
    ParseContext& c = DxfImport().context;
    // Passed over, but for the two variables that say how the file's texts are written
    // and the one of the drawing unit.
    std::string variable, acadver, codepage;
    do {
        if (!NextGroup(c)) return;
        if (c.code == 9) {
            variable.assign(c.value.Text());
        } else if (c.code == 1 && variable == "$ACADVER") {
            acadver.assign(c.value.Text());
        } else if (c.code == 3 && variable == "$DWGCODEPAGE") {
            codepage.assign(c.value.Text());
        } else if (c.code == 70 && variable == "$INSUNITS" && c.valueClass == ValueClass::Integer) {
            c.millimetresPerUnit = MillimetresPerDxfUnit(static_cast<int>(c.value.integer));
        }
    } while (!IsKeyword(c, KwEndsec));
    DxfReader().decoding = EncodingOfHeader(acadver, codepage);
    DxfImport().headerRead = true;
    RemoveSection(KwHeader);
}

void SkipOtherSection() {
    ParseContext& c = DxfImport().context;
    do {
        if (!NextGroup(c)) return;
    } while (!IsKeyword(c, KwEndsec));
}

void BeginEntity(ParseContext& c, int k) {
    c.text.clear();
    c.item = MetaItem();
    if (k == KwPolyline) {
        ResetPolyline(c);
    } else {
        c.item.SetKind(static_cast<MetaItemKind>(k));
        // A text whose width factor is never given keeps 1.
        if (k == KwText || k == KwAttrib) c.item.SetReal(meta::WidthFactor, 1.0);
    }
    c.skip = false;
    StartEntityCommon(c, k);
}

void EndEntity(ParseContext& c) {
    if (c.valueClass != ValueClass::Text) {
        ReportLineError("FELD-Bezeichner erwartet");
        return;
    }
    const int k = KeywordIndex(c.value.Text());
    if (IsFollowingKind(k)) {
        FinishPending(c);
        if (k == KwVertex && c.kind == KwPolyline) c.polylineExtrusion = c.extrusion;
        c.item = MetaItem();
        c.kind = k;
        if (k == KwPolyline) ResetPolyline(c);
        c.item.SetKind(static_cast<MetaItemKind>(k));
        if (k == KwText || k == KwAttrib) c.item.SetReal(meta::WidthFactor, 1.0);
        if (k == KwVertex) {
            c.item.SetReal(meta::VertexStartWidth, c.defaultStartWidth);
            c.item.SetReal(meta::VertexEndWidth, c.defaultEndWidth);
            c.item.SetLevel(c.polylineLevel == 255 ? 1 : c.polylineLevel);
            c.item.SetLineType(c.polylineLineType);
        }
        c.skip = IsSkippedKind(k) || (c.ownerInPaperSpace && (k == KwVertex || k == KwAttrib));
        StartEntityCommon(c, k);
    } else if (k == KwSeqend) {
        if (c.mesh.kind != MeshKind::None) {
            if (c.kind == KwVertex && !c.skip) GatherMeshVertex(c);
            if (!c.ownerInPaperSpace) FinishMesh(c);
            c.mesh.Clear();
        } else if ((c.kind == KwVertex || c.kind == KwAttrib) && !c.skip) {
            if (c.kind == KwVertex) {
                ++c.vertexCounter;
                PlaceOnEntityPlane(c);
                EmitLastVertex(c);
            } else {
                c.emitter(c);
            }
        }
        c.item = MetaItem();
        c.kind = KwSeqend;
        c.skip = false;
        c.ownerInPaperSpace = false;
        --c.state;
    } else if (k == KwEndsec || k == KwEndblk) {
        FinishPending(c);
        c.item = MetaItem();
        c.kind = k;
        c.skip = false;
        c.state = 0;
    } else {
        FinishPending(c);
        c.skip = true;
        NoteSkippedEntity(c, k);
    }
}

void DispatchGroup(ParseContext& c) {
    if (ImportAborted()) return;
    if (c.skip) {
        if (c.code == 0) EndEntity(c);
        return;
    }
    // An MTEXT of today's files repeats its position, height and direction after this
    // marker for programs that read only the old groups: ignored to the entity's end.
    if (c.inEmbeddedObject && c.code != 0) return;
    // Groups of today's files that every entity may carry.
    switch (c.code) {
        case 101:  // "Embedded Object"
            c.inEmbeddedObject = true;
            return;
        case 67:  // 1: in paper space, left out with what follows it
            if (c.value.integer == 1) {
                c.skip = true;
                if (c.kind == KwPolyline || c.kind == KwInsert) c.ownerInPaperSpace = true;
            }
            return;
        case 102:  // "{NAME" ... "}": an application's groups
            c.inApplicationGroup = !c.value.Text().empty() && c.value.Text()[0] == '{';
            return;
        case 210:
            c.extrusion.x = c.value.real;
            c.extrusion.given = true;
            return;
        case 220:
            c.extrusion.y = c.value.real;
            c.extrusion.given = true;
            return;
        case 230:
            c.extrusion.z = c.value.real;
            c.extrusion.given = true;
            return;
        default:
            if (c.inApplicationGroup && c.code != 0) return;
            break;
    }
    switch (c.kind) {
        case KwLine:
            HandleLineGroup(c);
            break;
        case KwCircle:
        case KwArc:
            HandleArcGroup(c);
            break;
        case KwPolyline:
            HandlePolylineGroup(c);
            break;
        case KwVertex:
            HandleVertexGroup(c);
            break;
        case KwText:
        case KwAttrib:
            HandleTextGroup(c);
            break;
        case KwInsert:
            HandleInsertGroup(c);
            break;
        case KwSolid:
        case KwTrace:
            HandleSolidGroup(c);
            break;
        case KwDimension:
            HandleDimensionGroup(c);
            break;
        case Kw3dFace:
        case Kw3dLine:
        case KwLwpolyline:
        case KwEllipse:
        case KwMtext:
        case KwSpline:
        case KwHatch:
        case KwHelix:
        case KwMline:
            HandleGatheredGroup(c);
            break;
        default:
            if (c.code == 0) EndEntity(c);
            break;
    }
}

void ReadBlocksSection(ImportQuestions& ask) {
    DxfImportState& s = DxfImport();
    ParseContext& c = s.context;
    ask.Progress("BLOCK-Definitionen werden gelesen");
    std::string blockName;
    CountingPhase() = false;
    MetaItems().serialCounter = 0;
    MetaItems().dimensionCounter = 0;
    c.blockBase = {0, 0};
    c.state = 0;
    c.emitter = EmitParsedEntity;
    c.itemSink = AppendToCurrentBlock;
    c.skip = false;
    do {
        if (!NextGroup(c)) return;
        switch (c.state) {
            case 0:
                if (IsKeyword(c, KwBlock)) {
                    c.state = 1;
                    c.skip = false;
                    c.inLayoutBlock = false;
                    // Until its name comes, the new block has no list: its entities and
                    // flags never go to the block before it.
                    MetaItems().currentBlock = nullptr;
                    blockName.clear();
                }
                break;
            case 1:
                if (c.code == 0) {
                    const int k = OpenEntity(c, 2);
                    if (k == KwEndblk) {
                        c.state = 0;
                    } else if (k != Handled) {
                        c.skip = true;
                    }
                } else if (c.code == 2 && !c.skip) {
                    if (c.valueClass == ValueClass::Real) {
                        ReportLineError(Cp("unzulässiger BLOCK-Name"));
                        break;
                    }
                    const std::string upperName = UpperCaseText(c.value.Text());
                    if (IsLayoutBlockName(upperName)) {
                        // Model and paper space: never a macro, their entities never items.
                        c.inLayoutBlock = true;
                        blockName.clear();
                        break;
                    }
                    // Names that differ only beyond the 15 characters kept get keys of
                    // their own: only the same name twice is refused.
                    blockName = BlockKey(upperName);
                    if (FindBlock(blockName) != nullptr) {
                        ReportLineError("Doppelter BLOCK-Name");
                        break;
                    }
                    ShowFreeMemory(ask);
                    if (AddBlock(blockName) == nullptr) {
                        ReportLineError(Cp("Kein freier Macro-Name für diesen BLOCK-Namen"));
                        break;
                    }
                    c.blockBase = {0, 0};
                } else if (c.code == 70 && !c.skip && c.valueClass == ValueClass::Integer) {
                    if (BlockDescriptor* b = FindBlock(blockName))
                        b->flags = static_cast<uint16_t>(c.value.integer);
                } else if ((c.code == 10 || c.code == 20) && !c.skip && IsNumber(c.valueClass)) {
                    (c.code == 10 ? c.blockBase.x : c.blockBase.y) = c.value.real;
                }
                break;
            default:
                DispatchGroup(c);
                break;
        }
    } while (!ImportAborted() && !IsKeyword(c, KwEndsec));
    c.inLayoutBlock = false;
    if (ImportAborted()) return;
    s.blocksRead = true;
    RemoveSection(KwBlocks);
    ExpandNestedReferences();
    s.explodeSimpleInserts = ask.AskExplodeBlocks();
    ShowFreeMemory(ask);
    ComputeBlockExtents();
}

void ReadEntitiesSection(ImportQuestions& ask) {
    DxfImportState& s = DxfImport();
    ParseContext& c = s.context;
    ask.Progress("ENTITIES werden gelesen ");
    CountingPhase() = true;
    MetaItems().serialCounter = 0;
    MetaItems().dimensionCounter = 0;
    c.blockBase = {0, 0};
    CreateMetaFile();
    BlockExpansion().drawingItems = Extents();
    c.state = 0;
    c.emitter = EmitParsedEntity;
    c.itemSink = StoreEntityItem;
    c.skip = false;
    do {
        if (!NextGroup(c)) return;
        if (c.state == 0) {
            if (c.code != 0) continue;
            const int k = OpenEntity(c, 1);
            if (k == KwBlock || k == KwEndblk) {
                ReportLineError("BLOCK-Sektion bereits abgeschlossen");
            } else if (k != Handled) {
                c.skip = true;
            }
        } else {
            DispatchGroup(c);
        }
    } while (!ImportAborted() && !IsKeyword(c, KwEndsec));
    if (ImportAborted()) return;
    ask.BeginLimits();
    if (ComputeDrawingExtents()) {
        s.drawingFound = true;
        ask.ShowLimits(DrawingMin(), DrawingMax(), s.threeDSeen);
        AskBaseUnit(ask);
    }
    s.sectionSet = 0;
}

}  // namespace hp
