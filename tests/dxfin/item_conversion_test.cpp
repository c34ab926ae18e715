// The item queue and the converters of lines, arcs, texts and macro references, with
// scale 1 and origin (0, 0) unless a test says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "dxfin/group_reader.h"
#include "dxfin/item_queue.h"
#include "dxfin/meta_items.h"
#include "frame/ends.h"
#include "frame/fonts.h"
#include "frame/text_flags.h"
#include "platform/program_end.h"

namespace hp {
namespace {

// Base of the item builders below. Fields that are not set here keep the values of a new MetaItem.
MetaItem Item(MetaItemKind kind, RealPoint first = {}) {
    MetaItem item;
    item.SetKind(kind);
    item.SetFirst(first);
    return item;
}

// LineEndX names the start of a whole point, so SetPoint fills the y of the end as well.
MetaItem LineItem(RealPoint a, RealPoint b) {
    MetaItem item = Item(MetaItemKind::Line, a);
    item.SetPoint(meta::LineEndX, b);
    return item;
}

// The defaults, height 10 and width factor 1, leave height and letter form unchanged when the
// source ratio is 1.
MetaItem TextItem(const std::string& text, double height = 10, double widthFactor = 1) {
    MetaItem item = Item(MetaItemKind::Text, {100, 200});
    item.SetReal(meta::TextHeight, height);
    item.SetReal(meta::WidthFactor, widthFactor);
    item.SetText(meta::TextPiece, meta::TextPieceCapacity, text);
    return item;
}

// Column and row counts are left alone, which gives a single reference at (10, 20); the array
// tests set them afterwards.
MetaItem InsertItem(std::string_view block, double sx, double sy, double rotation = 0) {
    MetaItem item = Item(MetaItemKind::Insert, {10, 20});
    item.SetText(meta::InsertBlockName, meta::BlockNameCapacity, block);
    item.SetReal(meta::ScaleX, sx);
    item.SetReal(meta::ScaleY, sy);
    item.SetReal(meta::InsertRotation, rotation);
    return item;
}

// The converters work on program-wide state: fonts, block lists, scale and the cached width ratio.
// SetUp brings it to a known start, a test changes what it needs, and Convert sends items through
// a queue of its own and collects the records in the order in which they come out.
class ConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetConversion();
        ResetFonts();
        ResetMetaItems();
        ResetProgramEnd();
        ResetBlockLists();
        // Both font numbers get the same character set, so a text in font 2 differs from font 1 by
        // its flag and not by its widths.
        LoadCharSet(std::string(HP_SOURCE_DIR) + "/data/TRV.CHR", 1);
        LoadCharSet(std::string(HP_SOURCE_DIR) + "/data/TRV.CHR", 2);
        // Has to follow the loading, because the source widths are computed from the advance
        // widths of character set 1.
        SetSourceRatio(1.0);
    }
    void TearDown() override {
        ReleaseBlockLists();
        ResetFonts();
        ResetConversion();
    }

    // Source fonts whose widths are `ratio` times those of the drawing's character set
    // (widths in hundredths of eighths, reference size 800).
    void SetSourceRatio(double ratio) {
        for (FontWidthTable& t : SourceFontWidths()) {
            // Entry 0 holds the reference size and not a width, so the loop starts at character 1.
            t[0] = 800;
            for (int c = 1; c < 256; ++c)
                t[static_cast<size_t>(c)] = static_cast<uint16_t>(std::lround(
                    ratio * 100 * FontCharSet(1).AdvanceWidth(static_cast<uint8_t>(c))));
        }
        // Short texts use a cached ratio; without this they would go on with the one from the
        // former widths.
        Conversion().fontRatioValid = false;
    }

