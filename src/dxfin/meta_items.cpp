/*
 * Stores the import's items between reading and conversion, and keeps the blocks with their names
 * and nesting depth. Loose items go through a sequential meta file: CreateMetaFile, WriteMetaItem,
 * ReopenMetaFile, ReadMetaItem and DeleteMetaFile, in that order, with one buffer serving first as
 * write buffer and then as read window. Block items form linked lists whose nodes lie in memory
 * until it runs short and then in a temporary block file; an ItemLink tells the two places apart.
 * Everything shares the MetaItems() state, which the exit handler clears so that no temporary file
 * stays behind.
 */
#include "dxfin/meta_items.h"

#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "dxfin/group_reader.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/program_end.h"
#include "platform/system.h"

namespace hp {

// The name lies at a different offset in each of the two kinds that reference a block; other kinds
// give an empty string.
std::string MetaItem::BlockName() const {
    switch (Kind()) {
        case MetaItemKind::Insert:
            return Text(meta::InsertBlockName, meta::BlockNameCapacity);
        case MetaItemKind::Dimension:
            return Text(meta::DimensionBlockName, meta::BlockNameCapacity);
        default:
            return {};
    }
}

// Multiplies in place, so a second call scales again. Fields not listed for a kind keep their
// value.
void ScaleItemLengths(MetaItem& item, double factor) {
    auto scale = [&](std::initializer_list<size_t> offsets) {
        for (size_t offset : offsets) item.SetReal(offset, item.Real(offset) * factor);
    };
    // The first point is scaled for every kind, before the kind's own fields.
    scale({meta::X, meta::Y});
    switch (item.Kind()) {
        case MetaItemKind::Line:
            scale({meta::LineEndX, meta::LineEndY});
            break;
        case MetaItemKind::Circle:
        case MetaItemKind::Arc:
            scale({meta::RadiusX, meta::RadiusY});
            break;
        case MetaItemKind::Text:
        case MetaItemKind::Attrib:
            scale({meta::TextHeight});
            break;
        case MetaItemKind::Insert:
            scale({meta::ColumnSpacing, meta::RowSpacing});
            break;
        case MetaItemKind::Solid:
        case MetaItemKind::Trace:
            scale({meta::Corner2X, meta::Corner2Y, meta::Corner3X, meta::Corner3Y, meta::Corner4X,
                   meta::Corner4Y});
            break;
        case MetaItemKind::ArcSegment:
            scale({meta::SegmentRadiusX, meta::SegmentRadiusY, meta::SegmentStartAngleWidth,
                   meta::SegmentEndAngleWidth});
            break;
        case MetaItemKind::StraightSegment:
            scale({meta::SegmentEndX, meta::SegmentEndY, meta::SegmentStartWidth,
                   meta::SegmentEndWidth});
            break;
        default:  // a DIMENSION: the insertion point of its block only
            break;
    }
}

MetaItemsState& MetaItems() {
    static MetaItemsState state;
    return state;
}

namespace {

constexpr uint16_t MaxNestingLevel = 5;
constexpr int MacroNameCandidates = 10000;

}  // namespace

// ---- temporary files

int CreateTemporary(TemporaryFile& t, std::string_view name) {
    // What a killed run left behind of the same kind goes first.
    RemoveStaleTemporaries(".", name);
    // The process id keeps parallel runs apart: for process 1234 the name ends in ".1234", then
    // ".1234-1", ".1234-2" and so on.
    const std::string base = std::string(name) + "." + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = base;
        if (attempt > 0) candidate += "-" + std::to_string(attempt);
        const std::string path = FullPath(candidate);
        // CreateNew makes an existing file an error instead of overwriting it.
        const int code = t.file.Open(path, OpenMode::CreateNew);
        if (code == 0) {
            t.hostPath = ResolvePath(path);
            // Once more than the File registers it: still registered between its Close and
            // its removal (RemoveTemporary).
            RegisterTemporaryFile(t.hostPath);
            t.open = true;
            t.records = 0;
            return 0;
        }
        // Taken by another file (or link): the next suffix; any other failure is final.
        if (code != 5) return code;
    }
    return 5;
}

