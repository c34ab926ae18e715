// Solids and traces. Placeholder of the import's item conversion: it gives no record
// until the solid fill replaces this file.
#include "dxfin/item_queue.h"

namespace hp {

void ConvertSolid(const MetaItem&) {}

}  // namespace hp
