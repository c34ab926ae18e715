#pragma once
// Path operations of the installation: joining and finding the program's own files.
#include <cstddef>
#include <string>
#include <string_view>

namespace hp {

// The capacity of a path as the installation stores it (TRV.FIL) and as the screens show
// it. Files are opened with the whole path; only what is stored or shown is cut.
inline constexpr size_t PathCapacity = 64;

// A path with every "\" taken as the separator "/".
std::string ForwardSlashes(std::string_view path);

// dir + "/" + name with no doubled separator ("\" ending dir counts as the separator and
// is written "/"); an empty dir gives name. Never cut.
std::string JoinPath(std::string_view dir, std::string_view name);

// A path split at its last separator ("/" or "\") and at the last "." after it.
struct PathParts {
    std::string dir;   // up to and with the last separator; empty without one
    std::string name;  // the file name without its extension
    std::string ext;   // from the last "." of the file name on; empty without one
};
PathParts SplitPath(std::string_view path);

// The directory of a file's path, without the separator after it ("." when the path has
// no directory, "/" for a file in the root).
std::string DirectoryOf(std::string_view path);

// The first PathCapacity characters of a path, for a place that stores or shows it.
std::string CutPath(std::string_view path);

// The program file `name`: the current directory first, then each directory of the
// environment variable TARVO (separated by ";"). Returns the directory joined with the
// name, or the name unchanged when no directory holds it. Name and result up to 79.
std::string FindProgramFile(std::string_view name);

}  // namespace hp