// The file is removed even when closing it fails; the close code is still returned, so that the
// caller can decide whether it matters.
int RemoveTemporary(TemporaryFile& t) {
    t.open = false;
    const int code = t.file.Close();
    if (!t.hostPath.empty()) {
        ::unlink(t.hostPath.c_str());
        // Unregistered only after the removal, so that a program end between the two steps still
        // knows the file.
        UnregisterTemporaryFile(t.hostPath);
        t.hostPath.clear();
    }
    t.records = 0;
    t.buffered = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<uint8_t>().swap(t.buffer);
    return code;
}

namespace {

void CloseAndRemove(TemporaryFile& t, std::string_view closeError) {
    if (!t.open) return;
    // The file is already gone when the error is raised.
    if (RemoveTemporary(t) != 0) FatalImportError(Cp(std::string(closeError)));
}

void MetaFatal(std::string_view text) {
    // FatalImportError does not come back, so the meta file has to go first.
    DeleteMetaFile();
    FatalImportError(Cp(std::string(text)));
}

// Counts descriptors and nodes by their fixed sizes; the text that strings keep elsewhere is not
// included.
size_t RegionBytes() {
    const MetaItemsState& s = MetaItems();
    return s.blocks.size() * sizeof(BlockDescriptor) + s.memoryNodes.size() * ItemNodeSize;
}

}  // namespace

int64_t ImportFreeMemory() {
    // Reading the figure costs a file read: once per import is enough, as the region's
    // own growth is counted here.
    MetaItemsState& s = MetaItems();
    // A negative figure means not read yet. A change of the memory budget also forces a new
    // reading.
    if (s.freeMemory < 0 || s.freeMemoryBudgetChanges != MemoryBudgetChanges()) {
        s.freeMemory = FreeMemory();
        s.freeMemoryBudgetChanges = MemoryBudgetChanges();
    }
    // With 1000000 bytes read as free and 300000 in the region, 700000 remain. The result is
    // signed, as the region can outgrow the figure.
    return s.freeMemory - static_cast<int64_t>(RegionBytes());
}

void ResetMetaItems() {
    MetaItemsState& s = MetaItems();
    // The files are removed before the state is replaced, since their paths are kept in it.
    if (s.metaFile.open) (void)RemoveTemporary(s.metaFile);
    if (s.blockFile.open) (void)RemoveTemporary(s.blockFile);
    s = MetaItemsState();
}

// ---- block lists

void ResetBlockLists() {
    MetaItemsState& s = MetaItems();
    s.blocks.clear();
    s.byName.clear();
    s.macroNames.clear();
    s.nextCandidate.clear();
    s.keyOfLongName.clear();
    s.longNameKeys.clear();
    s.memoryNodes.clear();
    // It points into the blocks just cleared.
    s.currentBlock = nullptr;
    // The next node that finds no room in memory then creates a fresh block file.
    s.blockFileCreated = false;
    // Forces ImportFreeMemory to read the figure again for the new lists.
    s.freeMemory = -1;
}

void ReleaseBlockLists() {
    MetaItemsState& s = MetaItems();
    // The containers are replaced rather than cleared, so that their memory is really released.
    std::deque<BlockDescriptor>().swap(s.blocks);
    s.byName = {};
    s.macroNames = {};
    s.nextCandidate = {};
    s.keyOfLongName = {};
    s.longNameKeys = {};
    s.nextLongNameNumber = {};
    std::deque<ItemNode>().swap(s.memoryNodes);
    s.currentBlock = nullptr;
    // Comes last because a failing close ends the program, and the lists are released by then.
    DeleteBlockFile();
}

