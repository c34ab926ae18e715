#pragma once
// The screen dialog of the library documentation: the job's window, the format menu, the
// progress lines and the message boxes.
#include "frame/frame_screen.h"
#include "libdoc/catalogue.h"
#include "tui/window.h"

namespace hp {

// The questions on the screen, writing into the job's text area. The format menu is built
// on construction and released with the object.
class ScreenCatalogueQuestions : public CatalogueQuestions {
  public:
    ScreenCatalogueQuestions();
    ~ScreenCatalogueQuestions() override;
    ScreenCatalogueQuestions(const ScreenCatalogueQuestions&) = delete;
    ScreenCatalogueQuestions& operator=(const ScreenCatalogueQuestions&) = delete;

    Go ChooseFormat(int& format) override;
    void FormatChosen(const SheetFormat& format, const SheetLayout& layout) override;
    void ReadingLibrary(std::string_view libraryDir) override;
    void SortingNames() override;
    void LibraryEmpty() override;
    void SheetStarted(const SheetTarget& sheet) override;
    Go ReplaceSheet(const SheetTarget& sheet) override;
    void SheetNotCreated(const SheetTarget& sheet) override;
    void MacroStarted(std::string_view macroFile) override;
    void WriteFailed(const SheetTarget& sheet) override;
    // The file questions as the screen asks them.
    bool AbortAfterOpenError(int code) override { return AskAbortOnStatusLine(code); }
    int ReportDiskError(const DiskError& error) override { return ShowDiskErrorReport(error); }

    // The end of a run that found macros: the sheets kept and the macros placed on them,
    // then a key; after a run that kept no sheet only a pause.
    void ShowSummary(const CatalogueResult& result);

  private:
    // The row of the sheet line: the one after the cursor's when the first sheet begins.
    int SheetRow();

    TextWindow formatMenu_;
    int sheetRow_ = 0;  // the row of the sheet line in the job's text area, 0: not yet
};

// The menu action: the job's window over the start screen, the run, the screen as before.
// Afterwards DrawingName names the last sheet begun.
void LibraryCatalogue();

}  // namespace hp
