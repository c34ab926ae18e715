/*
 * Turns block references into moved, scaled and rotated copies of block items and gathers the
 * boxes of the blocks and of the drawing. ExpandNestedReferences resolves references inside blocks
 * first, so that ExpandBlockReference finds plain items to copy; ComputeBlockExtents follows,
 * because the box of an Insert or Dimension is derived from its block's box. Items then pass
 * through WriteDrawingItem, whose gathered box ComputeDrawingExtents turns into the drawing's
 * corners. The rotation is shared state: ApplyRotation uses the angle that SetRotation was given
 * last.
 */
#include "dxfin/block_expansion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dxfin/group_reader.h"
#include "frame/fonts.h"
#include "platform/cp437.h"

namespace hp {

BlockExpansionState& BlockExpansion() {
    static BlockExpansionState state;
    return state;
}

// Replaces the state as a whole: a box or copy count left from an earlier import would widen the
// next drawing and shorten its allowance.
void ResetBlockExpansion() {
    BlockExpansion() = BlockExpansionState();
}

// Four separate tests without else: the first point put into an empty box has to set both min and
// max. A coordinate that is no number fails the comparisons and leaves the box as it is.
void Extents::Widen(const RealPoint& p) {
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
}

namespace {

// The offset of array cell (column i, row j), rotated by the reference's rotation.
RealPoint CellOrigin(const MetaItem& ref, int i, int j) {
    // The spacings are rotated but not multiplied by the reference's scale: spacings 10 and 5 give
    // cell (2, 1) the offset (20, 5) before rotation, whatever the scale. The call leaves the
    // reference's rotation set.
    double dx = i * ref.Real(meta::ColumnSpacing);
    double dy = j * ref.Real(meta::RowSpacing);
    SetRotation(ref.Real(meta::InsertRotation));
    ApplyRotation(dx, dy);
    const RealPoint at = ref.First();
    return {at.x + dx, at.y + dy};
}

// The visitor gets each item of the block, at most itemCount of them, in list order.
template <typename Visit>
void ForEachBlockItem(const BlockDescriptor& block, Visit visit) {
    // itemCount limits the walk even where the list is longer, so it has to be current;
    // RecountBlock sees to that after a block has changed.
    ItemLink link = block.firstItem;
    for (uint32_t count = block.itemCount; count > 0 && !link.IsNull(); --count) {
        const ItemNode node = ReadNode(link);
        link = node.Next();
        visit(node.Item());
    }
}

// |(cos a * sx, sin a * sy)| with a in degrees.
double ScaledLength(double degrees, double sx, double sy) {
    // How much a unit length in the given direction grows under the scales: with sx 2 and sy 3 it
    // is 2 at 0 degrees, 3 at 90 and about 2.55 at 45. Squaring drops the signs, so mirroring
    // gives no negative length.
    double s = 0, c = 0;
    SinCosDeg(degrees, s, c);
    return std::sqrt((c * sx) * (c * sx) + (s * sy) * (s * sy));
}

// Needs the rotation from before the transformation, so callers run it ahead of rewriting that
// field. A circle of radius 5 with rotation 0 and scales 2 and 1 gets the radii 10 and 5.
void ScaleRadii(MetaItem& e, size_t rotationOffset, double sx, double sy) {
    // radius x along the rotation, radius y across it
    const double rotation = e.Real(rotationOffset);
    e.SetReal(meta::RadiusX, e.Real(meta::RadiusX) * ScaledLength(rotation, sx, sy));
    e.SetReal(meta::RadiusY, e.Real(meta::RadiusY) * ScaledLength(rotation + 90.0, sx, sy));
}

void TransformAt(MetaItem& e, size_t offset, const BlockTransform& t) {
    RealPoint p = e.Point(offset);
    TransformPoint(p, t);
    e.SetPoint(offset, p);
}

}  // namespace

// The caller must have set t.rotation with SetRotation; t.rotation itself is not read here.
// Scaling comes before rotating, since unequal scales apply to the block's own axes. With scales 2
// and 3, no rotation and insertion (10, 20), the point (1, 1) becomes (12, 23).
void TransformPoint(RealPoint& p, const BlockTransform& t) {
    double x = p.x * t.scaleX;
    double y = p.y * t.scaleY;
    ApplyRotation(x, y);
    p.x = x + t.insertion.x;
    p.y = y + t.insertion.y;
}

void TransformItem(MetaItem& e, const BlockTransform& t) {
    // Set once for the item; the TransformPoint calls below depend on it.
    SetRotation(t.rotation);
    const double sx = t.scaleX, sy = t.scaleY;
    switch (e.Kind()) {
        case MetaItemKind::Line:
            TransformAt(e, meta::X, t);
            TransformAt(e, meta::LineEndX, t);
            break;
        case MetaItemKind::Circle:
        case MetaItemKind::Arc: {
            TransformAt(e, meta::X, t);
            ScaleRadii(e, meta::ArcRotation, sx, sy);
            e.SetReal(meta::ArcRotation,
                      ScaledAngle(e.Real(meta::ArcRotation), sx, sy) + t.rotation);
            // One negative scale mirrors the arc and reverses its sense, so the angles are negated
            // and change places: 30 to 90 becomes -90 to -30. Two negative scales amount to a half
            // turn, which needs no exchange.
            if (e.Kind() == MetaItemKind::Arc && sx * sy < 0) {
                const double start = e.Real(meta::StartAngle);
                e.SetReal(meta::StartAngle, -e.Real(meta::EndAngle));
                e.SetReal(meta::EndAngle, -start);
            }
            break;
        }
        case MetaItemKind::Text:
        case MetaItemKind::Attrib: {
            // Kept before TextRotation is rewritten, because the later lines need the direction
            // the text had in the block.
            const double a = e.Real(meta::TextRotation);
            TransformAt(e, meta::X, t);
            e.SetReal(meta::TextRotation, ScaledAngle(a, sx, sy) + t.rotation);
            e.SetReal(meta::WidthFactor, e.Real(meta::WidthFactor) * ScaledLength(a, sx, sy));
            e.SetReal(meta::TextHeight, e.Real(meta::TextHeight) * ScaledLength(a + 90.0, sx, sy));
            // Toggled, not set: a text already mirrored inside the block reads normally again
            // after a second mirroring.
            if (sx < 0) e.SetByte(meta::Mirrored, e.Byte(meta::Mirrored) ^ 1);
            if (sy < 0) e.SetByte(meta::UpsideDown, e.Byte(meta::UpsideDown) ^ 1);
            break;
        }
        case MetaItemKind::Solid:
        case MetaItemKind::Trace:
            for (size_t offset : {meta::X, meta::Corner2X, meta::Corner3X, meta::Corner4X})
                TransformAt(e, offset, t);
            break;
        case MetaItemKind::ArcSegment: {
            TransformAt(e, meta::X, t);
            ScaleRadii(e, meta::SegmentRotation, sx, sy);
            e.SetReal(meta::SegmentStartAngleWidth,
                      e.Real(meta::SegmentStartAngleWidth) *
                          ScaledLength(e.Real(meta::SegmentStartAngle) + 90.0, sx, sy));
            e.SetReal(meta::SegmentEndAngleWidth,
                      e.Real(meta::SegmentEndAngleWidth) *
                          ScaledLength(e.Real(meta::SegmentEndAngle) + 90.0, sx, sy));
            e.SetReal(meta::SegmentRotation,
                      ScaledAngle(e.Real(meta::SegmentRotation), sx, sy) + t.rotation);
            // As for an arc, but the widths change places with the angles, so that each stays at
            // its own end: start 0 with width 1 and end 90 with width 3 become start -90 with
            // width 3 and end 0 with width 1.
            if (sx * sy < 0) {
                const double start = e.Real(meta::SegmentStartAngle);
                e.SetReal(meta::SegmentStartAngle, -e.Real(meta::SegmentEndAngle));
                e.SetReal(meta::SegmentEndAngle, -start);
                const double w = e.Real(meta::SegmentStartAngleWidth);
                e.SetReal(meta::SegmentStartAngleWidth, e.Real(meta::SegmentEndAngleWidth));
                e.SetReal(meta::SegmentEndAngleWidth, w);
            }
            break;
        }
        case MetaItemKind::StraightSegment: {
            TransformAt(e, meta::X, t);
            TransformAt(e, meta::SegmentEndX, t);
            // With scales of equal size the width grows alike in every direction, so the segment's
            // direction is needed only when they differ: -2 and 2 give the factor 2.
            double f = std::fabs(sx);
            if (std::fabs(std::fabs(sx) - std::fabs(sy)) > GeometryEpsilon) {
                const RealPoint a = e.First(), b = e.Point(meta::SegmentEndX);
                const double theta = VectorAngle(b.x - a.x, b.y - a.y);
                f = std::hypot(std::sin(theta) * sx, std::cos(theta) * sy);
            }
            e.SetReal(meta::SegmentStartWidth, e.Real(meta::SegmentStartWidth) * f);
            e.SetReal(meta::SegmentEndWidth, e.Real(meta::SegmentEndWidth) * f);
            break;
        }
        case MetaItemKind::Vertex:
            FatalImportError(Cp("Vertex in META-Format unmöglich !"));
        // Copying does not lead here: ExpandBlockReference drops Insert and Dimension items before
        // it transforms the rest.
        case MetaItemKind::Dimension:
            FatalImportError(Cp("DIMENSION muss zerlegt werden "));
        default:
            break;
    }
}

bool TooManyCopies(const MetaItem& reference, uint64_t itemsPerCell) {
    // Widened before the multiplication below. A stored -1 means no columns or rows; such a
    // reference costs nothing, and the loops of ExpandBlockReference do not run for it either.
    const int64_t columns = reference.I16(meta::ColumnsMinus1) + 1;
    const int64_t rows = reference.I16(meta::RowsMinus1) + 1;
    if (columns <= 0 || rows <= 0) return false;
    // At most 32768 x 32768 cells times 2^32 items: no overflow. A cell of an empty block
    // costs as much as one copy.
    const uint64_t copies =
        static_cast<uint64_t>(columns * rows) * std::max<uint64_t>(itemsPerCell, 1);
    uint64_t& made = BlockExpansion().copiesMade;
    // Compares with what is left instead of adding first, and the min keeps the subtraction from
    // going below zero. With 1999000 copies made, 40 x 30 cells of one item (1200) exceed the
    // remaining 1000 and are refused; exactly 1000 would pass. A refused reference is not added to
    // the count.
    if (copies <= MaxCopiesOfAnImport - std::min(made, MaxCopiesOfAnImport)) {
        made += copies;
        return false;
    }
    ReportLineError(Cp("INSERT-Feld zu groß"));
    return true;
}

void ExpandBlockReference(MetaItem& item, const ItemEmitter& emit) {
    const bool dimension = item.Kind() == MetaItemKind::Dimension;
    if (!dimension && item.Kind() != MetaItemKind::Insert) return;
    // One number for the reference and all of its copies, so that they can be recognised as
    // belonging together. It is taken even when the block turns out to be missing.
    const uint16_t serial = NextSerialNumber();
    item.SetSerialNumber(serial);
    MetaItem ref;
    uint16_t dimensionNumber = 0;
    std::string dimensionText;
    if (dimension) {
        // A dimension is treated as an Insert of its block at scale 1. The fields not set here,
        // among them rotation and array counts, keep the values of a new MetaItem.
        ref.SetText(meta::InsertBlockName, meta::BlockNameCapacity, item.BlockName());
        ref.SetFirst(item.First());
        ref.SetReal(meta::ScaleX, 1.0);
        ref.SetReal(meta::ScaleY, 1.0);
        ref.SetKind(MetaItemKind::Insert);
        dimensionNumber = NextDimensionNumber();
        ref.SetDimensionNumber(dimensionNumber);
        dimensionText = item.Text(meta::DimensionText, meta::DimensionTextCapacity);
    } else {
        ref = item;
        ref.SetDimensionNumber(0);
    }
    // Checked before the first copy is emitted, so a reference yields either all its copies or
    // none. The count relies on an up-to-date itemCount.
    const BlockDescriptor* block = FindBlock(ref.BlockName());
    if (block == nullptr || TooManyCopies(ref, block->itemCount)) return;
    const int columns = ref.I16(meta::ColumnsMinus1) + 1;
    const int rows = ref.I16(meta::RowsMinus1) + 1;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            BlockTransform t;
            t.insertion = CellOrigin(ref, i, j);
            t.rotation = ref.Real(meta::InsertRotation);
            t.scaleX = ref.Real(meta::ScaleX);
            t.scaleY = ref.Real(meta::ScaleY);
            // The item comes by value: the changes below apply to the copy, and the block's stored
            // item stays fit for the next cell.
            ForEachBlockItem(*block, [&](MetaItem e) {
                // References left in a block name a block that is missing: nothing to copy.
                if (e.Kind() == MetaItemKind::Insert || e.Kind() == MetaItemKind::Dimension) return;
                // Items of a dimension's block take level and line type from the dimension itself,
                // not from the block.
                if (dimension) {
                    e.SetLevel(item.Level());
                    e.SetLineType(item.LineType());
                    if (e.Kind() == MetaItemKind::Text && !dimensionText.empty()) {
                        std::string text = dimensionText;
                        // The first "<>" stands for the text found in the block: "<> mm" over a
                        // piece "25" gives "25 mm". A dimension text without it replaces the piece
                        // entirely.
                        if (const size_t p = text.find("<>"); p != std::string::npos) {
                            text.replace(p, 2, e.Text(meta::TextPiece, meta::TextPieceCapacity));
                        }
                        e.SetText(meta::TextPiece, meta::TextPieceCapacity, text);
                        // Cleared so that just the first text of the block is replaced; later ones
                        // keep their own wording.
                        dimensionText.clear();
                    }
                }
                TransformItem(e, t);
                // These overwrite numbers the item got when an inner reference was expanded:
                // copies carry the numbers of the outermost reference.
                e.SetDimensionNumber(dimensionNumber);
                e.SetSerialNumber(serial);
                emit(e);
            });
        }
    }
}