// Gives each long block name a key of its own within 15 characters. The first ABCDEFGHIJKLMNOP
// becomes ABCDEFGHIJKLMNO; a later ABCDEFGHIJKLMNOQ has the same cut and becomes ABCDEFGHIJKLM~1.
std::string BlockKey(std::string_view upperName) {
    constexpr size_t Capacity = meta::BlockNameCapacity;
    // Numbered keys are always 15 long: a shorter name can never meet one.
    if (upperName.size() < Capacity) return std::string(upperName);
    MetaItemsState& s = MetaItems();
    const std::string name(upperName);
    // A name seen before must get the same key again, or references would miss their block.
    if (const auto found = s.keyOfLongName.find(name); found != s.keyOfLongName.end())
        return found->second;
    const std::string cut = name.substr(0, Capacity);
    std::string key = cut;
    if (s.longNameKeys.count(key) != 0) {
        // The counter belongs to the cut name, so numbers already tried are not tried again.
        int& n = s.nextLongNameNumber[cut];
        do {
            const std::string number = "~" + std::to_string(++n);
            key = name.substr(0, Capacity - number.size()) + number;
        } while (s.longNameKeys.count(key) != 0);
    }
    s.longNameKeys.insert(key);
    s.keyOfLongName.emplace(name, key);
    return key;
}

BlockDescriptor* AddBlock(std::string_view name) {
    if (ImportFreeMemory() < DescriptorMemoryNeed)
        FatalImportError("Nicht genug Speicher zum Aufbau der Blocklisten");
    BlockDescriptor d;
    d.name = UpperCaseText(name.substr(0, meta::BlockNameCapacity));
    // Null tells the caller that no macro file name was left; nothing has been added at this
    // point.
    if (!MacroFileName(d.name, d.macroName)) return nullptr;
    MetaItemsState& s = MetaItems();
    s.macroNames.insert(d.macroName);
    // A deque leaves its elements in place when it grows, so the pointers in byName and
    // currentBlock stay valid.
    s.blocks.push_back(std::move(d));
    s.currentBlock = &s.blocks.back();
    s.byName.emplace(s.currentBlock->name, s.currentBlock);  // the first of a name stays
    return s.currentBlock;
}

// Compares exactly, so the name has to be in the stored form: upper-cased and at most 15
// characters long.
BlockDescriptor* FindBlock(std::string_view name) {
    const auto& index = MetaItems().byName;
    const auto found = index.find(std::string(name));
    return found == index.end() ? nullptr : found->second;
}

// Puts the item into memory while enough is left, else at the end of the block file. The choice is
// made anew for each node, so one list can run through both places.
ItemLink NewNode(const MetaItem& item) {
    MetaItemsState& s = MetaItems();
    ItemNode node;
    node.SetItem(item);
    if (ImportFreeMemory() > NodeMemoryNeed) {
        s.memoryNodes.push_back(node);
        // Taken after the push, so addresses in memory start at 1, while records in the block file
        // start at 0.
        return {ItemLink::InMemory, static_cast<uint32_t>(s.memoryNodes.size())};
    }
    if (!s.blockFileCreated) CreateBlockFile();
    const uint64_t record = s.blockFile.records;
    // A link holds a 32-bit address, which limits the number of records.
    if (record >= UINT32_MAX) FatalImportError(Cp("Schreibfehler $$DXF$$.BLK"));
    const ItemLink link{ItemLink::InBlockFile, static_cast<uint32_t>(record)};
    // Writing at the address equal to the record count appends and raises the count.
    WriteNode(link, node);
    return link;
}

// Returns a copy: a change to it takes effect only through WriteNode with the same link.
ItemNode ReadNode(const ItemLink& link) {
    MetaItemsState& s = MetaItems();
    ItemNode node;
    if (link.place == ItemLink::InMemory) {
        if (link.address == 0 || link.address > s.memoryNodes.size())
            FatalImportError(Cp("Lesefehler $$DXF$$.BLK"));
        return s.memoryNodes[link.address - 1];
    }
    if (!s.blockFile.open || link.address >= s.blockFile.records)
        FatalImportError(Cp("$$DXF$$.BLK- Zugriffsfehler"));
    if (s.blockFile.file.Seek(uint64_t{link.address} * ItemNodeSize) != 0)
        FatalImportError(Cp("$$DXF$$.BLK- Zugriffsfehler"));
    if (s.blockFile.file.ReadExact(node.bytes.data(), ItemNodeSize) != 0)
        FatalImportError(Cp("Lesefehler $$DXF$$.BLK"));
    return node;
}

