/*
 * Plays scripted keys against the console dialog of the library catalogue and checks what a user
 * would see. The keys are queued before each call, because a prompt blocks until it has its
 * answer. Afterwards the tests read shot 0, taken while the prompt was open, and where a box must
 * have gone they also look at the screen left behind. Console, screen and modules are shared
 * state, so SetUp prepares them before any dialog callback runs.
 */
#include "libdoc/catalogue_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/config.h"
#include "platform/virtual_console.h"
#include "program/modules.h"
#include "tui/keys.h"

namespace hp {
namespace {

// The dialog is built before SetUp runs and is kept while the loops call SetUp again, so its
// callbacks have to work with whichever console is current.
class CatalogueScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vc_ = &UseVirtualConsole();
        vc_->SetPaced(true);  // each key after the prompt it answers
        ResetThroughDrawing();
        ResetLibraryDocumentationModules();
    }
    VirtualConsole* vc_ = nullptr;
    CatalogueDialog d_ = ScreenCatalogueDialog();
};

TEST_F(CatalogueScreenTest, MessagesWaitForTheirKeys) {
    struct Case {
        const char* text;
        const char* title;
        std::function<void(const CatalogueDialog&)> call;
    };
    const std::vector<Case> cases = {
        {"Bibliothek enhält keine Dateien -  <ESC>",
         "Fehler:", [](const CatalogueDialog& d) { d.libraryEmpty(); }},
        {"LIBDOC03.BLD konnte nicht angelegt werden - <ESC>",
         "Fehler:", [](const CatalogueDialog& d) { d.sheetNotCreated("LIBDOC03.BLD"); }},
        {"Schreibfehler bei der Zeichnungsgenerierung - <ESC>",
         "Fehler:", [](const CatalogueDialog& d) { d.writeFailed(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // gtest has already called SetUp once for the test; calling it again gives each case its
        // own start, which reading shot 0 relies on.
        SetUp();
        vc_->Key(key::Enter);  // not one of the keys: ignored
        vc_->Key(' ');
        c.call(d_);
        // If Enter had closed the box, the space would still be waiting in the script.
        EXPECT_TRUE(vc_->ScriptDone());
        const std::string shown = vc_->Shots().at(0).Text();
        EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::string("═ ") + c.title + " ═"), std::string::npos) << shown;
        EXPECT_EQ(TheScreen().Shot().Text().find(c.text), std::string::npos) << "box removed";
    }
}

TEST_F(CatalogueScreenTest, ReplaceQuestionTakesJNOrEsc) {
    for (const auto& [answer, replace] :
         std::vector<std::pair<uint8_t, bool>>{{'j', true}, {'N', false}, {key::Esc, false}}) {
        SetUp();
        vc_->Key('x');  // ignored
        vc_->Key(answer);
        // Only J agrees. N and Esc both refuse, and a refusal leaves a line with "abgebrochen" on
        // the screen, which the last check compares with !replace.
        EXPECT_EQ(d_.replaceSheet("LIBDOC01.BLD"), replace) << answer;
        const std::string asked = vc_->Shots().at(0).Text();
        EXPECT_NE(asked.find("LIBDOC01.BLD schon vorhanden ! Überschreiben (J/N) ?"),
                  std::string::npos);
        EXPECT_NE(asked.find("═ Warnung: ═"), std::string::npos);
        EXPECT_EQ(TheScreen().Shot().Text().find("abgebrochen") != std::string::npos, !replace);
    }
}

TEST_F(CatalogueScreenTest, ProgressLinesAndSummary) {
    // The window covers columns 6 to 73 and the cursor starts in its second row. The output
    // therefore begins in screen row 7 and is 68 characters wide, which gives the 7 + i and
    // substr(5, 68) below.
    TheScreen().SetTextWindow(ScreenRect{6, 6, 73, 21});
    TheScreen().GotoXY(1, 2);
    d_.formatChosen(FormatOf(2), LayoutOf(FormatOf(2)));
    d_.readingLibrary("/bib");
    d_.sortingNames();
    d_.sheetStarted("/z/LIBDOC01.BLD");
    d_.macroStarted("EINS.BLD");
    // The second sheet and its macro take over the lines of the first, so LIBDOC01.BLD and
    // EINS.BLD must be gone from the shot.
    d_.sheetStarted("/z/LIBDOC02.BLD");
    d_.macroStarted("ZWEI.BLD");
    // Answers the wait at the end of finished; the calls before it ask for no key, so shot 0 shows
    // the complete summary.
    vc_->Key(' ');
    d_.finished(2, 26);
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
        // The rest of the row must be blank, so remains of overwritten text fail here.
        EXPECT_EQ(row.find_first_not_of(' ', rows[i].size()), std::string::npos) << row;
    }
}

}  // namespace
}  // namespace hp
