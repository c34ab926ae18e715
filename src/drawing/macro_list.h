#pragma once
// The register of the macros that an export has met: names in the order of their first
// registration, each with a use counter. The nodes live in one region owned by the list,
// opened by ClearMacroList and released as a whole by FreeMacroList; an index beside it
// finds a name's first node at once, however long the list grows.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hp {

inline constexpr size_t MacroListNameCapacity = 10;

struct MacroNode {
    std::string name;  // up to 10 characters
    uint16_t useCount = 0;
    MacroNode* next = nullptr;
};

// Hashes std::string and std::string_view alike, so that a look-up copies no name.
struct MacroNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct MacroListState {
    std::deque<MacroNode> region;  // grows at the back only: nodes never move
    MacroNode* head = nullptr;
    MacroNode* tail = nullptr;
    // Each stored name and the node it was first registered with.
    std::unordered_map<std::string, MacroNode*, MacroNameHash, std::equal_to<>> index;
};
MacroListState& TheMacroList();
void ResetMacroList();

struct MacroLookup {
    bool found = false;
    uint16_t useCount = 0;
    MacroNode* node = nullptr;  // the caller may increment node->useCount
};

// Empties the list and opens a new region for its nodes.
void ClearMacroList();
// Appends a node with the name cut to 10 characters and useCount 0 (no look-up first).
void AddMacro(std::string_view name);
// The first node whose name equals `name` byte for byte (letter case matters).
MacroLookup FindMacro(std::string_view name);
// Releases every node at once; the list is empty.
void FreeMacroList();

}  // namespace hp
