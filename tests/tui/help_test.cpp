#include "tui/help.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/scan_codes.h"
#include "platform/system.h"
#include "platform/virtual_console.h"
#include "program/modules.h"
#include "support/test_support.h"
#include "tui/keys.h"

namespace hp {
namespace {

// A help file of `pages` pages: page n is titled "Seite n" and its first line says "Text n".
std::string HelpFile(int pages) {
    std::string file;
    for (int n = 0; n < pages; ++n) {
        std::string page(HelpPageSize, '\0');
        const std::string title = "Seite " + std::to_string(n);
        const std::string line = "Text " + std::to_string(n);
        page[0] = static_cast<char>(title.size());
        page.replace(1, title.size(), title);
        page[HelpLineSize] = static_cast<char>(line.size());
        page.replace(HelpLineSize + 1, line.size(), line);
        file += page;
    }
    return file;
}

class HelpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vc = &UseVirtualConsole();
        vc->SetPaced(true);  // a user answering, not typing ahead: the hot key flushes
        ResetThroughTui();
    }
    void TearDown() override { ResetFiles(); }
    // Writes TARVO.HLP into the working directory and starts the help module.
    void Install(const std::string& contents) {
        dir.Write("TARVO.HLP", contents);
        InitHelp();
    }
    // The title shown on the help window's top frame line (screen row 6).
    static std::string TitleRow(const ScreenShot& shot) { return shot.RowText(6).substr(6, 66); }
    static bool Shows(const ScreenShot& shot, const std::string& title) {
        return TitleRow(shot).find(" " + title + " ") != std::string::npos;
    }
    // Runs the viewer from a key wait: the hot key, then the script, then Esc.
    void OpenFromKeyWait() {
        vc->Extended(scan::AltH);
        vc->Key('x');  // the dialog's own key after the viewer closed
        uint8_t k = 0;
        GetKey(k);
        EXPECT_EQ(k, 'x') << "the dialog never sees the hot key";
    }

    test::TempDir dir;
    test::ScopedCwd cwd{dir.Path()};
    VirtualConsole* vc = nullptr;
};

TEST_F(HelpTest, HotKeyOpensTheDialogsPageAndEscReturnsToTheWait) {
    Install(HelpFile(100));
    ASSERT_TRUE(HelpAvailable());
    HelpPage() = 84;
    vc->Extended(scan::AltH);
    vc->Key(27);
    vc->Key('x');
    uint8_t k = 0;
    GetKey(k);
    EXPECT_EQ(k, 'x');
    const ScreenShot& shot = vc->Shots().at(1);  // the viewer waiting for its first key
    EXPECT_TRUE(Shows(shot, "Seite 84"));
    EXPECT_EQ(shot.RowText(7).substr(7, 7), "Text 84");
    EXPECT_EQ(shot.RowText(21).substr(14, 45), " <PgUp>,<PgDn> - ALT-R:Register - <ESC>:Ende ");
    EXPECT_EQ(shot.AttrAt(15, 21), 0x30);
    EXPECT_EQ(shot.AttrAt(8, 7), 0x71);
    EXPECT_EQ(shot.AttrAt(6, 6), 0x75);
    // Hidden again: the screen under the window is back.
    EXPECT_EQ(TheScreen().Get(10, 10).ch, ' ');
    EXPECT_FALSE(HelpActive());
    EXPECT_EQ(HelpPage(), 84);
}