    // Converts the items with the end flag set (all of them).
    std::vector<DrawingRecord> Convert(const std::vector<MetaItem>& items, RealPoint origin = {}) {
        std::vector<DrawingRecord> out;
        const RecordSink sink = [&out](const DrawingRecord& r) { out.push_back(r); };
        ItemQueue queue;
        ClearItemQueue(queue);
        for (const MetaItem& i : items) PutItem(queue, i);
        // Without the flag a call converts one item and leaves the rest in the queue.
        queue.SetEndFlag(true);
        ConvertQueuedItems(queue, origin, sink);
        // Items that give no record must leave the queue too.
        EXPECT_EQ(queue.Count(), 0);
        return out;
    }
};

// Serial numbers stand for the items, so each check shows which item lies in which slot.
TEST(ItemQueue, NineSlotsWrapAndPeekFollowsTheOutIndex) {
    ItemQueue q;
    ClearItemQueue(q);
    // Nine items of 85 bytes take 765, which leaves 7 bytes for the rest of the queue's state.
    EXPECT_EQ(sizeof q.bytes, 772u);
    MetaItem taken;
    // Fill, take 5, put 5 more: the indexes wrap from 8 to 0.
    for (uint16_t i = 1; i <= 9; ++i) {
        MetaItem m;
        m.SetSerialNumber(i);
        PutItem(q, m);
    }
    EXPECT_EQ(q.Count(), 9);
    // Slots 0 to 8 are filled, and the index after 8 is 0 again.
    EXPECT_EQ(q.InIndex(), 0);
    // Each take overwrites taken, so after the loop it holds the fifth item, the oldest being
    // taken first.
    for (int i = 1; i <= 5; ++i) TakeItem(q, taken);
    EXPECT_EQ(taken.SerialNumber(), 5);
    // Positions count from 1 at the out index, now 5: position 1 is slot 5 with item 6, and
    // position 4 is slot (5 + 4 - 1) mod 9 = 8 with item 9.
    EXPECT_EQ(q.Slot(PeekSlot(q, 1)).SerialNumber(), 6);
    EXPECT_EQ(q.Slot(PeekSlot(q, 4)).SerialNumber(), 9);
    for (uint16_t i = 10; i <= 14; ++i) {
        MetaItem m;
        m.SetSerialNumber(i);
        PutItem(q, m);
    }
    // The in index now equals the out index although the queue is full. Equal indexes alone do not
    // tell full from empty; the count does.
    EXPECT_EQ(q.InIndex(), 5);
    // (5 + 5 - 1) mod 9 = 0, the first slot filled after the wrap.
    EXPECT_EQ(q.Slot(PeekSlot(q, 5)).SerialNumber(), 10);
    EXPECT_EQ(PeekSlot(q, 9), 4);  // (5 + 9 - 1) mod 9
    EXPECT_EQ(q.Count(), 9);
}

// The end flag is left unset here, so the second line has to stay in the queue after the call.
TEST_F(ConversionTest, WithoutEndFlagOneItemIsTakenPerCall) {
    std::vector<DrawingRecord> out;
    const RecordSink sink = [&out](const DrawingRecord& r) { out.push_back(r); };
    ItemQueue q;
    ClearItemQueue(q);
    PutItem(q, LineItem({0, 0}, {10, 0}));
    PutItem(q, LineItem({0, 0}, {20, 0}));
    ConvertQueuedItems(q, {}, sink);
    ASSERT_EQ(out.size(), 1u);
    // An end at x = 10 marks the line that was put in first.
    EXPECT_EQ(out[0].X2(), 10);
    EXPECT_EQ(q.Count(), 1);
}

