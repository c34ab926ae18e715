/*
 * Adds up what an import drops and words the sum as one line. CountLoss finds the running import's
 * tally through DxfImport(); Count merges entries equal in kind and reason; Line sorts a copy, so
 * the tally itself stays in the order first met, and equal counts keep that order in the line too.
 */
#include "dxfin/import_losses.h"

#include <algorithm>
#include <limits>

#include "dxfin/section_parser.h"
#include "platform/cp437.h"

namespace hp {
namespace {

std::string ReasonText(LossReason reason) {
    switch (reason) {
        case LossReason::TooLarge:
            return Cp("zu groß");
        case LossReason::Cut:
            return Cp("gekürzt");
        case LossReason::Invalid:
            return Cp("ungültig");
        case LossReason::BelowBaseUnit:
            return "kleiner als die Basis-Einheit";
        case LossReason::ZeroRadius:
            return "Radius 0";
        case LossReason::NotTakenOver:
            break;
    }
    return {};
}

// "8 IMAGE", "3 SPLINE (zu groß)", "1000 kleiner als die Basis-Einheit".
std::string EntryText(const LossTally::Entry& e) {
    std::string text = std::to_string(e.count) + " ";
    const std::string reason = ReasonText(e.reason);
    if (e.kind.empty()) return text + reason;
    text += e.kind;
    if (!reason.empty()) text += " (" + reason + ")";
    return text;
}

}  // namespace

void LossTally::Count(std::string_view kind, LossReason reason, uint32_t count) {
    for (Entry& e : entries)
        if (e.kind == kind && e.reason == reason) {
            // Added in 64 bits and capped: a full count of 4294967295 plus 1 stays there instead
            // of wrapping to 0.
            const uint64_t sum = uint64_t{e.count} + count;
            e.count = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
            return;
        }
    if (entries.size() < MaxEntries) entries.push_back({std::string(kind), reason, count});
}

std::string LossTally::Line(size_t width) const {
    if (entries.empty()) return {};
    std::vector<Entry> list = entries;
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.count > b.count; });
    std::string line = Cp("nicht übernommen: ");
    for (size_t i = 0; i < list.size(); ++i) {
        std::string entry = EntryText(list[i]);
        if (i > 0) entry = ", " + entry;
        // The entries that do not fit: "..." in their place.
        const size_t reserve = i + 1 < list.size() ? 5 : 0;
        // An entry with others after it must leave 5 characters free for ", ...". At width 40, "8
        // IMAGE" brings the line from 18 to 25 characters; ", 3 SPLINE (zu groß)" would make 45,
        // so ", ..." ends it at 30.
        if (line.size() + entry.size() + reserve > width) {
            line += i > 0 ? ", ..." : "...";
            break;
        }
        line += entry;
    }
    return line;
}

void CountLoss(std::string_view kind, LossReason reason, uint32_t count) {
    DxfImport().losses.Count(kind, reason, count);
}

}  // namespace hp
