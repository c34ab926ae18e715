#pragma once
// Directory entries as DOS lists them: attributes, wildcards, names of CP437.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace hp {

// Directory entries. attr: 16 directory, +2 when the name starts with ".", +1 when not
// writable for the user; ".." is always 16 alone (the way up). Names are CP437.
inline constexpr uint8_t AttrReadOnly = 1, AttrHidden = 2, AttrDirectory = 16;
struct DirEntry {
    std::string name;
    uint8_t attr = 0;
    uint64_t size = 0;
    time_t modified = 0;
};
// Entries of dir matching pattern ("*", "?" with DOS rules, case-insensitive; "*.*"
// also matches names without extension). ".." is listed, "." is not; names longer than
// 15 characters or not representable in CP437 are left out. Unsorted. A missing
// directory gives 3; no match gives 0 and no entries.
int ListDirectory(std::string_view dir, std::string_view pattern, std::vector<DirEntry>& out);
// Name part and extension (after the last dot) are matched separately: "*" never runs
// into the extension, so "*.BLD" matches "haus.bld" but not "haus.bld.bak"; a "?" also
// matches the end of its part; a pattern without a dot wants no extension.
bool DosNameMatches(std::string_view pattern, std::string_view name);

int StatFile(std::string_view path, DirEntry& info);  // name is the last component

}  // namespace hp
