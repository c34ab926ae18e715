#pragma once
// Placeholder, replaced by the base unit dialog.
namespace hp {

// After the drawing's extents: the base unit, the coordinate scale and the header fields.
void AskBaseUnit();

}  // namespace hp