// Coordinates become (value - origin) * scale, rounded to whole units. A line whose two ends round
// to the same point gives no record.
TEST_F(ConversionTest, LineFieldsScaleOriginAndDegenerateEnds) {
    CoordinateScale() = 4;
    MetaItem line = LineItem({10.1, 20}, {35, 20.2});
    line.SetLevel(9);
    line.SetLineType(2);
    line.SetSerialNumber(77);
    MetaItem dim = LineItem({10, 10}, {12, 10});
    // A dimension number other than 0 is what turns a plain line into a dimension line.
    dim.SetDimensionNumber(5);
    // Ends 0.05 apart: 0.2 and 0.4 units from the origin both round to 0.
    const MetaItem together = LineItem({10.05, 10}, {10.1, 10});
    const auto out = Convert({line, dim, together}, RealPoint{10, 10});
    // Three items went in; the one with coinciding ends is missing.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].ElementType(), ElementType::Line);
    EXPECT_EQ(out[0].X(), 0);  // (10.1 - 10) * 4 = 0.4
    EXPECT_EQ(out[0].Y(), 40);
    // (35 - 10) * 4 = 100; for the y below, (20.2 - 10) * 4 = 40.8 rounds to 41.
    EXPECT_EQ(out[0].X2(), 100);
    EXPECT_EQ(out[0].Y2(), 41);
    EXPECT_EQ(out[0].Level(), 9);
    EXPECT_EQ(out[0].LineType(), 2);
    EXPECT_EQ(out[0].SerialNumber(), 77);
    EXPECT_EQ(out[0].LinePenWidth(), 0);
    EXPECT_EQ(out[1].ElementType(), ElementType::DimensionLine);
    EXPECT_EQ(out[1].LineDimensionNumber(), 5);
}

// An arc keeps its angles, a circle has its own angles replaced by 0 to 360, and a radius that
// rounds to 0 drops the item.
TEST_F(ConversionTest, ArcAnglesCircleAndDimensionArc) {
    MetaItem arc = Item(MetaItemKind::Arc, {50, 60});
    arc.SetReal(meta::RadiusX, 10);
    arc.SetReal(meta::RadiusY, 10);
    arc.SetReal(meta::StartAngle, 350);
    // An end beyond 360 is meant to stay so: 350 to 370 is an arc of 20 degrees across the zero
    // direction.
    arc.SetReal(meta::EndAngle, 370);
    MetaItem circle = Item(MetaItemKind::Circle, {5, 5});
    circle.SetReal(meta::RadiusX, 2.4);
    circle.SetReal(meta::RadiusY, 1.6);
    // Angles that a circle must ignore; the record still runs from 0 to 360.
    circle.SetReal(meta::StartAngle, 30);
    circle.SetReal(meta::EndAngle, 40);
    circle.SetReal(meta::ArcRotation, -90);
    circle.SetDimensionNumber(3);
    // Radius 0.4 rounds to 0, so this circle gives no record and the closed arc becomes out[2].
    MetaItem zero = Item(MetaItemKind::Circle, {5, 5});
    zero.SetReal(meta::RadiusX, 0.4);
    zero.SetReal(meta::RadiusY, 0.4);
    MetaItem closed = arc;
    closed.SetReal(meta::EndAngle, 350);  // start = end after rounding: a full turn of 0
    closed.SetReal(meta::StartAngle, 350);
    const auto out = Convert({arc, circle, zero, closed});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].ElementType(), ElementType::Arc);
    EXPECT_EQ(out[0].StartAngle(), 350);
    EXPECT_EQ(out[0].EndAngle(), 370);
    EXPECT_EQ(out[0].RadiusX(), 10);
    EXPECT_EQ(out[0].X(), 50);
    EXPECT_EQ(out[1].ElementType(), ElementType::DimensionArc);
    EXPECT_EQ(out[1].ArcDimensionNumber(), 3);
    EXPECT_EQ(out[1].StartAngle(), 0);
    EXPECT_EQ(out[1].EndAngle(), 360);
    // 2.4 rounds down and 1.6 rounds up, so the two different radii meet at 2.
    EXPECT_EQ(out[1].RadiusX(), 2);
    EXPECT_EQ(out[1].RadiusY(), 2);
    // A negative rotation is brought into the full circle: -90 + 360 = 270.
    EXPECT_EQ(out[1].Angle(), 270);
    // Equal rounded ends make a full turn from the start.
    EXPECT_EQ(out[2].StartAngle(), 350);
    EXPECT_EQ(out[2].EndAngle(), 710);
}

