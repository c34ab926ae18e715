#include "platform/path_resolution.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/files_internal.h"
#include "platform/paths.h"

namespace hp {
namespace files_internal {

// A program path (CP437, "\" or "/") as host text (UTF-8, "/").
std::string ProgramToHost(std::string_view program) {
    return Cp437ToUtf8(ForwardSlashes(program));
}

std::string JoinHost(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    if (dir.back() == '/') return dir + std::string(name);
    return dir + "/" + std::string(name);
}

std::string ParentOf(const std::string& host) {
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return host.substr(0, slash);
}

std::string LastComponent(const std::string& host) {
    const size_t slash = host.rfind('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::string CurrentHostDir() {
    std::string buf(256, '\0');
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return std::string(buf.c_str());
        if (errno != ERANGE || buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
}

// A relative host path joined to the working directory as it is now.
std::string AbsoluteHost(std::string_view host) {
    if (!host.empty() && host[0] == '/') return std::string(host);
    return JoinHost(CurrentHostDir(), host);
}

namespace {

KnownListing* FindKnown(const std::string& hostDir) {
    for (KnownListing& k : State().known)
        if (k.hostDir == hostDir) return &k;
    return nullptr;
}

void AddKnownName(KnownListing& k, const std::string& name) {
    auto [it, added] = k.byFolded.emplace(LowerCaseText(name), name);
    if (!added && name < it->second) it->second = name;
}

}  // namespace

// A file or directory that the program made at hostPath: the listing of its directory
// follows.
void NoteCreated(const std::string& hostPath) {
    if (State().known.empty()) return;
    if (KnownListing* k = FindKnown(ParentOf(hostPath))) AddKnownName(*k, LastComponent(hostPath));
}

}  // namespace files_internal

using namespace files_internal;

namespace {

// The entry of dir equal to name ignoring ASCII case, the first in byte order; "" if none.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
    if (const KnownListing* k = State().known.empty() ? nullptr : FindKnown(dir)) {
        const auto it = k->byFolded.find(LowerCaseText(name));
        return it == k->byFolded.end() ? std::string() : it->second;
    }
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string best;
    while (const dirent* e = readdir(d)) {
        const std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (EqualIgnoringAsciiCase(entry, name) && (best.empty() || entry < best))
            best = std::string(entry);
    }
    closedir(d);
    return best;
}

}  // namespace

// Components are resolved from the left: an existing entry by its exact name, else the
// first entry (in byte order) equal ignoring ASCII case; from the first component that
// does not exist on, the rest stays as given. "." is dropped; ".." after a real
// directory (not a symbolic link) takes that directory away again, any other ".." is
// left to the file system.
std::string ResolvePath(std::string_view path) {
    const std::string host = ProgramToHost(path);
    const bool absolute = !host.empty() && host[0] == '/';
    struct Part {
        std::string name;
        bool collapsible;  // an existing real directory: "x/.." is the same as ""
    };
    std::vector<Part> parts;
    auto prefix = [&] {
        std::string s = absolute ? "/" : "";
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) s += '/';
            s += parts[i].name;
        }
        return s;
    };
    bool resolving = true;
    size_t start = 0;
    while (start <= host.size()) {
        size_t end = host.find('/', start);
        if (end == std::string::npos) end = host.size();
        const std::string comp = host.substr(start, end - start);
        start = end + 1;
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            if (!parts.empty() && parts.back().collapsible) {
                parts.pop_back();
            } else if (!(absolute && parts.empty())) {  // "/.." is "/"
                parts.push_back({comp, false});
            }
            continue;
        }
        if (!resolving) {
            parts.push_back({comp, false});
            continue;
        }
        const std::string dir = prefix();
        std::string name = comp;
        struct stat st;
        bool found = lstat(JoinHost(dir, comp).c_str(), &st) == 0;
        if (!found && errno == ENOENT) {
            const std::string other = FindIgnoringCase(dir, comp);
            if (!other.empty()) {
                name = other;
                found = lstat(JoinHost(dir, name).c_str(), &st) == 0;
            }
        }
        if (!found) resolving = false;
        parts.push_back({name, found && S_ISDIR(st.st_mode)});
    }
    if (!absolute && parts.empty()) return host.empty() ? std::string() : std::string(".");
    return prefix();
}

bool HostToProgramPath(std::string_view host, std::string& out) {
    // "\" is a separator in program paths, so a host name holding one has no program form;
    // nor has a name whose characters would come back as other characters.
    if (host.find('\\') != std::string_view::npos) return false;
    if (!Utf8ToCp437(host, out)) return false;
    return Cp437ToUtf8(out) == host;
}

std::string PathOnDisk(std::string_view path) {
    std::string real;
    if (!HostToProgramPath(ResolvePath(path), real)) real = std::string(path);
    return real;
}

// Absolute; the part that exists by its real names (links followed, as the current
// directory reads back), the rest as resolved, with "." and ".." taken lexically.
std::string FullPath(std::string_view path) {
    const std::string host = AbsoluteHost(ResolvePath(path));
    // Split into the longest existing prefix and the rest.
    std::string existing = host;
    std::vector<std::string> rest;
    struct stat st;
    while (existing != "/" && !existing.empty() && stat(existing.c_str(), &st) != 0) {
        rest.push_back(LastComponent(existing));
        existing = ParentOf(existing);
    }
    std::vector<std::string> parts;
    std::string base = existing.empty() ? "/" : existing;
    if (char* real = realpath(base.c_str(), nullptr)) {
        base = real;
        free(real);
    }
    size_t start = 1;
    while (start < base.size()) {
        size_t end = base.find('/', start);
        if (end == std::string::npos) end = base.size();
        parts.push_back(base.substr(start, end - start));
        start = end + 1;
    }
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
        if (it->empty() || *it == ".") continue;
        if (*it == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(*it);
    }
    std::string result;
    for (const auto& part : parts) {
        result += '/';
        result += part;
    }
    if (result.empty()) result = "/";
    std::string program;
    if (HostToProgramPath(result, program)) return program;
    return Cp(result);  // characters without a CP437 form show as "?"
}

// ---------------------------------------------------------------------------------------
// Known directories

KnownDirectory::KnownDirectory(std::string_view dir) : hostDir_(ResolvePath(dir)) {
    DIR* d = opendir(hostDir_.empty() ? "." : hostDir_.c_str());
    if (!d) return;
    KnownListing listing{hostDir_, {}};
    while (const dirent* e = readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") AddKnownName(listing, std::string(name));
    }
    closedir(d);
    State().known.push_back(std::move(listing));
    listed_ = true;
}

KnownDirectory::~KnownDirectory() {
    if (!listed_) return;
    auto& known = State().known;
    for (auto it = known.rbegin(); it != known.rend(); ++it) {
        if (it->hostDir == hostDir_) {
            known.erase(std::next(it).base());
            return;
        }
    }
}

bool KnownDirectory::Holds(std::string_view name) const {
    const KnownListing* k = listed_ ? FindKnown(hostDir_) : nullptr;
    return !k || k->byFolded.count(LowerCaseText(name)) != 0;
}

}  // namespace hp
