#pragma once
// What an import leaves out, counted by kind and reason for its end line ("nicht
// übernommen: 8 IMAGE, 3 SPLINE (zu groß), 1000 kleiner als die Basis-Einheit"). Every
// place that drops an entity or an element counts it here, so that nothing is lost
// without a word.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hp {

enum class LossReason : uint8_t {
    NotTakenOver,   // an entity of a kind the import does not convert: "8 IMAGE"
    TooLarge,       // beyond a cap, the entity is left out whole: "3 SPLINE (zu groß)"
    Cut,            // beyond a cap, the entity is taken over in part: "1 HATCH (gekürzt)"
    Invalid,        // its data make no element: "1 SPLINE (ungültig)"
    BelowBaseUnit,  // an element that rounds to nothing: "1000 kleiner als die Basis-Einheit"
    ZeroRadius,     // a circle or arc of radius 0: "2 CIRCLE (Radius 0)"
};

struct LossTally {
    struct Entry {
        std::string kind;  // CP437 entity name, "" for a reason of its own
        LossReason reason = LossReason::NotTakenOver;
        uint32_t count = 0;
    };
    // At most this many kinds and reasons are told apart; further ones are not counted.
    static constexpr size_t MaxEntries = 64;
    std::vector<Entry> entries;  // in the order first met

    void Count(std::string_view kind, LossReason reason, uint32_t count = 1);
    bool Empty() const { return entries.empty(); }
    // The end line, largest counts first, cut at a whole entry (", ..." in place of the
    // rest) to at most width characters; "" when nothing was lost.
    std::string Line(size_t width) const;
};

// Counts into the tally of the running import. kind: the DXF entity name (CP437) or "".
void CountLoss(std::string_view kind, LossReason reason = LossReason::NotTakenOver,
               uint32_t count = 1);

}  // namespace hp
