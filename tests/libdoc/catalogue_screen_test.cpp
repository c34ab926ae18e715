/*
 * Drives the text-screen dialogue of the library catalogue with scripted keys and compares what it
 * shows. Keys are queued on a virtual console before the call that waits for them, and the
 * console's shots keep the screen as it stood during the wait. The live screen, read after the
 * call, tells what the dialogue left behind. The last test goes through the menu entry instead, so
 * it first sets the global library directory, drawing directory and drawing name.
 */
#include "libdoc/catalogue_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/config.h"
#include "libdoc/macro_files.h"
#include "platform/virtual_console.h"
#include "program/modules.h"
#include "support/test_support.h"
#include "tui/keys.h"

namespace hp {
namespace {

SheetTarget Sheet(int n) {
    const std::string name = SheetName(n);
    return {name, name + ".BLD", "/z/" + name + ".BLD"};
}

class CatalogueScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vc_ = &UseVirtualConsole();
        vc_->SetPaced(true);  // each key after the prompt it answers
        ResetThroughDrawing();
        ResetTuiModules();
        ResetLibraryDocumentationModules();
        // Built after the console is switched in and the modules are reset; a plain member would
        // already be constructed before SetUp runs.
        d_.emplace();
    }
    VirtualConsole* vc_ = nullptr;
    std::optional<ScreenCatalogueQuestions> d_;
};

TEST_F(CatalogueScreenTest, MessagesWaitForTheirKeys) {
    struct Case {
        const char* text;
        const char* title;
        std::function<void(ScreenCatalogueQuestions&)> call;
    };
    const std::vector<Case> cases = {
        {"Bibliothek enhält keine Dateien -  <ESC>",
         "Fehler:", [](ScreenCatalogueQuestions& d) { d.LibraryEmpty(); }},
        {"LIBDOC03.BLD konnte nicht angelegt werden - <ESC>",
         "Fehler:", [](ScreenCatalogueQuestions& d) { d.SheetNotCreated(Sheet(3)); }},
        {"Schreibfehler bei der Zeichnungsgenerierung - <ESC>",
         "Fehler:", [](ScreenCatalogueQuestions& d) { d.WriteFailed(Sheet(3)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // GoogleTest has already run SetUp once for the whole test. Calling it again gives this
        // case its own dialogue object and reset modules, so the keys must be queued after it.
        SetUp();
        vc_->Key(key::Enter);  // not one of the keys: ignored
        vc_->Key(' ');
        c.call(*d_);
        EXPECT_TRUE(vc_->ScriptDone());
        const std::string shown = vc_->Shots().at(0).Text();
        EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::string("═ ") + c.title + " ═"), std::string::npos) << shown;
        // The shot above was kept while the box waited; this one is taken after the call has
        // returned, so the text must be gone.
        EXPECT_EQ(TheScreen().Shot().Text().find(c.text), std::string::npos) << "box removed";
    }
}

TEST_F(CatalogueScreenTest, ReplaceQuestionTakesJNOrEsc) {
    // J is given in lower case and N as a capital; Esc counts as a no.
    for (const auto& [answer, replace] :
         std::vector<std::pair<uint8_t, bool>>{{'j', true}, {'N', false}, {key::Esc, false}}) {
        SetUp();
        vc_->Key('x');  // ignored
        vc_->Key(answer);
        EXPECT_EQ(d_->ReplaceSheet(Sheet(1)) == Go::On, replace) << answer;
        const std::string asked = vc_->Shots().at(0).Text();
        EXPECT_NE(asked.find("LIBDOC01.BLD schon vorhanden ! Überschreiben (J/N) ?"),
                  std::string::npos);
        EXPECT_NE(asked.find("═ Warnung: ═"), std::string::npos);
        // A refusal leaves a line with this word on the screen once the question is answered; an
        // accepted replacement must not.
        EXPECT_EQ(TheScreen().Shot().Text().find("abgebrochen") != std::string::npos, !replace);
    }
}

TEST_F(CatalogueScreenTest, ProgressLinesAndSummary) {
    TheScreen().SetTextWindow(ScreenRect{6, 6, 73, 21});
    TheScreen().GotoXY(1, 2);
    d_->FormatChosen(FormatOf(2), LayoutOf(FormatOf(2)));
    d_->ReadingLibrary("/bib");
    d_->SortingNames();
    d_->SheetStarted(Sheet(1));
    d_->MacroStarted("EINS.BLD");
    d_->SheetStarted(Sheet(2));
    d_->MacroStarted("ZWEI.BLD");
    vc_->Key(' ');
    CatalogueResult result;
    result.sheets = 2;
    result.macros = 26;
    d_->ShowSummary(result);
    const ScreenShot& shot = vc_->Shots().at(0);
    const std::vector<std::string> rows = {"Format : A2 ( 586*400 mm )",
                                           "",
                                           "Bibliotheks-Pfad : /bib",
                                           "Einlesen ..... ",
                                           "Sortieren .....",
                                           "",
                                           "Erzeugung der Datei : /z/LIBDOC02.BLD",
                                           "ZWEI.BLD",
                                           "",
                                           "Anzahl der erzeugten Dateien LIBDOCxx.BLD : 2",
                                           "Anzahl der dokumentierten Macros : 26",
                                           "",
                                           "Weiter : <irgendeine Taste>"};
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string row = shot.RowText(static_cast<int>(7 + i)).substr(5, 68);
        EXPECT_EQ(row.substr(0, rows[i].size()), rows[i]) << i;
        EXPECT_EQ(row.find_first_not_of(' ', rows[i].size()), std::string::npos) << row;
    }
}

TEST_F(CatalogueScreenTest, MenuRunLeavesTheLastSheetBegunAsTheDrawing) {
    test::TempDir lib, drawings;
    lib.Write("EINS.BLD", test::SquareMacro(0.1, 10));
    LibraryDir() = lib.Path();
    DrawingDir() = drawings.Path();
    DrawingName() = "HAUS";
    vc_->Key(key::Esc);  // the format menu
    LibraryCatalogue();
    EXPECT_EQ(DrawingName(), "HAUS") << "nothing was begun";

    vc_->Key(key::Enter);  // DIN A4
    vc_->Key(' ');         // the summary
    LibraryCatalogue();
    EXPECT_TRUE(vc_->ScriptDone());
    EXPECT_TRUE(test::Exists(drawings.File("LIBDOC01.BLD")));
    // The drawing takes the sheet's name without .BLD, replacing HAUS.
    EXPECT_EQ(DrawingName(), "LIBDOC01");
}

}  // namespace
}  // namespace hp