TEST_F(HelpTest, PagingKeys) {
    struct Case {
        const char* name;
        uint16_t start;
        std::vector<std::pair<bool, uint8_t>> keys;  // (extended, code)
        uint16_t page;
    } cases[] = {
        {"PgDn", 84, {{true, scan::PgDn}}, 85},
        {"PgUp", 84, {{true, scan::PgUp}}, 83},
        {"PgUp on page 0 stays", 0, {{true, scan::PgUp}}, 0},
        {"PgDn on the last page stays", 99, {{true, scan::PgDn}}, 99},
        {"Alt-R is the register", 50, {{true, scan::AltR}}, 0},
        {"w jumps to page 84", 0, {{false, 'w'}}, 84},
        {"Z jumps to page 99", 0, {{false, 'Z'}}, 99},
        {"other keys keep the page", 7, {{false, '!'}, {false, 9}}, 7},
        {"a typed number and Enter open that page",
         7,
         {{false, '4'}, {false, '2'}, {false, 13}},
         42},
        {"a typed number beyond the last page opens the last",
         7,
         {{false, '1'}, {false, '2'}, {false, '3'}, {false, 13}},
         99},
        {"another key drops the typed number", 7, {{false, '4'}, {false, '!'}, {false, 13}}, 7},
        {"digits alone do not move", 7, {{false, '4'}, {false, '2'}}, 7},
        {"beyond the last page opens the register", 120, {}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        Install(HelpFile(100));
        HelpPage() = c.start;
        vc->Extended(scan::AltH);
        for (auto [extended, code] : c.keys) extended ? vc->Extended(code) : vc->Key(code);
        vc->Key(27);
        vc->Key('x');
        uint8_t k = 0;
        GetKey(k);
        EXPECT_EQ(HelpPage(), c.page) << c.name;
        EXPECT_TRUE(
            Shows(vc->Shots().at(vc->Shots().size() - 2), "Seite " + std::to_string(c.page)))
            << c.name;
    }
}

// Enter without a typed number follows the first reference "Seite N" of the page's text.
TEST_F(HelpTest, EnterFollowsThePagesReference) {
    std::string file = HelpFile(100);
    const auto putLine = [&file](int page, int k, const std::string& text) {
        const size_t at = static_cast<size_t>(page) * HelpPageSize + k * HelpLineSize;
        file[at] = static_cast<char>(text.size());
        file.replace(at + 1, text.size(), text);
    };
    putLine(13, 2, "Eine Seite ohne Zahl, dann");  // "Seite" without a number is passed over
    putLine(13, 3, "Ausführlich: Seite 89, auch Seite 3.");
    putLine(89, 1, "Grundeinheit: Seite 17");
    Install(file);
    struct Case {
        const char* name;
        uint16_t start;
        int enters;
        uint16_t page;
    } cases[] = {
        {"the first reference of the page", 13, 1, 89},
        {"and on from there", 13, 2, 17},
        {"a page without a reference stays", 5, 1, 5},
    };
    for (const Case& c : cases) {
        SetUp();
        Install(file);
        HelpPage() = c.start;
        vc->Extended(scan::AltH);
        for (int i = 0; i < c.enters; ++i) vc->Key(13);
        vc->Key(27);
        vc->Key('x');
        uint8_t k = 0;
        GetKey(k);
        EXPECT_EQ(k, 'x') << c.name;
        EXPECT_EQ(HelpPage(), c.page) << c.name;
    }
}

TEST_F(HelpTest, TypedNumberShowsOnTheBottomFrame) {
    Install(HelpFile(100));
    HelpPage() = 0;
    vc->Extended(scan::AltH);
    vc->Key('4');
    vc->Key('2');
    vc->Key(27);
    vc->Key('x');
    uint8_t k = 0;
    GetKey(k);
    const ScreenShot& typed = vc->Shots().at(3);  // after "42", waiting for the next key
    EXPECT_NE(typed.RowText(21).find(" Seite 42_ "), std::string::npos);
    EXPECT_NE(typed.RowText(21).find(" <PgUp>,<PgDn> - ALT-R:Register - <ESC>:Ende "),
              std::string::npos);
}

TEST_F(HelpTest, NextCallFromTheSameDialogOpensTheLastPageViewed) {
    Install(HelpFile(100));
    HelpPage() = 84;
    vc->Extended(scan::AltH);
    vc->Key('D');  // page 10
    vc->Extended(scan::PgDn);
    vc->Extended(scan::PgDn);
    vc->Key(27);
    vc->Extended(scan::AltH);
    vc->Key(27);
    vc->Key('x');
    uint8_t k = 0;
    GetKey(k);
    EXPECT_EQ(k, 'x');
    EXPECT_TRUE(Shows(vc->Shots().at(vc->Shots().size() - 2), "Seite 12"));
}

TEST_F(HelpTest, HotKeyInsideTheViewerOnlyBeepsAndReachesItAsAKey) {
    Install(HelpFile(100));
    HelpPage() = 5;
    vc->Extended(scan::AltH);
    vc->Extended(scan::AltH);
    vc->Key(27);
    vc->Key('x');
    uint8_t k = 0;
    GetKey(k);
    EXPECT_EQ(k, 'x');
    EXPECT_EQ(vc->Beeps(), 1);
    EXPECT_EQ(HelpPage(), 5);
}

TEST_F(HelpTest, UnreadablePageShowsTheErrorOverThePreviousText) {
    Install(HelpFile(100));
    HelpPage() = 3;
    // The viewer's own first read succeeds (a fault of code 0 passes once), every later
    // read fails.
    InjectFault(FileOp::Read, "TARVO.HLP", 0, 1);
    InjectFault(FileOp::Read, "TARVO.HLP", 100);
    vc->Extended(scan::AltH);
    vc->Extended(scan::PgDn);
    vc->Key(27);
    vc->Key('x');
    uint8_t k = 0;
    GetKey(k);
    EXPECT_EQ(k, 'x');
    const ScreenShot& shot = vc->Shots().at(2);  // after PgDn, waiting for Esc
    EXPECT_EQ(shot.RowText(6).substr(20, 23), " Fehler in Hilfe-Datei ");
    EXPECT_EQ(shot.RowText(7).substr(7, 6), "Text 3");  // the previous page's text stays
    EXPECT_EQ(HelpPage(), 4);
}

TEST_F(HelpTest, WithoutAHelpFileTheHotKeyIsSwallowed) {
    InitHelp();
    EXPECT_FALSE(HelpAvailable());
    vc->Extended(scan::AltH);
    vc->Key('x');
    uint8_t k = 0;
    GetKey(k);
    EXPECT_EQ(k, 'x');
    for (const ScreenShot& shot : vc->Shots()) EXPECT_NE(shot.RowText(6)[5], '\xC9');
}

TEST_F(HelpTest, DamagedFilesNeverShowGarbage) {
    // 974 bytes: no whole page, so no help at all.
    Install(HelpFile(1).substr(0, 974));
    EXPECT_FALSE(HelpAvailable());
    // Length bytes beyond 64 are cut to the field.
    SetUp();
    std::string file = HelpFile(2);
    file[0] = static_cast<char>(200);
    file.replace(1, 64, std::string(64, 'T'));
    file[HelpLineSize] = static_cast<char>(255);
    Install(file);
    ASSERT_TRUE(HelpAvailable());
    EXPECT_EQ(HelpPageLine(0), std::string(64, 'T'));
    EXPECT_EQ(HelpPageLine(1).size(), 64u);
    HelpPage() = 0;
    vc->Extended(scan::AltH);
    vc->Key(27);
    vc->Key('x');
    uint8_t k = 0;
    GetKey(k);
    const ScreenShot& shot = vc->Shots().at(1);
    EXPECT_EQ(shot.RowText(6).substr(5, 68).find('T'), 1u);      // a full title starts at column 2
    EXPECT_EQ(static_cast<uint8_t>(shot.RowText(6)[72]), 0xBB);  // the frame corner stays
}

}  // namespace
}  // namespace hp
