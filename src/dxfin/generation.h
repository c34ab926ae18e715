#pragma once
// Placeholder, replaced by the generation of the drawing and macro files.
namespace hp {

void GenerateLibraryMacros();
void GenerateDrawing();

}  // namespace hp
