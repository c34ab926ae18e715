/*
 * Registers macro names in a linked list whose nodes a deque owns, with a hash index pointing at
 * the same nodes. AddMacro updates all three, while FindMacro asks only the index. Node pointers
 * handed out are valid until the list is cleared, freed or reset.
 */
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
    s.index = {};
}

void AddMacro(std::string_view name) {
    MacroListState& s = TheMacroList();
    MacroNode& node = s.region.emplace_back();
    // The cut name is also the index key: "ABCDEFGHIJKL" is found only as "ABCDEFGHIJ".
    node.name = std::string(name.substr(0, MacroListNameCapacity));
    node.useCount = 0;
    node.next = nullptr;
    if (s.head == nullptr) {
        s.head = &node;
    } else {
        s.tail->next = &node;
    }
    s.tail = &node;
    s.index.try_emplace(node.name, &node);  // a later node of the same name is never found
}

MacroLookup FindMacro(std::string_view name) {
    MacroLookup result;
    const MacroListState& s = TheMacroList();
    const auto found = s.index.find(name);
    if (found != s.index.end()) {
        result.found = true;
        result.useCount = found->second->useCount;
        result.node = found->second;
    }
    return result;
}

void FreeMacroList() {
    ClearMacroList();
}

}  // namespace hp