// A record holds 15 characters, or 14 when it also carries a dimension number. A longer text goes
// on in a second record: 20 characters split into 15 + 5, or into 14 + 6 for a dimension. Thirty
// characters of a dimension give two pieces of 14 and no third record.
TEST_F(ConversionTest, LongTextsArePlacedEndToEndInPiecesOfTheRecordSize) {
    struct Case {
        std::string text;
        uint16_t dimension;
        // Expected length of each record's text, in output order; the number of entries is the
        // expected number of records.
        std::vector<size_t> pieces;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", 0, {15, 5}},
        {"ABCDEFGHIJKLMNOPQRST", 4, {14, 6}},
        {std::string(30, 'W'), 4, {14, 14}},
        {"ABCDEFGHIJKLMNO", 0, {15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " dimension " + std::to_string(c.dimension));
        MetaItem item = TextItem(c.text);
        // At 90 degrees the second piece moves in y alone, so the x values can be compared
        // exactly.
        item.SetReal(meta::TextRotation, 90);
        item.SetDimensionNumber(c.dimension);
        const auto out = Convert({item});
        ASSERT_EQ(out.size(), c.pieces.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].Text().size(), c.pieces[i]);
            EXPECT_EQ(out[i].ElementType(),
                      c.dimension ? ElementType::DimensionText : ElementType::Text);
            if (c.dimension != 0) {
                EXPECT_EQ(out[i].TextDimensionNumber(), c.dimension);
            }
        }
        EXPECT_EQ(out[0].Text(), c.text.substr(0, c.pieces[0]));
        if (out.size() == 2) {
            // Straight up (90 degrees) by the width of the first piece.
            const double w = TextWidth(out[0].TextFlags(), out[0].Text()) * out[0].TextHeight();
            EXPECT_EQ(out[1].X(), out[0].X());
            EXPECT_EQ(out[1].Y(), out[0].Y() + std::lround(w));
            EXPECT_EQ(out[1].Text(), c.text.substr(c.pieces[0], c.pieces[1]));
        }
    }
}

// The wanted width is the font ratio times the width factor. At 0.75 the condensed letters take up
// the difference and the height stays 10; at 2.0 the letters stay normal and the height doubles to
// 20. Texts of six letters count as long here, those of four and two as short.
TEST_F(ConversionTest, WidthRatioCondensedRuleAndTheCachedRatioOfShortTexts) {
    struct Case {
        double sourceRatio, widthFactor;
        std::string text;
        double height;
        bool condensed;
    };
    const Case cases[] = {
        {1.0, 1.0, "ABCDEF", 10.0, false},
        {0.75, 1.0, "ABCDEF", 10.0, true},  // 0.75 -> 1.0 condensed
        {1.0, 0.75, "ABCDEF", 10.0, true},  // the width factor counts for long texts
        {1.0, 2.0, "ABCDEF", 20.0, false},
        {1.0, 0.75, "ABCD", 10.0, false},  // a short text takes the font's ratio
        {0.75, 2.0, "AB", 10.0, true},     // ... and never its width factor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceRatio << " " << c.widthFactor << " " << c.text);
        // Needed for each case: besides the widths it clears the cached ratio, which the short
        // texts would otherwise take from an earlier case.
        SetSourceRatio(c.sourceRatio);
        const auto out = Convert({TextItem(c.text, 10, c.widthFactor)});
        ASSERT_EQ(out.size(), 1u);
        // The source widths are rounded to whole numbers in the table, so the ratio, and with it
        // the height, is only nearly exact.
        EXPECT_NEAR(out[0].TextHeight(), c.height, 0.05);
        EXPECT_EQ((out[0].TextFlags() & TextFlags::Condensed) != 0, c.condensed);
        EXPECT_NE(out[0].TextFlags() & TextFlags::Proportional, 0);
    }
}

