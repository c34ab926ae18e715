/*
 * Joins, splits and cuts program paths as plain text, and searches for the program's own files.
 * Only FindProgramFile asks whether a file exists, building its candidates with JoinPath. The
 * others work on the characters alone and take no account of what is on disk.
 */
#include "platform/paths.h"

#include <algorithm>

#include "platform/file_operations.h"

namespace hp {
namespace {

inline constexpr size_t ProgramFileMax = 79;

}  // namespace

std::string ForwardSlashes(std::string_view path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string s(dir);
    if (!s.empty()) {
        if (s.back() == '\\') {
            s.back() = '/';
        } else if (s.back() != '/') {
            s += '/';
        }
    }
    s += name;
    return s;
}

PathParts SplitPath(std::string_view path) {
    const size_t separator = path.find_last_of("/\\");
    const size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    const std::string_view file = path.substr(start);
    const size_t dot = file.rfind('.');
    PathParts parts;
    parts.dir = std::string(path.substr(0, start));
    // Without a dot the count is npos, so the whole file name is taken. "D.1\A.B.C" gives "D.1\",
    // "A.B" and ".C".
    parts.name = std::string(file.substr(0, dot));
    if (dot != std::string_view::npos) parts.ext = std::string(file.substr(dot));
    return parts;
}

std::string DirectoryOf(std::string_view path) {
    const std::string p = ForwardSlashes(path);
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

std::string CutPath(std::string_view path) {
    return std::string(path.substr(0, PathCapacity));
}

// A directory whose joined name would not fit is passed over: cutting the name could name
// another file.
std::string FindProgramFile(std::string_view name) {
    // The cut comes first, so a longer name is both looked for and returned in its cut form.
    const std::string file(name.substr(0, ProgramFileMax));
    if (file.empty() || FileExistsAt(file)) return file;
    const std::string list = GetEnvironment("TARVO");
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        const std::string_view dir = std::string_view(list).substr(start, end - start);
        start = end + 1;
        // An empty entry, as in "A;;B", would only give the bare name again, which has been tried
        // already.
        if (dir.empty()) continue;
        const std::string candidate = JoinPath(dir, file);
        // A name of 12 characters leaves room for a directory of 66, as the separator takes one.
        if (candidate.size() <= ProgramFileMax && FileExistsAt(candidate)) return candidate;
    }
    return file;
}

}  // namespace hp
