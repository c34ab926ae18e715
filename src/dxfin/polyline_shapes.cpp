// Polyline segments. Placeholder of the import's item conversion: segments give no
// record until the polyline segment conversion replaces this file.
#include "dxfin/item_queue.h"

namespace hp {

void ConvertStraightSegment(const MetaItem&) {}
void ConvertArcSegment(const MetaItem&) {}

}  // namespace hp