// The first conversion stores ratio 0.75. The widths then change to 1.0, but a valid flag makes
// the short text use the stored value, so it still comes out condensed.
TEST_F(ConversionTest, CachedRatioIsKeptForTheProgramRun) {
    SetSourceRatio(0.75);
    Convert({TextItem("AB")});
    SetSourceRatio(1.0);
    // SetSourceRatio has just cleared the flag; setting it again brings back the ratio of the
    // first conversion.
    Conversion().fontRatioValid = true;  // what a later import finds
    const auto out = Convert({TextItem("AB")});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(out[0].TextFlags() & TextFlags::Condensed, 0);
}

// Upside down adds a half turn, 30 + 180 = 210, and reverses the mirroring, so mirrored and upside
// down together leave no mirror flag. An oblique value of 9 gives italics and 8 does not.
TEST_F(ConversionTest, TextFlagsAngleAndDroppedTexts) {
    struct Case {
        uint8_t mirrored, upsideDown;
        int16_t oblique, font;
        int angle;
        uint8_t flags;  // besides proportional
    };
    const Case cases[] = {
        {0, 1, 0, 0, 210, TextFlags::Mirrored},
        {1, 1, 0, 0, 210, 0},
        {1, 0, 0, 0, 30, TextFlags::Mirrored},
        {0, 0, 9, 2, 30, TextFlags::Italic | TextFlags::SecondFont},
        {0, 0, 8, 1, 30, 0},
        {0, 0, 0, 7, 30, 0},  // a font outside the tables counts as font 0
    };
    for (const Case& c : cases) {
        MetaItem item = TextItem("ABCDEF");
        item.SetReal(meta::TextRotation, 30);
        item.SetByte(meta::Mirrored, c.mirrored);
        item.SetByte(meta::UpsideDown, c.upsideDown);
        item.SetI16(meta::Oblique, c.oblique);
        item.SetI16(meta::FontNumber, c.font);
        item.SetLevel(12);
        // A line type other than 0, so that the check for a solid text below means something.
        item.SetLineType(1);
        const auto out = Convert({item});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].Angle(), c.angle);
        EXPECT_EQ(out[0].TextFlags(), TextFlags::Proportional | c.flags);
        EXPECT_EQ(out[0].Level(), 12);
        EXPECT_EQ(out[0].LineType(), 0);  // texts are solid
    }
    // Height 0.5 or less, or no text: nothing.
    EXPECT_TRUE(Convert({TextItem("ABCDEF", 0.5), TextItem("")}).empty());
}

// Of the six items only the first two give records, 1 + 6 = 7. Names beginning with *, blocks with
// flag 1, unknown blocks and scales near zero give none.
TEST_F(ConversionTest, MacroReferenceScaleMirrorAndArrayColumnByColumn) {
    AddBlock("TUER");
    AddBlock("*U1");
    // Has no * in its name, so only the flag can keep it out.
    AddBlock("ANON")->flags = 1;

    // A record has one scale, whose minus sign mirrors x. Mirroring y is the same as mirroring x
    // and adding a half turn, so (2, -2) at 30 degrees becomes scale -2 at 30 - 180 = -150.
    MetaItem mirrored = InsertItem("TUER", 2, -2, 30);
    MetaItem array = InsertItem("TUER", 1, 1);
    // The fields hold the count less one: 2 and 1 mean three columns of two rows, six references.
    array.SetI16(meta::ColumnsMinus1, 2);
    array.SetI16(meta::RowsMinus1, 1);
    array.SetReal(meta::ColumnSpacing, 100);
    array.SetReal(meta::RowSpacing, 50);
    array.SetSerialNumber(9);
    const auto out = Convert({mirrored, array, InsertItem("*U1", 1, 1), InsertItem("ANON", 1, 1),
                              InsertItem("MISSING", 1, 1), InsertItem("TUER", 1e-5, 1e-4)});
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0].ElementType(), ElementType::MacroRef);
    EXPECT_EQ(out[0].MacroName(), "TUER");
    // No level was set on the item; the expected 7 comes from the conversion.
    EXPECT_EQ(out[0].Level(), 7);
    EXPECT_DOUBLE_EQ(out[0].Scale(), -2);
    EXPECT_EQ(out[0].Angle(), 30 - 180);
    EXPECT_EQ(out[0].X(), 10);
    EXPECT_EQ(out[0].Y(), 20);
    // Rows run fastest: both cells of a column come before the next column.
    const int expected[6][2] = {{10, 20}, {10, 70}, {110, 20}, {110, 70}, {210, 20}, {210, 70}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(out[1 + k].X(), expected[k][0]) << k;
        EXPECT_EQ(out[1 + k].Y(), expected[k][1]) << k;
        // All cells of an array share the serial number of the one reference they came from.
        EXPECT_EQ(out[1 + k].SerialNumber(), 9);
        EXPECT_DOUBLE_EQ(out[1 + k].Scale(), 1);
    }
}