void WriteNode(const ItemLink& link, const ItemNode& node) {
    MetaItemsState& s = MetaItems();
    if (link.place == ItemLink::InMemory) {
        if (link.address == 0 || link.address > s.memoryNodes.size())
            FatalImportError(Cp("Schreibfehler $$DXF$$.BLK"));
        s.memoryNodes[link.address - 1] = node;
        return;
    }
    // Unlike in ReadNode, an address equal to the record count is allowed, as that is how a node
    // is appended.
    if (!s.blockFile.open || link.address > s.blockFile.records)
        FatalImportError(Cp("$$DXF$$.BLK- Zugriffsfehler"));
    if (s.blockFile.file.Seek(uint64_t{link.address} * ItemNodeSize) != 0)
        FatalImportError(Cp("$$DXF$$.BLK- Zugriffsfehler"));
    if (s.blockFile.file.Write(node.bytes.data(), ItemNodeSize) != 0)
        FatalImportError(Cp("Schreibfehler $$DXF$$.BLK"));
    // Counted only after the write succeeded.
    if (link.address == s.blockFile.records) ++s.blockFile.records;
}

void AppendBlockItem(const MetaItem& item, BlockDescriptor& block) {
    const ItemLink link = NewNode(item);
    ++block.itemCount;
    if (!block.lastItem.IsNull()) {
        // The former last node may lie in the file, so it is read, linked to the new one and
        // written back. lastItem spares a walk through the list.
        ItemNode last = ReadNode(block.lastItem);
        last.SetNext(link);
        WriteNode(block.lastItem, last);
    }
    block.lastItem = link;
    // Only the first item of a block finds this link null.
    if (block.firstItem.IsNull()) block.firstItem = link;
}

void InsertItemAfter(const MetaItem& item, const ItemLink& at) {
    const ItemLink link = NewNode(item);
    ItemNode fresh = ReadNode(link);
    ItemNode old = ReadNode(at);
    // The new node takes over the successor before the old node is pointed at it: A, C becomes A,
    // B, C. In the reverse order B would point to itself. The block's itemCount and lastItem are
    // not touched here.
    fresh.SetNext(old.Next());
    old.SetNext(link);
    WriteNode(at, old);
    WriteNode(link, fresh);
}

// ---- macro file names

std::string PlainFileName(std::string_view name) {
    // Makes a name usable as a single file name: A/B becomes A_B, .X becomes _X and an empty name
    // becomes _.
    std::string plain(name);
    for (char& c : plain)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    if (plain.empty() || plain[0] == '.') {
        if (!plain.empty())
            plain[0] = '_';
        else
            plain = "_";
    }
    return plain;
}

namespace {

bool MacroNameTaken(const std::string& candidate) {
    return MetaItems().macroNames.count(candidate) != 0;
}

}  // namespace

// Keeps a short name and otherwise numbers its first four characters: FENSTERRAHMEN gives FENS0,
// and once that is taken FENS1. The name is not reserved here; AddBlock enters it into macroNames.
bool MacroFileName(std::string_view name, std::string& out) {
    const std::string plain = PlainFileName(name);
    // A name made plain may meet another block's name made plain: it is checked too.
    if (plain.size() <= 8 && (plain == name || !MacroNameTaken(plain))) {
        out = plain;
        return true;
    }
    // Names are only ever added: every candidate below the stem's hint stays taken.
    const std::string stem = plain.substr(0, 4);
    // A new stem starts at 0. The reference writes the advanced hint back into the map.
    int& hint = MetaItems().nextCandidate[stem];
    for (; hint < MacroNameCandidates; ++hint) {
        // Four characters and at most four digits, up to 9999, fit the length of 8.
        std::string candidate = (stem + std::to_string(hint)).substr(0, 8);
        if (!MacroNameTaken(candidate)) {
            out = std::move(candidate);
            return true;
        }
    }
    return false;
}

// ---- nesting levels

