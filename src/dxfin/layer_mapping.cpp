/*
 * Builds the layer map from the LAYER table, proposes a drawing level for each entry and
 * translates between layers and levels in both directions. ReadTablesSection fills the shared
 * LayerMap() and lets the user change it; FindLayer then answers lookups by name and marks the
 * entries it finds as met. ImportedLevelAssignment relies on those marks, so it has to run after
 * the entities have been looked up. ProposeDistinctLevels works on the map passed to it and
 * refines the levels that DefaultLevelOfLayer gave.
 */
#include "dxfin/layer_mapping.h"

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/level_assignment.h"
#include "drawing/records.h"
#include "dxfin/group_reader.h"
#include "dxfin/import_job.h"
#include "dxfin/section_parser.h"
#include "platform/ascii.h"

namespace hp {
namespace {

std::string Cut(std::string text, size_t capacity) {
    if (text.size() > capacity) text.resize(capacity);
    return text;
}

}  // namespace

LayerMapState& LayerMap() {
    static LayerMapState state;
    return state;
}

void ResetLayerMapping() {
    LayerMap() = LayerMapState{};
}

void ReadTablesSection(ImportQuestions& ask) {
    LayerMapState& map = LayerMap();
    // Starting from an empty map keeps layers of an earlier import out.
    map = LayerMapState{};
    ask.Progress("LAYER-Tabellen werden analysiert");
    // State 0 is outside a table, 1 is inside a table not yet known to be LAYER, and 2 is inside
    // the LAYER table.
    int state = 0;
    GroupValue value;
    int16_t code = -1;
    for (;;) {
        const ValueClass cls = ReadGroup(value, code);
        if (ImportAborted()) return;
        const bool text = cls == ValueClass::Text;
        // Keywords count only under group code 0, so a layer that happens to be named ENDSEC does
        // not end the section.
        const int keyword = code == 0 && text ? KeywordIndex(value.Text()) : -1;
        if (keyword == KwEndsec) break;
        switch (state) {
            case 0:
                if (keyword == KwTable) state = 1;
                break;
            case 1:
                if (keyword == KwEndtab)
                    state = 0;
                else if (code == 2 && text && KeywordIndex(value.Text()) == KwLayer)
                    state = 2;
                break;
            default:
                if (code == 0) {
                    if (keyword == KwLayer) {
                        // A layer beyond the 75th takes the last entry, whole.
                        if (map.count < MaxLayers)
                            ++map.count;
                        else
                            map.Entry(MaxLayers) = LayerEntry{};
                    } else {
                        // Any other code 0 entry, ENDTAB included, leaves the LAYER table.
                        state = 0;
                    }
                } else if (map.count > 0 && code == 2) {
                    map.Entry(map.count).name = Cut(UpperCaseText(value.Text()), LayerNameCapacity);
                } else if (map.count > 0 && code == 6) {
                    map.Entry(map.count).lineType = LineTypeOfName(value.Text());
                } else if (map.count > 0 && code == 62 && cls == ValueClass::Integer) {
                    // A negative colour is the colour of a layer that is turned off.
                    const int colour = value.integer < 0 ? -value.integer : value.integer;
                    // Colour -7 is stored as 7; a number that is no DXF layer colour is stored as
                    // 0, meaning none.
                    map.Entry(map.count).colour = static_cast<uint8_t>(
                        IsDxfLayerColour(static_cast<unsigned>(colour)) ? colour : 0);
                }
                break;
        }
    }
    // Levels are proposed after the whole table is read, because they depend on names that follow
    // the LAYER keyword.
    if (map.count > 0) map.Entry(1).level = 1;
    for (int n = 2; n <= map.count; ++n) map.Entry(n).level = DefaultLevelOfLayer(map.Entry(n));
    DxfImport().tablesRead = true;
    // A refusal only sets the abort flag; the section is still removed below.
    if (!ask.MapLayers(map)) ImportAborted() = true;
    RemoveSection(KwTables);
}

namespace {

// The level of the first name of the level assignment equal to the entry's, or -1.
int AssignedLevelOf(const LayerEntry& entry) {
    const LevelAssignmentTable& table = Levels();
    for (int level = 0; level < 32; ++level)
        for (int t = 0; t < 3; ++t)
            if (table.Name(level, t) == entry.name) return level;
    return -1;
}

int LetterLevelOf(const LayerEntry& entry) {
    // An empty name has no first character, so the null character is looked up in its place.
    return LevelOfLetter(entry.name.empty() ? '\0' : entry.name[0]);
}

}  // namespace

uint8_t DefaultLevelOfLayer(const LayerEntry& entry) {
    const int assigned = AssignedLevelOf(entry);
    // Level 0 is a valid assignment, so only -1 leads to the letter's level.
    return static_cast<uint8_t>(assigned >= 0 ? assigned : LetterLevelOf(entry));
}

void FindLayer(std::string_view name, uint8_t& level, uint8_t& lineType) {
    // Set before the search, so that an empty or unknown name leaves both results defined.
    level = 0;
    lineType = 0;
    if (name.empty()) return;
    LayerMapState& map = LayerMap();
    for (int n = 0; n < map.count; ++n) {
        LayerEntry& e = map.entries[static_cast<size_t>(n)];
        // The comparison is exact, and names in the map are upper-cased and cut to 15 characters.
        // The search stops at the first match, so a later entry of the same name is never marked
        // here.
        if (e.name == name) {
            level = e.level;
            lineType = e.lineType;
            e.met = true;
            return;
        }
    }
}

namespace {

// The first entry before n with the same name, or 0.
int EarlierNamesake(const LayerMapState& map, int n) {
    for (int k = 1; k < n; ++k)
        if (map.entries[static_cast<size_t>(k - 1)].name ==
            map.entries[static_cast<size_t>(n - 1)].name)
            return k;
    return 0;
}

}  // namespace

void ProposeDistinctLevels(LayerMapState& map, const std::array<bool, MaxLayers>& chosen) {
    std::array<bool, 32> taken{};
    std::array<bool, MaxLayers> keeps{};
    // The kept levels are gathered in a pass of their own, so that layer 2 cannot be given a level
    // that layer 5 keeps.
    for (int n = 1; n <= map.count; ++n) {
        const LayerEntry& e = map.Entry(n);
        keeps[static_cast<size_t>(n - 1)] =
            n == 1 || chosen[static_cast<size_t>(n - 1)] || AssignedLevelOf(e) >= 0;
        // IgnoredLevel is 100 and lies outside the 32 flags.
        if (keeps[static_cast<size_t>(n - 1)] && e.level < 32) taken[e.level] = true;
    }
    for (int n = 2; n <= map.count; ++n) {
        if (keeps[static_cast<size_t>(n - 1)]) continue;
        LayerEntry& e = map.Entry(n);
        // FindLayer finds only the first of equal names, so a separate level for this one would be
        // wasted. The earlier entry's level is already settled, as k is below n.
        if (const int k = EarlierNamesake(map, n)) {
            e.level = map.Entry(k).level;
            continue;
        }
        const int own = LetterLevelOf(e);
        // If the letter's level is taken, level becomes -1 and the search goes through the list
        // positions: with positions 1 and 2 taken, the level at position 3 is chosen.
        int level = taken[static_cast<size_t>(own)] ? -1 : own;
        for (int p = 1; level < 0 && p <= 32; ++p)
            if (!taken[static_cast<size_t>(LevelAtPosition(p))]) level = LevelAtPosition(p);
        if (level < 0) continue;  // none free: the proposal stays
        e.level = static_cast<uint8_t>(level);
        taken[static_cast<size_t>(level)] = true;
    }
}

namespace {

// The entry whose entities gave the elements of (level, lineType): a met layer of the
// level with the line type, else any met layer of the level; 0 for none.
int LayerOfLevel(const LayerMapState& map, int level, int lineType) {
    int anyType = 0;
    for (int n = 1; n <= map.count; ++n) {
        const LayerEntry& e = map.entries[static_cast<size_t>(n - 1)];
        if (!e.met || e.level != level) continue;
        if (e.lineType == lineType) return n;
        if (anyType == 0) anyType = n;
    }
    return anyType;
}

std::string AsDxfLayerName(const std::string& name) {
    std::string out;
    for (const char ch : name) {
        // Each character is tested as a name of length one, so the result keeps the length of the
        // name.
        const char one[1] = {ch};
        out += IsDxfLayerName(std::string_view(one, 1)) ? ch : '_';
    }
    return out;
}

// name, or name with "_2", "_3" ... at its end (within 15 characters) when another layer
// took it already.
std::string UniqueLayerName(std::string name, const std::vector<std::string>& others) {
    const auto used = [&others](const std::string& n) {
        return std::find(others.begin(), others.end(), n) != others.end();
    };
    for (int k = 2; used(name) && k < 100; ++k) {
        const std::string suffix = "_" + std::to_string(k);
        // The suffix takes its room from the end of the name: a name of 15 characters keeps its
        // first 13 before "_2".
        name = name.substr(0, std::min(name.size(), LayerNameCapacity - suffix.size())) + suffix;
    }
    return name;
}

}  // namespace

LevelAssignmentTable ImportedLevelAssignment(const LevelUsage& usage) {
    const LayerMapState& map = LayerMap();
    LevelAssignmentTable table = Levels();
    // The two lists run in parallel: names[i] is the final name given to entry layerOf[i].
    std::vector<int> layerOf;        // the entry of each name taken
    std::vector<std::string> names;  // the names taken, for other layers
    // List order decides which of two layers with equal names stays without a number.
    for (int p = 1; p <= 32; ++p) {
        const int level = LevelAtPosition(p);
        for (int t = 0; t < 3; ++t) {
            // Written before the skip below, so the flags of unused pairs are cleared too.
            table.SetInUse(level, t, usage.Has(level, t));
            if (!usage.Has(level, t)) continue;
            const int n = LayerOfLevel(map, level, t);
            if (n == 0) continue;  // only entities of layers not in the table: as it was
            const LayerEntry& e = map.entries[static_cast<size_t>(n - 1)];
            std::string name = AsDxfLayerName(e.name);
            if (name.empty()) continue;
            const auto same = std::find(layerOf.begin(), layerOf.end(), n);
            if (same != layerOf.end()) {
                // A layer met again under another level or line type reuses its name; otherwise it
                // would clash with itself and get a number.
                name = names[static_cast<size_t>(same - layerOf.begin())];
            } else {
                name = UniqueLayerName(name, names);
                layerOf.push_back(n);
                names.push_back(name);
            }
            table.SetName(level, t, name);
            if (e.colour != 0) table.SetColour(level, t, e.colour);
        }
    }
    return table;
}

char LevelFieldLetter(uint8_t level) {
    // IgnoredLevel is no real level and must not reach LevelLetter.
    return level == IgnoredLevel ? '0' : LevelLetter(level);
}

}  // namespace hp