namespace {

// Counts a block's nodes anew and finds its last one.
void RecountBlock(BlockDescriptor& block) {
    // Follows the links to their end without using the old itemCount, which is out of date after
    // insertions. An empty block ends with count 0 and a null lastItem.
    uint32_t count = 0;
    ItemLink last;
    for (ItemLink link = block.firstItem; !link.IsNull(); link = ReadNode(link).Next()) {
        last = link;
        ++count;
    }
    block.itemCount = count;
    block.lastItem = last;
}

void ExpandReferencesIn(BlockDescriptor& block) {
    ItemLink link = block.firstItem;
    while (!link.IsNull()) {
        const ItemNode node = ReadNode(link);
        // Taken before the expansion, so that the walk goes on behind the inserted copies and does
        // not visit them.
        const ItemLink following = node.Next();
        MetaItem item = node.Item();
        if (item.Kind() == MetaItemKind::Insert || item.Kind() == MetaItemKind::Dimension) {
            // The first copy takes the reference's node; the others follow it in the order
            // they come, so that the segments of a polyline stay in their order.
            bool first = true;
            ItemLink previous = link;
            ExpandBlockReference(item, [&](const MetaItem& e) {
                if (first) {
                    // The node is read and written back with just its item exchanged, which keeps
                    // its link to the next node.
                    ItemNode replaced = ReadNode(link);
                    replaced.SetItem(e);
                    WriteNode(link, replaced);
                    first = false;
                } else {
                    InsertItemAfter(e, previous);
                    // Moves on to the copy just inserted. Were previous to stay, later copies
                    // would land in front of earlier ones; this way a reference between A and B
                    // with copies 1, 2, 3 gives A, 1, 2, 3, B.
                    previous = ReadNode(previous).Next();
                }
            });
        }
        // A reference that emitted nothing keeps its node unchanged.
        link = following;
    }
}

}  // namespace