// The offsets of the cells turn with the reference, not only the cells themselves. Cell (0, 1)
// lies at (10 - 50, 20) = (-40, 20).
TEST_F(ConversionTest, ArrayCellsTurnWithTheReference) {
    AddBlock("TUER");
    MetaItem array = InsertItem("TUER", 1, 1, 90);
    array.SetI16(meta::ColumnsMinus1, 1);
    array.SetI16(meta::RowsMinus1, 1);
    array.SetReal(meta::ColumnSpacing, 100);
    array.SetReal(meta::RowSpacing, 50);
    const auto out = Convert({array});
    ASSERT_EQ(out.size(), 4u);
    // (i * 100, j * 50) turned by 90 degrees: (-j * 50, i * 100).
    const int expected[4][2] = {{10, 20}, {-40, 20}, {10, 120}, {-40, 120}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(out[k].X(), expected[k][0]) << k;
        EXPECT_EQ(out[k].Y(), expected[k][1]) << k;
        EXPECT_EQ(out[k].Angle(), 90);
    }
}

// With normalising on, the reference point moves by the block's lower corner after that corner has
// been scaled, mirrored and turned, in this order.
TEST_F(ConversionTest, NormalisedOriginMovesTheReferenceToTheBlocksCorner) {
    AddBlock("STUHL")->extentsMin = {5, 10};
    NormaliseMacroOrigins() = true;
    // Scale 2, rotated 90: the corner (5, 10) * 2 = (10, 20) turned to (-20, 10).
    const auto plain = Convert({InsertItem("STUHL", 2, 2, 90)});
    ASSERT_EQ(plain.size(), 1u);
    // Ends at (-10, 30): the turned corner (-20, 10) added to the insertion point (10, 20).
    EXPECT_EQ(plain[0].X(), 10 - 20);
    EXPECT_EQ(plain[0].Y(), 20 + 10);
    // Mirrored (scale -1): the corner's x is negated first.
    const auto mirrored = Convert({InsertItem("STUHL", -1, 1)});
    ASSERT_EQ(mirrored.size(), 1u);
    EXPECT_EQ(mirrored[0].X(), 10 - 5);
    EXPECT_EQ(mirrored[0].Y(), 20 + 10);
}

// These two kinds have no converter in the queue; meeting one there is a fatal program error and
// not an item to skip.
TEST_F(ConversionTest, DimensionAndVertexItemsEndTheProgram) {
    for (MetaItemKind kind : {MetaItemKind::Dimension, MetaItemKind::Vertex}) {
        EXPECT_EQ(test::Ends([&] { Convert({Item(kind)}); }), 255);
        EXPECT_EQ(FatalErrorCode(), 1000);
        EXPECT_NE(FatalErrorText().find("in Metadatei unm"), std::string::npos);
        // Clears the recorded error, so that the second kind is not checked against the message of
        // the first.
        ResetProgramEnd();
    }
}

}  // namespace
}  // namespace hp
