// Main menu entry 3 as the user sees the reading of the DXF file: the import window, a
// syntax error in its message box, the block question, the limits and the end message;
// no temporary file stays behind, and a block name never leads a macro out of the
// import's library directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "scenario/harness.h"
#include "support/test_support.h"

namespace hp::test {
namespace {

constexpr uint8_t kScanDown = 0x50;

void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void ChooseImport(VirtualConsole& vc, const std::string& dxfName) {
    vc.Extended(kScanDown);
    vc.Extended(kScanDown);
    vc.Key(13);
    vc.Text(dxfName);
    vc.Key(13);
}

const ScreenShot* ShotShowing(const RunResult& r, const std::string& utf8) {
    for (const ScreenShot& s : r.shots)
        if (s.Text().find(utf8) != std::string::npos) return &s;
    return nullptr;
}

// Every file below dir, relative to it.
std::vector<std::string> FilesBelow(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), dir).string());
    return out;
}

bool HasTemporaries(const std::string& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("$$DXF$$", 0) == 0) return true;
    return false;
}

TEST(ImportWindow, ASyntaxErrorIsShownWithItsLineAndNothingIsWritten) {
    Scenario sc;
    Write(sc.File("IMP/BAD.DXF"), "  0\nLINE\n  8\n0\n");
    VirtualConsole& vc = sc.Console();
    ChooseImport(vc, "IMP/BAD.DXF");
    vc.Key(27);  // the message box
    vc.Key(27);  // the main menu
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    const ScreenShot* asked = ShotShowing(r, "Name der DXF-Datei :");
    ASSERT_NE(asked, nullptr);
    EXPECT_NE(asked->Text().find(" Einlesen von DXF-Dateien "), std::string::npos);
    EXPECT_NE(asked->Text().find(" Freier Speicher :"), std::string::npos);
    EXPECT_NE(asked->Text().find(" K-Byte "), std::string::npos);
    const ScreenShot* box = ShotShowing(r, "SECTION erwartet in Zeile 2  <Esc>");
    ASSERT_NE(box, nullptr) << r.shots.back().Text();
    EXPECT_NE(box->Text().find("Fehler:"), std::string::npos);
    EXPECT_EQ(FilesBelow(sc.File("IMP")), std::vector<std::string>{"BAD.DXF"});
    EXPECT_FALSE(HasTemporaries(sc.InstallDir()));
    // The window is gone: the main menu is shown as before.
    EXPECT_EQ(r.shots.back().Text().find(" Einlesen von DXF-Dateien "), std::string::npos);
}

TEST(ImportWindow, AWholeImportShowsItsStepsAndKeepsMacrosInTheLibraryDirectory) {
    Scenario sc;
    const std::string line = "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 11\n10.0\n 21\n5.0\n";
    const std::string dxf = "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\n../../X\n 70\n0\n" + line +
                            "  0\nENDBLK\n  0\nENDSEC\n"
                            "  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\n0\n  2\n../../X\n"
                            " 10\n50.0\n 20\n20.0\n" +
                            line + "  0\nENDSEC\n  0\nEOF\n";
    Write(sc.File("IMP/T.DXF"), dxf);
    VirtualConsole& vc = sc.Console();
    ChooseImport(vc, "IMP/T.DXF");
    vc.Key(13);   // BLOCKS zu Gruppen zerlegen: N
    vc.Key(13);   // base unit
    vc.Key(13);   // normalise the macros' origins: N
    vc.Key(13);   // drawing file name
    vc.Key(' ');  // the end message
    vc.Key(27);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    const ScreenShot* question = ShotShowing(r, "BLOCKS zu Gruppen zerlegen : N");
    ASSERT_NE(question, nullptr) << [&] {
        std::string all;
        for (const ScreenShot& sh : r.shots) all += sh.Text() + "----\n";
        return all;
    }();
    EXPECT_NE(question->Text().find("BLOCK-Definitionen werden gelesen"), std::string::npos);
    const ScreenShot* limits = ShotShowing(r, "Bestimmung der Grenzen");
    ASSERT_NE(limits, nullptr);
    EXPECT_NE(limits->Text().find("Xmin:   0.000 Ymin:    0.000"), std::string::npos)
        << limits->Text();
    EXPECT_NE(limits->Text().find("Xmax:  60.000 Ymax:   25.000"), std::string::npos);
    EXPECT_NE(ShotShowing(r, "Konversion beendet - Drücke irgendeine Taste"), nullptr);
    // The macro lies in the import's library directory under a plain name; the drawing
    // has its layer table beside it.
    const std::vector<std::string> files = FilesBelow(sc.File("IMP"));
    EXPECT_EQ(files.size(), 4u);
    EXPECT_TRUE(Exists(sc.File("IMP/T.BLD")));
    EXPECT_TRUE(Exists(sc.File("IMP/T.LAY")));
    EXPECT_TRUE(Exists(sc.File("IMP/T/_._.._X.BLD")));
    EXPECT_FALSE(Exists(sc.File("X.BLD")));
    EXPECT_FALSE(HasTemporaries(sc.InstallDir()));
}

TEST(ImportWindow, TheEndMessageNamesWhatWasNotTakenOverAndABinaryFileWithoutSectionIsRefused) {
    Scenario sc;
    const std::string line = "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 11\n10.0\n 21\n5.0\n";
    Write(sc.File("IMP/T.DXF"),
          "  0\nSECTION\n  2\nENTITIES\n  0\nIMAGE\n 10\n1.0\n" + line + "  0\nENDSEC\n  0\nEOF\n");
    Write(sc.File("IMP/BIN.DXF"), std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0", 24));
    VirtualConsole& vc = sc.Console();
    ChooseImport(vc, "IMP/T.DXF");
    vc.Key(13);   // base unit
    vc.Key(13);   // normalise the macros' origins: N
    vc.Key(13);   // drawing file name
    vc.Key(' ');  // the end message
    ChooseImport(vc, "IMP/BIN.DXF");
    vc.Key(27);  // the message
    vc.Key(27);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    const ScreenShot* end = ShotShowing(r, "Konversion beendet - Drücke irgendeine Taste");
    ASSERT_NE(end, nullptr);
    // On the row above the end message.
    const std::string text = end->Text();
    const size_t skipped = text.find("nicht übernommen: 1 IMAGE");
    ASSERT_NE(skipped, std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin() + static_cast<std::ptrdiff_t>(skipped),
                         text.begin() + static_cast<std::ptrdiff_t>(text.find("Konversion")), '\n'),
              1);
    const ScreenShot* box = ShotShowing(r, "SECTION erwartet in Zeile 2  <Esc>");
    ASSERT_NE(box, nullptr) << r.shots.back().Text();
    EXPECT_NE(box->Text().find("Fehler:"), std::string::npos);
    EXPECT_FALSE(Exists(sc.File("IMP/BIN.BLD")));
}

}  // namespace
}  // namespace hp::test