void ExpandNestedReferences() {
    const uint16_t levels = ComputeNestingLevels();
    // Lower levels come first: if C refers to B and B to A, B must hold A's items before C copies
    // B, since ExpandBlockReference does not descend into references itself.
    for (uint16_t v = 2; v <= levels; ++v) {
        for (BlockDescriptor& block : MetaItems().blocks) {
            if (block.nestingLevel != v) continue;
            ExpandReferencesIn(block);
            // Counted at once: a block of a higher level copies all of it.
            RecountBlock(block);
        }
    }
    // Also covers the blocks the loop above passed over, so that every itemCount and lastItem
    // matches its list.
    for (BlockDescriptor& block : MetaItems().blocks) RecountBlock(block);
}

// Needs the references in the blocks resolved beforehand: one still present would read the box of
// a block that this pass may not have reached yet. Empty blocks keep their old extents, which is
// why ItemExtents tests itemCount before using them.
void ComputeBlockExtents() {
    for (BlockDescriptor& block : MetaItems().blocks) {
        if (block.itemCount == 0) continue;
        Extents box;
        ForEachBlockItem(block, [&](const MetaItem& e) { ItemExtents(e, box); });
        block.extentsMin = box.min;
        block.extentsMax = box.max;
    }
}

namespace {

// The length of a text piece in its source font, in units of the text height times the
// width factor times 1.1; 0 when the font has no reference size.
double TextLength(const MetaItem& e) {
    // The clamp keeps the index inside the three font tables whatever number the item holds.
    const int font = std::clamp<int>(e.I16(meta::FontNumber), 0, 2);
    const FontWidthTable& widths = SourceFontWidths()[static_cast<size_t>(font)];
    // Entry 0 holds the reference size and is the divisor below. Without it the text counts with
    // its insertion point alone.
    if (widths[0] == 0) return 0.0;
    double sum = 0;
    // The cast matters for characters above 127, which would give a wrong index where char is
    // signed.
    for (char c : e.Text(meta::TextPiece, meta::TextPieceCapacity))
        sum += widths[static_cast<uint8_t>(c)];
    // With a sum of 300, a reference size of 100, height 2.5 and width factor 1 the length is 300
    // / 100 * 2.5 * 1.1 = 8.25.
    return sum / widths[0] * e.Real(meta::TextHeight) * e.Real(meta::WidthFactor) * 1.1;
}

}  // namespace