uint16_t ComputeNestingLevels() {
    MetaItemsState& s = MetaItems();
    const size_t n = s.blocks.size();
    // Turns the pointers that FindBlock returns into indexes for the tables below.
    std::unordered_map<const BlockDescriptor*, size_t> position;
    for (size_t k = 0; k < n; ++k) position.emplace(&s.blocks[k], k);
    // The blocks each block references (by position, each once), read once from the lists.
    std::vector<std::vector<size_t>> refs(n);
    // seenBy[b] is the last block found to reference b; n is no valid index and stands for none
    // yet.
    std::vector<size_t> seenBy(n, n);
    for (size_t i = 0; i < n; ++i) {
        const BlockDescriptor& d = s.blocks[i];
        ItemLink link = d.firstItem;
        // The item count bounds the walk as well as the null link at the end.
        for (uint32_t count = d.itemCount; !link.IsNull() && count > 0; --count) {
            const ItemNode node = ReadNode(link);
            const MetaItem item = node.Item();
            if (item.Kind() == MetaItemKind::Insert || item.Kind() == MetaItemKind::Dimension) {
                // A reference to an unknown block adds no depth.
                if (const BlockDescriptor* found = FindBlock(item.BlockName())) {
                    const size_t b = position.at(found);
                    if (seenBy[b] != i) {
                        seenBy[b] = i;
                        refs[i].push_back(b);
                    }
                }
            }
            link = node.Next();
        }
    }
    // The longest chain of references from each block, counted in blocks and cut at 5:
    // the depth a bounded walk down the references reaches, without walking each path.
    std::vector<uint16_t> level(n, 1), next(n);
    // For A referencing B and B referencing C, the levels go from 1, 1, 1 to 2, 2, 1 and then 3,
    // 2, 1, where they stay. A block that references itself climbs by one each round and stops at
    // 5, so circular references end too.
    for (uint16_t depth = 2; depth <= MaxNestingLevel; ++depth) {
        for (size_t i = 0; i < n; ++i) {
            uint16_t deepest = 0;
            for (size_t r : refs[i]) deepest = std::max(deepest, level[r]);
            // Written to a second array, so a round sees only the levels of the round before,
            // whatever the order of the blocks.
            next[i] = static_cast<uint16_t>(std::min<int>(MaxNestingLevel, 1 + deepest));
        }
        level.swap(next);
    }
    uint16_t largest = 0;
    for (size_t i = 0; i < n; ++i) {
        // A level already stored is never lowered.
        s.blocks[i].nestingLevel = std::max(s.blocks[i].nestingLevel, level[i]);
        largest = std::max(largest, s.blocks[i].nestingLevel);
    }
    return largest;
}

// ---- meta file

namespace {

constexpr size_t MetaBufferRecords = 771;  // about 64 KiB

// Writes the waiting items; false on a write error.
bool FlushMetaWrites(TemporaryFile& t) {
    if (t.buffered == 0) return true;
    // records includes the waiting items: with 1000 records and 229 waiting, writing starts at
    // record 771.
    const uint64_t first = t.records - t.buffered / MetaItemSize;
    const bool ok =
        t.file.Seek(first * MetaItemSize) == 0 && t.file.Write(t.buffer.data(), t.buffered) == 0;
    t.buffered = 0;
    return ok;
}

}  // namespace

void CreateMetaFile() {
    MetaItemsState& s = MetaItems();
    if (s.metaFile.open) (void)RemoveTemporary(s.metaFile);
    if (CreateTemporary(s.metaFile, MetaFileName) != 0)
        FatalImportError(Cp("$$DXF$$.MTA kann nicht erzeugt werden"));
    // WriteMetaItem compares with this size to decide when to flush, so the buffer has to have its
    // full length from the start.
    s.metaFile.buffer.resize(MetaBufferRecords * MetaItemSize);
    s.metaWriting = true;
    s.metaReadRecord = 0;
}

void ReopenMetaFile() {
    MetaItemsState& s = MetaItems();
    if (!s.metaFile.open) FatalImportError(Cp("$$DXF$$.MTA nicht vorhanden"));
    // The items still in the buffer must reach the file before it is read. A further call in the
    // reading phase skips this and just rewinds.
    if (s.metaWriting && !FlushMetaWrites(s.metaFile)) MetaFatal("Schreibfehler $$DXF$$.MTA");
    s.metaWriting = false;
    // An empty window makes the first ReadMetaItem load from the file.
    s.metaFile.buffered = 0;
    s.metaFile.window = 0;
    s.metaReadRecord = 0;
}

