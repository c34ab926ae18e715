#pragma once
// Path operations of the installation: joining and finding the program's own files.
#include <string>
#include <string_view>

namespace hp {

// A path with every "\" taken as the separator "/".
std::string ForwardSlashes(std::string_view path);

// dir + "/" + name, with no doubled separator, cut to 64; an empty dir gives name.
std::string JoinPath(std::string_view dir, std::string_view name);
// The same without the cut, for names that a cut could turn into another file's.
std::string JoinPathWhole(std::string_view dir, std::string_view name);

// The program file `name`: the current directory first, then each directory of the
// environment variable TARVO (separated by ";"). Returns the directory joined with the
// name, or the name unchanged when no directory holds it. Name and result up to 79.
std::string FindProgramFile(std::string_view name);

}  // namespace hp