void ItemExtents(const MetaItem& e, Extents& box) {
    switch (e.Kind()) {
        case MetaItemKind::Line:
            box.Widen(e.First());
            box.Widen(e.Point(meta::LineEndX));
            break;
        case MetaItemKind::StraightSegment:
            box.Widen(e.First());
            box.Widen(e.Point(meta::SegmentEndX));
            break;
        case MetaItemKind::Circle:
        case MetaItemKind::Arc: {
            // The larger radius in all directions holds the ellipse at any rotation. An arc is
            // given the box of its full curve, which can be larger than the arc.
            const double r = std::max(e.Real(meta::RadiusX), e.Real(meta::RadiusY));
            const RealPoint c = e.First();
            box.Widen({c.x - r, c.y - r});
            box.Widen({c.x + r, c.y - r});
            box.Widen({c.x - r, c.y + r});
            box.Widen({c.x + r, c.y + r});
            break;
        }
        case MetaItemKind::ArcSegment: {
            SetRotation(e.Real(meta::SegmentRotation));
            const RealPoint c = e.First();
            const double start = e.Real(meta::SegmentStartAngle);
            const double end = e.Real(meta::SegmentEndAngle);
            // Both ends and the middle enter the box, for 0 to 90 degrees the points at 0, 90 and
            // 45. They are computed on the ellipse's own axes and then rotated.
            for (double t : {start, end, (start + end) / 2}) {
                double x = 0, y = 0;
                EllipsePoint(e.Real(meta::SegmentRadiusX), e.Real(meta::SegmentRadiusY), t, x, y);
                ApplyRotation(x, y);
                box.Widen({c.x + x, c.y + y});
            }
            break;
        }
        case MetaItemKind::Text:
        case MetaItemKind::Attrib: {
            const RealPoint p = e.First();
            box.Widen(p);
            double w = TextLength(e);
            // A mirrored text runs backwards from its insertion point: at rotation 0 a length of
            // 8.25 ends at p.x - 8.25.
            if (e.Byte(meta::Mirrored) != 0) w = -w;
            double dx = w, dy = 0;
            SetRotation(e.Real(meta::TextRotation));
            ApplyRotation(dx, dy);
            box.Widen({p.x + dx, p.y + dy});
            break;
        }
        case MetaItemKind::Solid:
        case MetaItemKind::Trace:
            for (size_t offset : {meta::X, meta::Corner2X, meta::Corner3X, meta::Corner4X})
                box.Widen(e.Point(offset));
            break;
        case MetaItemKind::Insert: {
            const BlockDescriptor* block = FindBlock(e.BlockName());
            if (block == nullptr || block->itemCount == 0) break;
            const RealPoint lo = block->extentsMin, hi = block->extentsMax;
            const double sx = e.Real(meta::ScaleX), sy = e.Real(meta::ScaleY);
            const int columns = e.I16(meta::ColumnsMinus1) + 1;
            const int rows = e.I16(meta::RowsMinus1) + 1;
            // The cell origins lie on a parallelogram: its corner cells give the box of
            // them all, however large the array.
            for (int i : {0, columns - 1}) {
                for (int j : {0, rows - 1}) {
                    if (i < 0 || j < 0) continue;
                    const RealPoint origin = CellOrigin(e, i, j);
                    SetRotation(e.Real(meta::InsertRotation));
                    // All four corners are needed, because after rotation or a negative scale any
                    // of them may be the outermost.
                    for (const RealPoint& corner :
                         {lo, RealPoint{hi.x, lo.y}, hi, RealPoint{lo.x, hi.y}}) {
                        double x = corner.x * sx, y = corner.y * sy;
                        ApplyRotation(x, y);
                        box.Widen({origin.x + x, origin.y + y});
                    }
                }
            }
            break;
        }
        case MetaItemKind::Dimension: {
            const BlockDescriptor* block = FindBlock(e.BlockName());
            if (block == nullptr || block->itemCount == 0) break;
            const RealPoint p = e.First();
            // The block's box is merely moved, matching ExpandBlockReference, which inserts a
            // dimension's block at scale 1.
            box.Widen({p.x + block->extentsMax.x, p.y + block->extentsMax.y});
            box.Widen({p.x + block->extentsMin.x, p.y + block->extentsMin.y});
            break;
        }
        case MetaItemKind::Vertex:
            FatalImportError(Cp("Vertex-Item unmöglich in META-Format "));
        default:
            break;
    }
}

// An item written by WriteMetaItem directly would be missing from the drawing's extents. For a
// kept Insert the block extents must already be computed.
void WriteDrawingItem(const MetaItem& item) {
    ItemExtents(item, BlockExpansion().drawingItems);
    WriteMetaItem(item);
}

bool ComputeDrawingExtents() {
    ReopenMetaFile();
    // Without items the drawing's corners are left as they were, so the caller has to heed the
    // result.
    if (MetaFileAtEnd()) return false;
    const Extents& box = BlockExpansion().drawingItems;
    RealPoint& min = DrawingMin();
    RealPoint& max = DrawingMax();
    min = box.min;
    max = box.max;
    // A drawing in the positive quadrant that starts near the origin gets the origin as its
    // lower-left corner. With max 100 a min of 40 counts as near (below 45), 50 does not; both
    // axes must pass. The tolerance of 1e-10 admits a zero blurred by rounding.
    if (max.x > 0 && max.y > 0 && min.x >= -1e-10 && min.y >= -1e-10 && 0.45 * max.x > min.x &&
        0.45 * max.y > min.y)
        min = {0, 0};
    return true;
}

}  // namespace hp
