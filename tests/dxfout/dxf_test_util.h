#pragma once
// Helpers of the DXF export tests: element records, output captured in memory and split
// into lines and groups, and the fixture of the dialog tests.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/macro_list.h"
#include "drawing/records.h"
#include "dxf/code_pages.h"
#include "dxf/dxf_writer.h"
#include "dxf/dxf_entity_output.h"
#include "dxf/element_writer.h"
#include "dxfout/export.h"
#include "dxfout/layer_dialog_screen.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "frame/fonts.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/virtual_console.h"
#include "program/modules.h"
#include "support/test_support.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/selectors.h"
#include "tui/window.h"

namespace hp::test {

// An element record of the given type at (x, y) on a level; the other fields are 0.
inline DrawingRecord Element(uint8_t type, int x = 0, int y = 0, int level = 1) {
    DrawingRecord r;
    r.SetElementType(type);
    r.SetX(static_cast<int16_t>(x));
    r.SetY(static_cast<int16_t>(y));
    r.SetLevel(static_cast<uint8_t>(level));
    return r;
}

// What a DXF file of this system holds for a text written here in UTF-8: its
// Windows-1252 bytes, a character that Windows-1252 lacks as "\U+XXXX".
inline std::string Ansi(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t ch = 0;
        if (!DecodeUtf8(utf8, i, ch)) ch = U'?';
        const int b = UnicodeToWindows1252(ch);
        if (b >= 0) {
            out += static_cast<char>(b);
        } else {
            const DxfOutChar e = DxfEscape(ch);
            out.append(e.bytes.data(), e.length);
        }
    }
    return out;
}

// The lines of DXF text (CR LF line ends; a final line end is not an empty line).
inline std::vector<std::string> DxfLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

struct DxfGroup {
    int code;
    std::string value;
};
// One entity: its groups from its 0 group up to the next 0 group.
struct DxfEntity {
    std::string type;
    std::vector<DxfGroup> groups;
    // The values of all groups with this code, in order.
    std::vector<std::string> Values(int code) const {
        std::vector<std::string> v;
        for (const DxfGroup& g : groups) {
            if (g.code == code) v.push_back(g.value);
        }
        return v;
    }
    std::string Value(int code) const {
        const auto v = Values(code);
        return v.empty() ? std::string("<none>") : v.front();
    }
    double Real(int code) const { return std::stod(Value(code)); }
};
inline std::vector<DxfEntity> DxfEntities(std::string_view text) {
    const auto lines = DxfLines(text);
    std::vector<DxfEntity> out;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const int code = std::stoi(lines[i]);
        if (code == 0) out.push_back(DxfEntity{lines[i + 1], {}});
        if (!out.empty()) out.back().groups.push_back(DxfGroup{code, lines[i + 1]});
    }
    return out;
}

// Layer names as the defaults give them: level letter, "-S" dashed, "-P" dash-dot.
inline void SetDefaultLayerNames() {
    for (int level = 0; level < 32; ++level) {
        for (int t = 0; t < 3; ++t) {
            Levels().SetName(level, t, DefaultLevelLayerName(level, t));
            Levels().SetColour(level, t, static_cast<uint16_t>(level + 1));
            Levels().SetInUse(level, t, false);
        }
    }
}

// Resets every module the writers use (no output is open).
inline void ResetWriters() {
    ResetThroughDrawing();
    ResetDxfExportModules();
    SetDefaultLayerNames();
}

// The DXF output of the element writers, into the open DXF output.
inline DxfEntityOutput& DxfEntities() {
    static DxfEntityOutput output;
    return output;
}

// ResetWriters, then the output is captured in `sink`.
inline void StartCapture(std::string& sink) {
    ResetWriters();
    sink.clear();
    static std::optional<MemoryDxfSink> memory;
    memory.emplace(sink);
    OpenDxfOut(*memory);
}

// Flushes the captured output and gives it.
inline std::string& FinishCapture(std::string& sink) {
    CloseDxfOut();
    return sink;
}

// The dialog tests: a fresh working directory (no LAYERS.DEF, no PROLOG.DXF), TARVO
// unset, every module of the export and its dialogs in its start state, and the keys of
// a virtual console script.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetThroughDrawing();
        ResetTuiModules();
        ResetDxfExportModules();
        NewScript();
        InitMouse();
    }
    void TearDown() override {
        ClearFaults();
        ResetDxfExport();
        ResetDxfOut();
    }
    // A new key script on a new virtual console.
    void NewScript() {
        vc = &UseVirtualConsole();
        vc->SetPaced(true);
    }

    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    ScopedEnv noTarvo{"TARVO", std::nullopt};  // the program's files come from dir only
    VirtualConsole* vc = nullptr;
};

}  // namespace hp::test
