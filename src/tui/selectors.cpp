#include "tui/selectors.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/directory_guard.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/menu.h"

namespace hp {
namespace {

constexpr size_t kMaxName = 15;      // capacity of a file name
constexpr int kCellWidth = 14;       // columns of one entry cell
constexpr int kColumns = 5;          // entry cells per row
constexpr int kHighlightWidth = 12;  // cells painted by the highlight
constexpr int kShownName = 13;       // characters of an entry shown in its cell

const std::string& PathHint() {
    static const std::string s = Cp(" Maus links: Verz. öffnen / Maus rechts: bestätigen ");
    return s;
}
const std::string& FileHint() {
    static const std::string s = Cp(" Maus links = rechts: bestätigen bzw. Verz. öffnen ");
    return s;
}
const std::string& SelectorHint() {
    static const std::string s = Cp(" links: Verzeichnis, rechts: bestätigt ");
    return s;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// A last component "." or ".." names a directory, never a file.
bool EndsInDotComponent(std::string_view text) {
    const size_t sep = text.find_last_of("/\\");
    const std::string_view last = sep == std::string_view::npos ? text : text.substr(sep + 1);
    return last == "." || last == "..";
}

// Cuts at the first "*", then back to the last separator (or to nothing); a path that
// ends in "." or ".." is a directory already.
std::string DirectoryOfPattern(std::string text) {
    const size_t star = text.find('*');
    if (star != std::string::npos) text.resize(star);
    if (EndsInDotComponent(text)) return text + "/";
    while (!text.empty() && !IsSeparator(text.back())) text.pop_back();
    return text;
}

// A typed path as the selectors take it: one that ends in "." or ".." is a directory.
PathParts SplitTypedPath(std::string_view path) {
    if (EndsInDotComponent(path)) return PathParts{std::string(path) + "/", "", ""};
    return SplitPath(path);
}

// The name without its extension (from the last ".").
std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Makes path current and reads back the full name (up to the capacity of a directory
// variable) into full; the current directory is changed back.
bool EnterAndRead(std::string_view path, std::string& full) {
    DirectoryGuard back;
    if (path.empty() || !back.Enter(path)) return false;
    std::string now;
    const bool ok = GetCurrentDir(now) == 0 && now.size() <= PathCapacity;
    back.Back();
    if (ok) full = now;
    return ok;
}

// The directory attribute alone (".." always has it: the way up).
bool IsPlainDirectory(const DirEntry& e) {
    return e.attr == AttrDirectory;
}

uint8_t NormalAttr(const BrowserEntry& e) {
    return e.isDir ? Colours().listDirAttr : Colours().listFileAttr;
}

// The list of BrowseFiles, whose b.dir is always set.
void DrawFileList(const FileBrowser& b) {
    TextWindow& w = ListWindow();
    const ColourScheme& c = Colours();
    DrawWindowFrame(w, c.listAttr, 1);
    PutWindowText(w, (w.width - static_cast<int>(b.hint.size()) - 2) / 2, w.height, c.listTitleAttr,
                  b.hint);
    PutWindowText(w, 3, 1, c.listTitleAttr, " " + CutPath(JoinPath(*b.dir, b.mask)) + " ");
    for (int row = 2; row <= 11; ++row)
        PutWindowText(w, 4, row, c.listFileAttr, std::string(70, ' '));
    for (int n = b.top; n <= b.bottom; ++n) {
        const BrowserEntry& e = b.entries[static_cast<size_t>(n - 1)];
        const int k = n - b.top;
        // A name too long for its cell is cut; a directory keeps its "/".
        std::string shown = e.name.substr(0, static_cast<size_t>(kShownName - (e.isDir ? 1 : 0)));
        if (e.isDir) shown += '/';
        PutWindowText(w, 4 + kCellWidth * (k % kColumns), 2 + k / kColumns, NormalAttr(e), shown);
    }
    if (b.count == 0) PutWindowText(w, 18, 5, c.listDirAttr, "kein Eintrag gefunden");
}

void HighlightEntry(const FileBrowser& b, int entry, uint8_t attr) {
    const TextWindow& w = ListWindow();
    const int k = entry - b.top;
    PaintScreenAttr(w.x + 3 + kCellWidth * (k % kColumns), w.y + 1 + k / kColumns, attr,
                    kHighlightWidth);
}

void EnterDirectory(FileBrowser& b, std::string_view entryName) {
    std::string p = JoinPath(*b.dir, entryName);
    b.dirEntered = CanonicalDir(p);
    if (b.dirEntered) *b.dir = p;
}

// Moves the highlight after a cursor key and keeps the page around it.
void MoveCurrent(FileBrowser& b, uint8_t k) {
    int next = b.current;
    switch (k) {
        case key::Home:
            next = 1;
            break;
        case key::End:
            next = b.count;
            break;
        case key::Left:
            next = b.current - 1;
            break;
        case key::Right:
            next = b.current + 1;
            break;
        case key::Up:
            next = b.current - kColumns;
            break;
        case key::Down:
            next = b.current + kColumns;
            break;
        default:
            return;
    }
    if (next == b.current) return;
    const int old = b.current;
    const int oldTop = b.top;
    b.current = std::clamp(next, 1, b.count);
    if (b.current < b.top || b.current > b.bottom) {
        b.top = ((b.current - 1) / kColumns) * kColumns + 1;
        // The last page is kept full (whole rows of five).
        if (b.top > b.count - 45) b.top = ((b.count - 46) / kColumns) * kColumns + 1;
        if (b.top <= 0) b.top = 1;
        b.bottom = std::min(b.top + BrowserPageSize - 1, b.count);
    }
    if (b.top == oldTop) {
        HighlightEntry(b, old, NormalAttr(b.entries[static_cast<size_t>(old - 1)]));
    } else {
        DrawFileList(b);
        RedrawWindow(ListWindow());
    }
    HighlightEntry(b, b.current, Colours().listBarAttr);
}

}  // namespace

SelectorState& Selectors() {
    static SelectorState state;
    return state;
}

void ResetSelectors() {
    Selectors() = SelectorState{};
}

bool FileExists(std::string_view name) {
    if (name.empty()) return false;
    File f;
    if (f.Open(name, OpenMode::ReadWrite) != 0) return false;
    f.Close();
    return true;
}

void TryEnterDir(std::string& path, std::string_view message, std::string_view fallback) {
    std::string full;
    if (EnterAndRead(path, full)) {
        path = full;
    } else {
        path = std::string(fallback);
        MessageBox(message, "Fehler:", KeySet{key::Esc, ' '});
    }
}

bool CanonicalDir(std::string& path) {
    // The path is taken in the letter case given: an exact name is found first, and
    // the name read back is the real one either way.
    return EnterAndRead(path, path);
}

void ReadDirectory(FileBrowser& b) {
    b.entries.clear();
    const std::string dir = b.dir && !b.dir->empty() ? *b.dir : std::string(".");
    std::vector<DirEntry> found;
    // A directory that cannot be listed gives no entries.
    ListDirectory(dir, "*.*", found);
    for (const DirEntry& e : found) {
        if (b.entries.size() >= MaxBrowserEntries) break;
        if (IsPlainDirectory(e) && e.name != ".") b.entries.push_back(BrowserEntry{e.name, true});
    }
    if (!b.pathMode) {
        found.clear();
        ListDirectory(dir, b.mask, found);
        for (const DirEntry& e : found) {
            if (b.entries.size() >= MaxBrowserEntries) break;
            if (!IsPlainDirectory(e)) b.entries.push_back(BrowserEntry{e.name, false});
        }
    }
    // Byte by byte; a prefix sorts first. Directories and files together.
    std::sort(b.entries.begin(), b.entries.end(),
              [](const BrowserEntry& l, const BrowserEntry& r) { return l.name < r.name; });
    b.count = static_cast<int>(b.entries.size());
    b.top = 1;
    b.bottom = std::min(BrowserPageSize, b.count);
    b.current = 1;
}

uint8_t BrowseFiles(std::string_view mask, bool pathMode, std::string& dir, std::string& name,
                    std::string_view hint) {
    TextWindow& w = ListWindow();
    const ColourScheme& c = Colours();
    FileBrowser b;
    b.dir = &dir;
    b.mask = std::string(mask);
    b.pathMode = pathMode;
    b.hint = std::string(hint);

    if (InitWindow(w, 3, 8, 74, 12, c.listAttr) != WindowDone) return 0;
    const MouseLeftKeyGuard mouseLeft(pathMode ? key::PgDn : key::Enter);

    ReadDirectory(b);
    DrawFileList(b);
    const WindowShown shown(w);  // hidden and freed when the list ends
    if (!shown.Shown()) return 0;
    if (b.count > 0) HighlightEntry(b, b.current, c.listBarAttr);

    const KeySet keys = KeySet{key::Home, key::Right, key::Up,   key::End, key::Enter,
                               key::PgDn, key::Left,  key::Down, key::Esc}
                            .Add(MouseLeftKey());
    uint8_t lastKey = 0;
    for (bool finished = false; !finished;) {
        const uint8_t k = WaitKeyIn(keys);
        if (b.count > 0) MoveCurrent(b, k);
        if (k != key::Enter && k != key::Esc && k != MouseLeftKey()) continue;
        lastKey = k;
        if (b.count == 0 || k == key::Esc) break;
        const BrowserEntry entry = b.entries[static_cast<size_t>(b.current - 1)];
        if (pathMode) {
            // A directory that cannot be entered is passed over.
            EnterDirectory(b, entry.name);
            finished = k != key::PgDn;
        } else if (entry.isDir) {
            EnterDirectory(b, entry.name);
            finished = !b.dirEntered;
        } else {
            name = entry.name;
            finished = true;
        }
        if (!finished) {
            ReadDirectory(b);
            DrawFileList(b);
            RedrawWindow(w);
            if (b.count > 0) HighlightEntry(b, b.current, c.listBarAttr);
        }
    }
    return lastKey;
}

namespace {

// The selector window of the path and drawing fields: title on the top frame line, the
// hint on the bottom one.
TextWindow& SelectorWindow(int width, std::string_view title) {
    TextWindow& w = Selectors().selectorWindow;
    const ColourScheme& c = Colours();
    InitWindow(w, 3, 22, width, 3, c.selectorAttr);
    DrawWindowFrame(w, c.selectorAttr, 1);
    PutWindowText(w, 3, 1, c.selectorTitleAttr, title);
    PutWindowText(w, 3, 3, c.selectorTitleAttr, SelectorHint());
    return w;
}

}  // namespace

void SelectPath(std::string& path, std::string_view title) {
    const ColoursGuard colours;
    const std::string remembered = path;

    const WindowShown shown(SelectorWindow(56, title));
    SetTextColours(15, 1, 15, 1);  // the field in white on blue

    constexpr int kField = 50;
    const uint8_t k = EditLine(path, kField, 6, 23, KeySet{key::Enter, key::PgDn, key::Esc},
                               FileNameChars() | PathChars());
    if (k == key::Esc) path = remembered;
    path = ForwardSlashes(path);  // a typed "\" is the separator

    if (path.find('*') != std::string::npos || k == key::PgDn) {
        path = DirectoryOfPattern(path);
        std::string scratch;
        if (BrowseFiles("*.*", true, path, scratch, PathHint()) == key::Esc) path = remembered;
    }
    TryEnterDir(path, Cp("ungültiger Pfad"), remembered);
}

void SelectDrawing(std::string& name, std::string& path, std::string_view title) {
    const ColoursGuard colours;
    const std::string rememberedName = name;
    const std::string rememberedPath = path;
    std::string spec = JoinPath(path, name);

    const WindowShown shown(SelectorWindow(69, title));
    SetTextColours(15, 1, 15, 1);  // the field in white on blue

    constexpr int kField = 63;
    const uint8_t k = EditLine(spec, kField, 6, 23, KeySet{key::Enter, key::PgDn, key::Esc},
                               FileNameChars() | PathChars());
    if (k == key::Esc) name = rememberedName;
    spec = ForwardSlashes(spec);  // a typed "\" is the separator

    // A typed drawing is taken only when it exists and its path fits where it is kept.
    const PathParts typed = SplitTypedPath(spec);
    if (spec.find('*') == std::string::npos && !name.empty() && k != key::PgDn &&
        typed.name.size() <= kMaxName && typed.dir.size() <= PathCapacity && FileExists(spec)) {
        path = typed.dir;
        name = typed.name;
    } else {
        path = DirectoryOfPattern(spec);
        // Only a file chosen in the list is taken: a list left with nothing chosen (an
        // empty one, say, of a directory that does not exist) changes nothing.
        std::string chosen;
        if (BrowseFiles("*.BLD", false, path, chosen, FileHint()) != key::Esc && !chosen.empty()) {
            name = WithoutExtension(chosen);
        } else {
            path = rememberedPath;
            name = rememberedName;
        }
    }
}

uint8_t AskFileName(std::string& fileName, int x, int y, int maxLength, std::string_view prompt,
                    std::string_view extension) {
    Screen& screen = TheScreen();
    screen.GotoXY(x, y);
    screen.Write(prompt);
    const int fieldX = x + static_cast<int>(prompt.size());
    const uint8_t lastKey =
        EditLine(fileName, maxLength, fieldX, y, InputExitKeys(), FileNameChars() | PathChars());
    fileName = ForwardSlashes(fileName);  // a typed "\" is the separator

    const PathParts parts = SplitTypedPath(fileName);
    if (parts.ext.empty()) fileName += extension;
    if (lastKey == key::Esc) fileName.clear();

    if (parts.name.find('*') != std::string::npos || parts.name.empty() || lastKey == key::PgDn ||
        !FileExists(fileName)) {
        std::string dir = parts.dir;
        std::string chosen;
        // The list shows the files of the extension typed (PLAN.DWG, *.DWG), else those
        // of the caller's.
        const std::string mask = "*" + (parts.ext.empty() ? std::string(extension) : parts.ext);
        if (BrowseFiles(mask, false, dir, chosen, FileHint()) != key::Esc && !chosen.empty())
            fileName = JoinPath(dir, chosen);
        else
            fileName.clear();
    }

    // The name replaces what the field showed; the rest of the field is blanked and the
    // cursor stands after the name.
    screen.GotoXY(fieldX, y);
    screen.Write(fileName);
    const int afterX = screen.WhereX(), afterY = screen.WhereY();
    if (fileName.size() < static_cast<size_t>(std::max(maxLength, 0))) {
        screen.Write(std::string(static_cast<size_t>(maxLength) - fileName.size(), ' '));
        screen.GotoXY(afterX, afterY);
    }
    return lastKey;
}

}  // namespace hp