void WriteMetaItem(const MetaItem& item) {
    MetaItemsState& s = MetaItems();
    TemporaryFile& t = s.metaFile;
    if (!t.open || !s.metaWriting) MetaFatal("Schreibfehler $$DXF$$.MTA");
    // The 772nd item finds the buffer full and first sends the 771 before it to the file.
    if (t.buffered + MetaItemSize > t.buffer.size() && !FlushMetaWrites(t))
        MetaFatal("Schreibfehler $$DXF$$.MTA");
    std::copy(item.bytes.begin(), item.bytes.end(), t.buffer.begin() + t.buffered);
    t.buffered += MetaItemSize;
    ++t.records;
}

bool MetaFileAtEnd() {
    const MetaItemsState& s = MetaItems();
    // Also true while the file is being written or is not open, so a read in the wrong phase gives
    // no item instead of an error.
    return !s.metaFile.open || s.metaWriting || s.metaReadRecord >= s.metaFile.records;
}

bool ReadMetaItem(MetaItem& item) {
    MetaItemsState& s = MetaItems();
    TemporaryFile& t = s.metaFile;
    if (MetaFileAtEnd()) return false;
    const uint64_t inWindow = t.buffered / MetaItemSize;
    // The buffer holds the records from window on. With 1000 records, record 771 lies just past
    // the first window and loads the remaining 229.
    if (s.metaReadRecord < t.window || s.metaReadRecord >= t.window + inWindow) {
        const uint64_t count = std::min<uint64_t>(MetaBufferRecords, t.records - s.metaReadRecord);
        t.buffered = 0;
        if (t.file.Seek(s.metaReadRecord * MetaItemSize) != 0 ||
            t.file.ReadExact(t.buffer.data(), count * MetaItemSize) != 0)
            MetaFatal("Lesefehler $$DXF$$.MTA");
        t.window = s.metaReadRecord;
        t.buffered = count * MetaItemSize;
    }
    const size_t at = (s.metaReadRecord - t.window) * MetaItemSize;
    std::copy_n(t.buffer.begin() + static_cast<std::ptrdiff_t>(at), MetaItemSize,
                item.bytes.begin());
    ++s.metaReadRecord;
    return true;
}

void DeleteMetaFile() {
    CloseAndRemove(MetaItems().metaFile, "$$DXF$$.MTA kann nicht geschlossen werden");
}

void CreateBlockFile() {
    MetaItemsState& s = MetaItems();
    // A block file still open from before is dropped, and its items with it.
    if (s.blockFile.open) (void)RemoveTemporary(s.blockFile);
    if (CreateTemporary(s.blockFile, BlockFileName) != 0)
        FatalImportError(Cp("$$DXF$$.BLK kann nicht erzeugt werden"));
    s.blockFileCreated = true;
}

void DeleteBlockFile() {
    CloseAndRemove(MetaItems().blockFile, "$$DXF$$.BLK kann nicht geschlossen werden");
}

// ---- counters

uint16_t NextSerialNumber() {
    MetaItemsState& s = MetaItems();
    // Outside the counting phase 0 stands for no number, and the counter stays as it is.
    if (!s.countingPhase) return 0;
    return ++s.serialCounter;
}

uint16_t NextDimensionNumber() {
    MetaItemsState& s = MetaItems();
    if (!s.countingPhase) return 0;
    return ++s.dimensionCounter;
}

// ---- program end

void DxfImportExitHandler() {
    // Each step on its own: a failing close ends neither the other step nor the handlers.
    MetaItemsState& s = MetaItems();
    // DeleteMetaFile would call FatalImportError on a failing close, so the file is removed
    // directly and the code dropped.
    if (s.metaFile.open) (void)RemoveTemporary(s.metaFile);
    ReleaseBlockLists();
}

void InitDxfImport() {
    // Has to run before temporary files are created, so that a program end in the middle of an
    // import removes them.
    InstallExitHandler(DxfImportExitHandler);
}

}  // namespace hp
