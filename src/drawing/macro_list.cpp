#include "drawing/macro_list.h"

namespace hp {

MacroListState& TheMacroList() {
    static MacroListState state;
    return state;
}

void ResetMacroList() {
    TheMacroList() = MacroListState();
}

void ClearMacroList() {
    MacroListState& s = TheMacroList();
    s.head = s.tail = nullptr;
    s.region = std::deque<MacroNode>();
}

void AddMacro(std::string_view name) {
    MacroListState& s = TheMacroList();
    MacroNode& node = s.region.emplace_back();
    node.name = std::string(name.substr(0, MacroListNameCapacity));
    node.useCount = 0;
    node.next = nullptr;
    if (s.head == nullptr) {
        s.head = &node;
    } else {
        s.tail->next = &node;
    }
    s.tail = &node;
}

MacroLookup FindMacro(std::string_view name) {
    MacroLookup result;
    for (MacroNode* n = TheMacroList().head; n != nullptr; n = n->next) {
        if (n->name.empty() != name.empty()) continue;
        if (!name.empty() && n->name[0] != name[0]) continue;  // quick reject
        if (n->name == name) {
            result.found = true;
            result.useCount = n->useCount;
            result.node = n;
            break;
        }
    }
    return result;
}

void FreeMacroList() {
    ClearMacroList();
}

}  // namespace hp
