#pragma once
// The entities that DXF files of today add to those of R12, each turned into the items
// of the older entities, so that shapes, macros, levels and the unit scaling apply as for
// them: LWPOLYLINE as a polyline of vertices, ELLIPSE as a circle or arc with two radii
// and a rotation, MTEXT as one TEXT per line, SPLINE as lines within a tolerance, HATCH
// as solids (solid fill) or its boundary lines (pattern), 3DFACE and 3DLINE as lines.
// Also the extrusion direction of the older entities: a plane seen from below (0, 0, -1)
// lands mirrored as a CAD program shows it; other planes are projected.
#include <string>
#include <string_view>
#include <vector>

#include "dxfin/section_parser.h"

namespace hp {

// The entities read whole before they are converted.
inline bool IsGatheredKind(int k) {
    return k == Kw3dFace || k == Kw3dLine || (k >= KwLwpolyline && k <= KwMline);
}
// *MODEL_SPACE, *PAPER_SPACE, *PAPER_SPACE0, ... (the name upper-cased).
bool IsLayoutBlockName(std::string_view name);

// A group of a gathered entity; a code-0 group goes to EndEntity.
void HandleGatheredGroup(ParseContext& c);
// The gathered entity, ended: its items to the item sink (MTEXT lines to the emitter).
void FinishGatheredEntity(ParseContext& c);
// The item of an entity of R12 kind (or a vertex of its POLYLINE) moved from its plane
// onto the drawing's, when the entity has an extrusion direction.
void PlaceOnEntityPlane(ParseContext& c);

// A vertex of a POLYLINE mesh (the item, ended) kept for the mesh; at the SEQEND the
// mesh drawn: a polyface mesh as the visible edges of its faces (each edge once), a
// polygon mesh as the lines of its grid.
void GatherMeshVertex(ParseContext& c);
void FinishMesh(ParseContext& c);

// The lines of an MTEXT value with its formatting codes removed (at most maxLines).
void MtextLines(std::string_view text, size_t maxLines, std::vector<std::string>& lines);

}  // namespace hp
