// The help viewer over the program's dialogs with the help file of the demo installation:
// each dialog opens its own page, Esc goes back to the dialog, and every letter of the
// register lands on a page about a topic with that letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "help_file.h"
#include "platform/cp437.h"
#include "platform/scan_codes.h"
#include "scenario/harness.h"
#include "support/test_support.h"
#include "tui/help.h"

namespace hp::test {
namespace {

constexpr uint8_t kEnter = 13, kEsc = 27;

// The help title on the window's top frame line (screen row 6, columns 6 to 73), or empty
// when the help window is not on the screen.
std::string HelpTitle(const ScreenShot& shot) {
    const std::string row = shot.RowText(6);
    if (static_cast<uint8_t>(row[5]) != 0xC9 || static_cast<uint8_t>(row[72]) != 0xBB) return {};
    std::string inner = row.substr(6, 66);
    const size_t first = inner.find_first_not_of("\xCD ");
    const size_t last = inner.find_last_not_of("\xCD ");
    if (first == std::string::npos) return {};
    return Cp437ToUtf8(inner.substr(first, last - first + 1));
}

bool AnyShotShows(const RunResult& r, const std::string& title) {
    for (const ScreenShot& shot : r.shots)
        if (HelpTitle(shot) == title) return true;
    return false;
}

void Entry(VirtualConsole& vc, int entry) {
    for (int i = 1; i < entry; ++i) vc.Extended(scan::Down);
    vc.Key(kEnter);
}

TEST(HelpScenario, EachDialogOpensItsPageAndGoesOnWaiting) {
    struct Case {
        int entry;    // 0: the main menu itself
        int escapes;  // Esc keys that leave the dialog
        const char* title;
    } cases[] = {
        {0, 0, "Wegweiser: das Hauptmenü"},
        {4, 1, "Schreiben von DXF-Dateien"},
        {5, 2, "Bibliothek und Zeichnung wählen"},
        {6, 2, "Bibliothek und Zeichnung wählen"},
    };
    for (const Case& c : cases) {
        Scenario sc;
        VirtualConsole& vc = sc.Console();
        if (c.entry) Entry(vc, c.entry);
        vc.Extended(scan::AltH);
        vc.Key(kEsc);                                      // closes the viewer
        for (int i = 0; i < c.escapes; ++i) vc.Key(kEsc);  // the dialog still waits
        vc.Key(kEsc);                                      // ends the program from the main menu
        const RunResult r = sc.Run();
        EXPECT_FALSE(r.scriptExhausted) << c.entry;
        EXPECT_EQ(r.status, 0) << c.entry;
        EXPECT_TRUE(AnyShotShows(r, c.title)) << c.entry;
        EXPECT_TRUE(HelpTitle(r.shots.back()).empty()) << "the viewer is closed again";
    }
}

// The titles of the help windows in the order they opened.
std::vector<std::string> HelpTitlesShown(const RunResult& r) {
    std::vector<std::string> titles;
    for (const ScreenShot& shot : r.shots) {
        const std::string title = HelpTitle(shot);
        if (!title.empty() && (titles.empty() || titles.back() != title)) titles.push_back(title);
    }
    return titles;
}

// Alt-H at every question of the import opens that question's page, not the page last
// read, and each question goes on with its own answer afterwards.
TEST(HelpScenario, EachImportQuestionOpensItsOwnPage) {
    Scenario sc;
    VirtualConsole& vc = sc.Console();
    const auto help = [&vc] {
        vc.Extended(scan::AltH);
        vc.Key(kEsc);
    };
    Entry(vc, 3);
    help();  // the DXF file name
    vc.Text("DXF/GRUNDRIS.DXF");
    vc.Key(kEnter);
    help();  // the layer mapping
    vc.Key(kEsc);
    help();  // BLOCKS zu Gruppen zerlegen
    vc.Key(kEnter);
    help();  // the base unit
    vc.Key(kEnter);
    help();  // the macros' origins
    vc.Key(kEnter);
    help();  // the drawing's file name
    vc.Key(kEnter);
    vc.Key(' ');
    vc.Key(kEsc);
    const RunResult r = sc.Run();
    EXPECT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::filesystem::exists(sc.File("DXF/GRUNDRIS.BLD")));
    const std::vector<std::string> expected{
        "Einlesen von DXF-Dateien",           "Einlesen: Layer-Zuordnung",
        "Macros oder Einzelelemente: BLOCKS", "Grundeinheit",
        "Einlesen: Aufhängepunkte normieren", "Neue Zeichnung beim Einlesen"};
    EXPECT_EQ(HelpTitlesShown(r), expected);
}

TEST(HelpScenario, WithoutTheHelpFileNoHintAndNothingOpens) {
    Scenario sc;
    std::filesystem::remove(sc.File("TARVO.HLP"));
    sc.Console().Extended(scan::AltH);
    sc.Console().Key(kEsc);
    const RunResult r = sc.Run();
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.shots.empty());
    EXPECT_EQ(Cp437ToUtf8(r.shots[0].RowText(24)).find("Hilfe"), std::string::npos);
    for (const ScreenShot& shot : r.shots) EXPECT_TRUE(HelpTitle(shot).empty());
}

