#include "dxfin/layer_mapping.h"

#include <string>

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
    map = LayerMapState{};
    ask.Progress("LAYER-Tabellen werden analysiert");
    int state = 0;
    GroupValue value;
    int16_t code = -1;
    for (;;) {
        const ValueClass cls = ReadGroup(value, code);
        if (ImportAborted()) return;
        const bool text = cls == ValueClass::Text;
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
                        state = 0;
                    }
                } else if (map.count > 0 && code == 2) {
                    map.Entry(map.count).name = Cut(UpperCaseText(value.Text()), LayerNameCapacity);
                } else if (map.count > 0 && code == 6) {
                    map.Entry(map.count).lineType = LineTypeOfName(value.Text());
                }
                break;
        }
    }
    if (map.count > 0) map.Entry(1).level = 1;
    for (int n = 2; n <= map.count; ++n) map.Entry(n).level = DefaultLevelOfLayer(map.Entry(n));
    DxfImport().tablesRead = true;
    if (!ask.MapLayers(map)) ImportAborted() = true;
    RemoveSection(KwTables);
}

uint8_t DefaultLevelOfLayer(const LayerEntry& entry) {
    const LevelAssignmentTable& table = Levels();
    for (int level = 0; level < 32; ++level)
        for (int t = 0; t < 3; ++t)
            if (table.Name(level, t) == entry.name) return static_cast<uint8_t>(level);
    return static_cast<uint8_t>(LevelOfLetter(entry.name.empty() ? '\0' : entry.name[0]));
}

void FindLayer(std::string_view name, uint8_t& level, uint8_t& lineType) {
    level = 0;
    lineType = 0;
    if (name.empty()) return;
    const LayerMapState& map = LayerMap();
    for (int n = 0; n < map.count; ++n) {
        const LayerEntry& e = map.entries[static_cast<size_t>(n)];
        if (e.name == name) {
            level = e.level;
            lineType = e.lineType;
            return;
        }
    }
}

char LevelFieldLetter(uint8_t level) {
    return level == IgnoredLevel ? '0' : LevelLetter(level);
}

}  // namespace hp
