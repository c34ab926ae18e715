#include "platform/dos_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/ascii.h"
#include "platform/fault_injection.h"
#include "platform/files_internal.h"
#include "platform/io_codes.h"
#include "platform/path_resolution.h"

namespace hp {
using namespace files_internal;

namespace {

uint8_t AttributesOf(std::string_view name, const struct stat& st) {
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) attr |= AttrDirectory;
    // ".." is always the plain directory entry that leads up.
    if (name == "..") return attr;
    if (!name.empty() && name[0] == '.') attr |= AttrHidden;
    if (!WritableForUser(st)) attr |= AttrReadOnly;
    return attr;
}

// A host file name as a program name: false when it has no exact CP437 form.
bool HostNameToProgram(std::string_view host, std::string& out) {
    return HostToProgramPath(host, out) && out.find('/') == std::string::npos;
}

// Wildcards of one part (name or extension): "?" is any one character, or nothing at the
// end of the part (as a blank-padded DOS name has); "*" any run of characters.
bool MatchPart(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
}

}  // namespace

// A name and a pattern are each split at their last dot into name part and extension
// ("." and ".." and a name without a dot have an empty extension; a pattern without a dot
// asks for an empty extension, as in DOS). The parts are matched separately, so "*" never
// runs across into the extension: "*.BLD" matches "haus.bld" and "a.b.bld", not
// "haus.bld.bak"; "*.*" matches every name, also those without extension.
bool DosNameMatches(std::string_view pattern, std::string_view name) {
    if (pattern.empty() || name.empty()) return false;
    auto split = [](std::string_view s, std::string_view& base, std::string_view& ext) {
        const size_t dot = (s == "." || s == "..") ? std::string_view::npos : s.rfind('.');
        base = s.substr(0, dot);
        ext = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
    };
    std::string_view pBase, pExt, nBase, nExt;
    split(pattern, pBase, pExt);
    split(name, nBase, nExt);
    return MatchPart(pBase, nBase) && MatchPart(pExt, nExt);
}

int ListDirectory(std::string_view dir, std::string_view pattern, std::vector<DirEntry>& out) {
    out.clear();
    std::string host = ResolvePath(dir);
    if (host.empty()) host.push_back('.');  // gcc 12 warns falsely on host = "." here
    if (const int fault = InjectedFault(FileOp::List, host)) return fault;
    DIR* d = opendir(host.c_str());
    if (!d) {
        const int err = errno;
        return err == ENOENT ? 3 : IoCodeFromErrno(err, host);
    }
    struct stat self, root;
    const bool atRoot = fstat(dirfd(d), &self) == 0 && stat("/", &root) == 0 &&
                        self.st_dev == root.st_dev && self.st_ino == root.st_ino;
    std::string name;
    while (const dirent* e = readdir(d)) {
        const std::string_view hostName = e->d_name;
        if (hostName == "." || (hostName == ".." && atRoot)) continue;
        if (!HostNameToProgram(hostName, name) || name.size() > 15) continue;
        if (!DosNameMatches(pattern, name)) continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) continue;  // e.g. a dangling link
        DirEntry entry;
        entry.name = name;
        entry.attr = AttributesOf(name, st);
        entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        entry.modified = st.st_mtime;
        out.push_back(std::move(entry));
    }
    closedir(d);
    return 0;
}

int StatFile(std::string_view path, DirEntry& info) {
    info = DirEntry{};
    const std::string host = ResolvePath(path);
    if (const int fault = InjectedFault(FileOp::Stat, host)) return fault;
    struct stat st;
    if (host.empty() || stat(host.c_str(), &st) != 0)
        return IoCodeFromErrno(host.empty() ? ENOENT : errno, host);
    std::string name;
    if (!HostNameToProgram(LastComponent(host), name)) {
        const std::string given(path);
        const size_t sep = given.find_last_of("/\\");
        name = sep == std::string::npos ? given : given.substr(sep + 1);
    }
    info.attr = AttributesOf(name, st);
    info.name = std::move(name);
    info.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    info.modified = st.st_mtime;
    return 0;
}

}  // namespace hp