TEST(HelpScenario, StartScreenShowsTheHintWithTheHelpFile) {
    Scenario sc;
    sc.Console().Key(kEsc);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.shots.empty());
    EXPECT_NE(Cp437ToUtf8(r.shots[0].RowText(24)).find(" Hilfe : ALT-H oder SHIFT-ALT "),
              std::string::npos);
}

// The help file of the installation: page titles by number.
std::string PageTitle(const std::string& file, size_t page) {
    const size_t at = page * HelpPageSize;
    if (at + HelpPageSize > file.size()) return {};
    const size_t length = std::min<size_t>(static_cast<uint8_t>(file[at]), HelpTextMax);
    return file.substr(at + 1, length);
}

TEST(HelpFile, LetterPagesAndDialogPagesAreThere) {
    Scenario sc;
    const std::string file = ReadFile(sc.File("TARVO.HLP"));
    ASSERT_EQ(file.size() % HelpPageSize, 0u);
    for (int letter = 0; letter < 26; ++letter) {
        const std::string title = PageTitle(file, RegisterPages[static_cast<size_t>(letter)]);
        ASSERT_FALSE(title.empty()) << char('A' + letter);
        EXPECT_EQ(title[0], 'A' + letter) << title;
    }
    EXPECT_EQ(PageTitle(file, 0), "Register");
    for (size_t page : {3u, 84u, 85u, 86u, 87u, 89u})
        EXPECT_FALSE(PageTitle(file, page).empty()) << page;
}

// No page is filler: every page has a title and text, a page after a letter's first page
// (up to the dialog pages behind the main menu's) is about a topic of that letter, and
// every "Seite N" that the viewer follows names a page of the file.
TEST(HelpFile, EveryPageHasItsOwnTextAndItsReferencesLead) {
    Scenario sc;
    const std::string file = ReadFile(sc.File("TARVO.HLP"));
    const size_t pages = file.size() / HelpPageSize;
    ASSERT_EQ(pages, 100u);
    const auto line = [&file](size_t page, size_t k) {
        const size_t at = page * HelpPageSize + k * HelpLineSize;
        return file.substr(at + 1, std::min<size_t>(static_cast<uint8_t>(file[at]), HelpTextMax));
    };
    for (size_t page = 0; page < pages; ++page) {
        EXPECT_FALSE(line(page, 0).empty()) << page;
        EXPECT_FALSE(line(page, 1).empty()) << page;
        const auto letter = std::upper_bound(RegisterPages.begin(), RegisterPages.end(), page);
        const bool dialogPage = page > 84 && page < 92;
        if (page > 0 && !dialogPage) {
            EXPECT_EQ(line(page, 0)[0], 'A' + (letter - RegisterPages.begin()) - 1)
                << page << " " << line(page, 0);
        }
        for (size_t k = 1; k <= HelpTextLines; ++k) {
            const std::string text = line(page, k);
            for (size_t at = text.find("Seite "); at != std::string::npos;
                 at = text.find("Seite ", at + 1)) {
                const int named = std::atoi(text.c_str() + at + 6);
                if (std::isdigit(static_cast<unsigned char>(text[at + 6]))) {
                    EXPECT_LT(static_cast<size_t>(named), pages) << page << ": " << text;
                }
            }
        }
    }
}

TEST(HelpFile, CompilerRefusesWhatDoesNotFit) {
    const std::string line64(64, 'x');
    std::string fifteen = "@ 0 Register\n";
    for (int i = 0; i < 15; ++i) fifteen += "Zeile\n";
    struct Case {
        const char* name;
        std::string source;
    } refused[] = {
        {"a line of 65 characters", "@ 0 Register\n" + line64 + "x\n"},
        {"a title of 65 characters", "@ 0 " + line64 + "y\n"},
        {"15 text lines", fifteen},
        {"pages out of order", "@ 0 Register\n@ 5 A\n@ 3 B\n"},
        {"no page 0 first", "@ 1 Anfang\n"},
        {"a character outside code page 437", "@ 0 Register\n€\n"},
        {"text before the first page", "Text\n@ 0 Register\n"},
        {"a page left out", "@ 0 Register\nText\n@ 2 Zwei\nText\n"},
    };
    for (const Case& c : refused)
        EXPECT_THROW(demo::CompileHelpSource(c.source), std::runtime_error) << c.name;

    // Umlauts fit as one CP437 byte each.
    const std::string file =
        demo::CompileHelpSource("@ 0 Register\n" + std::string(60, 'u') + "äöüß\n@ 1 Größe\n");
    ASSERT_EQ(file.size(), 2 * HelpPageSize);
    EXPECT_EQ(static_cast<uint8_t>(file[HelpLineSize]), 64);
    EXPECT_EQ(PageTitle(file, 1), Cp("Größe"));
}

}  // namespace
}  // namespace hp::test
