// The temporary items: byte layout, block lists in memory and in $$DXF$$.BLK, macro file
// names, nesting levels, and the temporary files that never outlive the import.
#include "dxfin/meta_items.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dxfin/import_fixture.h"
#include "frame/ends.h"
#include "platform/cp437.h"

namespace hp::test {
namespace {

// The tests tell items apart by their coordinates, so each line gets its own.
MetaItem LineItem(double x1, double y1, double x2, double y2) {
    MetaItem m;
    m.SetKind(MetaItemKind::Line);
    m.SetFirst({x1, y1});
    m.SetPoint(meta::LineEndX, {x2, y2});
    return m;
}

// Only the block name matters to the nesting test; scales of 1 make it an ordinary reference.
MetaItem InsertItem(const std::string& block) {
    MetaItem m;
    m.SetKind(MetaItemKind::Insert);
    m.SetText(meta::InsertBlockName, meta::BlockNameCapacity, block);
    m.SetReal(meta::ScaleX, 1.0);
    m.SetReal(meta::ScaleY, 1.0);
    return m;
}

// Follows the links from the first node and copies each item. ReadNode takes links into memory and
// into the block file alike, so the walk is the same for both places.
std::vector<MetaItem> ItemsOf(const BlockDescriptor& d) {
    std::vector<MetaItem> items;
    for (ItemLink link = d.firstItem; !link.IsNull();) {
        const ItemNode node = ReadNode(link);
        items.push_back(node.Item());
        link = node.Next();
    }
    return items;
}

// Files in the working directory whose names begin like the temporary files.
std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> names;
    std::vector<DirEntry> entries;
    // Finds names of up to 15 characters: the 12 before the process number and three digits of it.
    // Such a short name is found again by the probe below, which does no harm as callers only ask
    // whether the list is empty.
    ListDirectory(dir, "*.*", entries);
    for (const DirEntry& e : entries)
        if (e.name.rfind("$$DXF$$.", 0) == 0) names.push_back(e.name);
    // ListDirectory leaves out names longer than 15 characters: look at the disk too.
    for (const char* prefix : {"$$DXF$$.MTA", "$$DXF$$.BLK"}) {
        const std::string probe = dir + "/" + prefix + "." + std::to_string(getpid());
        if (Exists(probe)) names.push_back(probe);
    }
    return names;
}

// Fixes the byte positions: level, line type, serial number, dimension number and kind fill bytes
// 0 to 7, the first point starts at 8, and the text has its length at 54 with the characters after
// it.
TEST(MetaItemLayout, FieldsSitAtTheirOffsetsLittleEndian) {
    MetaItem m;
    m.SetLevel(31);
    m.SetLineType(2);
    m.SetSerialNumber(0x1234);
    m.SetDimensionNumber(0xBEEF);
    m.SetKind(MetaItemKind::StraightSegment);
    m.SetReal(meta::X, 1.0);  // 0x3FF0000000000000
    m.SetText(meta::TextPiece, meta::TextPieceCapacity, "AB");
    EXPECT_EQ(m.bytes.size(), 85u);
    EXPECT_EQ(m.bytes[0], 31);
    EXPECT_EQ(m.bytes[1], 2);
    EXPECT_EQ(m.bytes[2], 0x34);
    EXPECT_EQ(m.bytes[3], 0x12);
    EXPECT_EQ(m.bytes[4], 0xEF);
    EXPECT_EQ(m.bytes[5], 0xBE);
    EXPECT_EQ(m.bytes[6], 31);
    EXPECT_EQ(m.bytes[7], 0);
    // The high bytes of 1.0, F0 and 3F, come last in bytes 8 to 15.
    EXPECT_EQ(m.bytes[14], 0xF0);
    EXPECT_EQ(m.bytes[15], 0x3F);
    EXPECT_EQ(m.bytes[54], 2);
    EXPECT_EQ(m.bytes[55], 'A');
    EXPECT_EQ(m.bytes[84], 0);

    ItemNode node;
    // A node is the item's 85 bytes, one byte for the place and four for the record number, 90 in
    // all. The low byte 4 of 0x01020304 therefore sits at 86 and the high byte 1 at 89.
    node.SetItem(m);
    node.SetNext({ItemLink::InBlockFile, 0x01020304});
    EXPECT_EQ(node.bytes.size(), 90u);
    EXPECT_EQ(node.bytes[85], 1);
    EXPECT_EQ(node.bytes[86], 4);
    EXPECT_EQ(node.bytes[89], 1);
    EXPECT_EQ(node.Item().bytes, m.bytes);
    // A link to record 0 of the block file is not null; all five bytes 0 are.
    EXPECT_FALSE((ItemLink{ItemLink::InBlockFile, 0}).IsNull());
    EXPECT_TRUE(ItemLink{}.IsNull());
}

// Takes from ImportTest the working directory, where the temporary files appear and are counted.
class MetaItemsTest : public ImportTest {};

// The same block lists built in memory and, with the memory figure lowered, in the block
// file: the same items in the same order, the first node at record 0.
TEST_F(MetaItemsTest, BlockListsInTheBlockFileGiveTheSameResults) {
    // Returns copies of the items, so the first result stays usable after the second build has
    // reset the lists.
    auto build = [] {
        ResetBlockLists();
        // This pointer is still used after the next AddBlock, so adding a block must not move the
        // descriptors already there.
        BlockDescriptor* a = AddBlock("a");
        BlockDescriptor* b = AddBlock("B");
        for (int i = 0; i < 5; ++i) {
            AppendBlockItem(LineItem(i, 0, i, 1), *a);
            AppendBlockItem(LineItem(0, i, 1, i), *b);
        }
        // An item linked in after the first node.
        InsertItemAfter(LineItem(9, 9, 9, 9), a->firstItem);
        std::vector<std::vector<MetaItem>> lists{ItemsOf(*a), ItemsOf(*b)};
        return lists;
    };
    const auto inMemory = build();
    EXPECT_FALSE(MetaItems().blockFileCreated);
    EXPECT_EQ(FindBlock("A")->firstItem.place, ItemLink::InMemory);

    SetMemoryBudget(NodeMemoryNeed);  // enough for descriptors, not for memory nodes
    const auto inFile = build();
    ASSERT_TRUE(MetaItems().blockFileCreated);
    const BlockDescriptor* a = FindBlock("A");
    EXPECT_EQ(a->firstItem, (ItemLink{ItemLink::InBlockFile, 0}));
    // The list has six items by now: the count covers the appended ones and not the one linked in
    // afterwards.
    EXPECT_EQ(a->itemCount, 5u);
    ASSERT_EQ(inFile.size(), inMemory.size());
    for (size_t i = 0; i < inFile.size(); ++i) {
        ASSERT_EQ(inFile[i].size(), inMemory[i].size());
        for (size_t j = 0; j < inFile[i].size(); ++j)
            EXPECT_EQ(inFile[i][j].bytes, inMemory[i][j].bytes);
    }
    // Index 1 is the place right after the first node, so the link was also changed correctly in
    // the file.
    EXPECT_EQ(inFile[0][1].First().x, 9.0);
    EXPECT_FALSE(Temporaries(work).empty());
    ReleaseBlockLists();
    EXPECT_TRUE(Temporaries(work).empty());
}

// One less than the need is already too little: the block is not added and the program ends.
TEST_F(MetaItemsTest, DescriptorsNeedTheirMemory) {
    SetMemoryBudget(DescriptorMemoryNeed - 1);
    EXPECT_EQ(Ends([] { AddBlock("X"); }), 255);
    EXPECT_EQ(FatalErrorText(), "Nicht genug Speicher zum Aufbau der Blocklisten");
}

// Names of up to eight characters are kept. Longer ones are cut to four and numbered, so the
// second SCHR gets 1. Slashes, backslashes, NUL and a leading dot become _: ../../X turns into
// _._.._X.
TEST_F(MetaItemsTest, MacroFileNames) {
    EXPECT_EQ(AddBlock("Schrankwand")->macroName, "SCHR0");
    EXPECT_EQ(AddBlock("SCHRANKTUER")->macroName, "SCHR1");
    EXPECT_EQ(AddBlock("TUER1")->macroName, "TUER1");
    EXPECT_EQ(AddBlock("ABCDEFGH")->macroName, "ABCDEFGH");
    // Names that could leave the library directory become plain file names.
    EXPECT_EQ(AddBlock("../../X")->macroName, "_._.._X");
    EXPECT_EQ(AddBlock("..")->macroName, "_.");
    EXPECT_EQ(AddBlock(".")->macroName, "_");
    EXPECT_EQ(AddBlock("A\\B")->macroName, "A_B");
    EXPECT_EQ(AddBlock("A/B")->macroName, "A_B0");  // made plain, it meets A\B
    // The length is given because the literal alone would end at the NUL.
    EXPECT_EQ(AddBlock(std::string("N\0L", 3))->macroName, "N_L");
    for (const BlockDescriptor& d : MetaItems().blocks) {
        EXPECT_EQ(d.macroName.find('/'), std::string::npos);
        EXPECT_NE(d.macroName, "..");
    }
}

// Four letters and the numbers 0 to 9999 make 10000 names of at most eight characters. The next
// block gets a null pointer and leaves the list as long as it was, so callers have to check the
// result.
TEST_F(MetaItemsTest, AllNumberedMacroNamesTakenRefusesTheBlock) {
    for (int i = 0; i < 10000; ++i) ASSERT_NE(AddBlock("LANGERNAME" + std::to_string(i)), nullptr);
    EXPECT_EQ(FindBlock("LANGERNAME9999")->macroName, "LANG9999");
    const size_t count = MetaItems().blocks.size();
    EXPECT_EQ(AddBlock("LANGERNAMEX"), nullptr);
    EXPECT_EQ(MetaItems().blocks.size(), count);
}

// A block is one level above the deepest block it inserts: 1, 2 and 3 for the chain. A missing
// block adds nothing, and a block that inserts itself stops at 5.
TEST_F(MetaItemsTest, NestingLevels) {
    BlockDescriptor* plain = AddBlock("PLAIN");
    AppendBlockItem(LineItem(0, 0, 1, 1), *plain);
    BlockDescriptor* one = AddBlock("ONE");
    AppendBlockItem(InsertItem("PLAIN"), *one);
    AppendBlockItem(InsertItem("MISSING"), *one);
    BlockDescriptor* two = AddBlock("TWO");
    AppendBlockItem(InsertItem("ONE"), *two);
    BlockDescriptor* self = AddBlock("SELF");
    // Two hundred self-references: a walk that followed each of them on every level would take 200
    // to the fourth power steps, so the test would also show a lack of bounds by its running time.
    for (int i = 0; i < 200; ++i) AppendBlockItem(InsertItem("SELF"), *self);
    EXPECT_EQ(ComputeNestingLevels(), 5);
    EXPECT_EQ(plain->nestingLevel, 1);
    EXPECT_EQ(one->nestingLevel, 2);
    EXPECT_EQ(two->nestingLevel, 3);
    EXPECT_EQ(self->nestingLevel, 5);
}

// While counting is off the result is 0 and the counter stands still, so the first number
// afterwards is 1. Dimensions have a counter of their own.
TEST_F(MetaItemsTest, CountersGiveNumbersOnlyWhileCounting) {
    CountingPhase() = false;
    EXPECT_EQ(NextSerialNumber(), 0);
    EXPECT_EQ(NextDimensionNumber(), 0);
    CountingPhase() = true;
    EXPECT_EQ(NextSerialNumber(), 1);
    EXPECT_EQ(NextSerialNumber(), 2);
    EXPECT_EQ(NextDimensionNumber(), 1);
}

// The file is written first and read only after ReopenMetaFile. 2000 items of 85 bytes make 170000
// bytes.
TEST_F(MetaItemsTest, MetaFileKeepsItemsInOrder) {
    CreateMetaFile();
    for (int i = 0; i < 2000; ++i) WriteMetaItem(LineItem(i, 0, 0, 0));  // past a buffer
    ReopenMetaFile();
    MetaItem m;
    int n = 0;
    while (ReadMetaItem(m)) EXPECT_EQ(m.First().x, n++);
    EXPECT_EQ(n, 2000);
    EXPECT_TRUE(MetaFileAtEnd());
    DeleteMetaFile();
    EXPECT_TRUE(Temporaries(work).empty());
}

// The fault is set on the full name with the process number, while the message shows the name
// without it.
TEST_F(MetaItemsTest, AWriteErrorOnTheMetaFileLeavesNoFile) {
    CreateMetaFile();
    InjectFault(FileOp::Write, "$$DXF$$.MTA." + std::to_string(getpid()), 101);
    EXPECT_EQ(Ends([] {
                  // Many items, so that a write reaches the file even when items are buffered
                  // first.
                  for (int i = 0; i < 5000; ++i) WriteMetaItem(LineItem(i, 0, 0, 0));
              }),
              255);
    EXPECT_EQ(FatalErrorText(), "Schreibfehler $$DXF$$.MTA");
    ClearFaults();
    EXPECT_TRUE(Temporaries(work).empty());
}

// One name is taken by a link and the other by a plain file. Creating the temporaries must neither
// follow the link nor overwrite the file, but choose other names.
TEST_F(MetaItemsTest, ExistingFilesAndLinksNamedLikeTemporariesAreLeftAsTheyWere) {
    const std::string pid = std::to_string(getpid());
    const std::string target = dir.Write("work/target.txt", "keep");
    const std::string mta = dir.File("work/$$DXF$$.MTA." + pid);
    ASSERT_EQ(symlink(target.c_str(), mta.c_str()), 0);
    dir.Write("work/$$DXF$$.BLK." + pid, "old");
    CreateMetaFile();
    CreateBlockFile();
    // Had the link been followed, this item would land in target.txt.
    WriteMetaItem(LineItem(1, 2, 3, 4));
    EXPECT_NE(MetaItems().metaFile.hostPath, ResolvePath(mta));
    DeleteMetaFile();
    DeleteBlockFile();
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_EQ(ReadFile(mta), "keep");  // still the link
    EXPECT_EQ(ReadFile(dir.File("work/$$DXF$$.BLK." + pid)), "old");
    // The target, the link and the old file remain; both temporaries are gone.
    EXPECT_EQ(EntryCount(work), 3u);
}

TEST_F(MetaItemsTest, AFatalImportErrorAndTheExitHandlerRemoveBothFiles) {
    // With this budget the nodes go to the block file, so both temporary files exist before the
    // error.
    SetMemoryBudget(NodeMemoryNeed);
    CreateMetaFile();
    WriteMetaItem(LineItem(1, 2, 3, 4));
    AppendBlockItem(LineItem(1, 2, 3, 4), *AddBlock("B"));
    ASSERT_EQ(EntryCount(work), 2u);
    InitDxfImport();
    EXPECT_EQ(Ends([] { FatalImportError("Test"); }), 255);
    RunExitHandlers();
    EXPECT_EQ(EntryCount(work), 0u);
}

// A process ended by SIGTERM in the middle of an import leaves no temporary file: the
// signal-time cleanup of the platform knows both files.
TEST_F(MetaItemsTest, SigtermRemovesBothFiles) {
    // The child sends one byte through the pipe once both files exist; without it the signal could
    // come before there is anything to remove.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As the terminal backend's handler of ending signals does.
        signal(SIGTERM, [](int sig) {
            RemoveTemporaryFilesFromSignal();
            // With the default action back in place the raised signal ends the process, so the
            // parent sees a death by SIGTERM and not a normal exit.
            signal(sig, SIG_DFL);
            raise(sig);
        });
        SetMemoryBudget(NodeMemoryNeed);
        CreateMetaFile();
        WriteMetaItem(LineItem(1, 2, 3, 4));
        AppendBlockItem(LineItem(1, 2, 3, 4), *AddBlock("B"));
        const char c = 'r';
        (void)!write(ready[1], &c, 1);
        // The child must never return from here, or it would go on running the tests as a second
        // process.
        for (;;) pause();
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    // Counts the directory instead of calling Temporaries, which would look for the parent's
    // process number and not the child's.
    EXPECT_EQ(EntryCount(work), 2u);
    kill(child, SIGTERM);
    int status = 0;
    // Waits for the child's end, so the count below is taken after its cleanup.
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(EntryCount(work), 0u);
}

}  // namespace
}  // namespace hp::test
