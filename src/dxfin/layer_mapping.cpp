// Placeholder, replaced by the layer mapping: passes the TABLES section over and knows no
// layer.
#include "dxfin/layer_mapping.h"

#include "dxfin/group_reader.h"
#include "dxfin/import_job.h"
#include "dxfin/section_parser.h"

namespace hp {

void ReadTablesSection() {
    GroupValue value;
    int16_t code = -1;
    for (;;) {
        const ValueClass cls = ReadGroup(value, code);
        if (ImportAborted()) return;
        if (code == 0 && cls == ValueClass::Text && KeywordIndex(value.Text()) == KwEndsec) break;
    }
    DxfImport().tablesRead = true;
    RemoveSection(KwTables);
}

void FindLayer(std::string_view, uint8_t& level, uint8_t& lineType) {
    level = 0;
    lineType = 0;
}

void ResetLayerMapping() {}

void ScreenImportQuestions::MapLayers(int) {}

}  // namespace hp
