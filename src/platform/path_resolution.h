#pragma once
// Program paths (CP437, "\" counts as "/") and the host paths they name: each component
// is resolved exactly first, else by the first entry equal ignoring ASCII case.
#include <string>
#include <string_view>

namespace hp {

// The host path (UTF-8, "/" separators) that a program path names: existing components
// by their real names, the rest as given.
std::string ResolvePath(std::string_view path);
// Host path (UTF-8) back to a program path (CP437); false when not representable.
bool HostToProgramPath(std::string_view host, std::string& out);
// A program path as a message names it: the components that exist by their names on disk,
// the rest as given (the path itself when its real form has no program form). A job that
// upper-cased a path the user gave still names the file the user knows.
std::string PathOnDisk(std::string_view path);
// The absolute, normalised program path of a path (relative to the current directory).
std::string FullPath(std::string_view path);

// A directory that, for a while, only this program changes (the target of many new
// files): while the object lives, a name in it that is not there exactly is looked for in
// a listing read when the object was made, instead of in the directory itself. The
// listing follows what the program creates there through these functions.
class KnownDirectory {
  public:
    explicit KnownDirectory(std::string_view dir);
    ~KnownDirectory();
    KnownDirectory(const KnownDirectory&) = delete;
    KnownDirectory& operator=(const KnownDirectory&) = delete;
    // Whether an entry equal to name ignoring ASCII case may be there (true when the
    // directory could not be listed).
    bool Holds(std::string_view name) const;

  private:
    std::string hostDir_;
    bool listed_ = false;
};

}  // namespace hp
