// Nothing lost without a word: the batch import names on stderr what it left out, by
// kind and reason; an import that keeps no element writes nothing and fails; a long text
// that the import cut into pieces is exported as one TEXT again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dxfout/dxf_peer.h"
#include "scenario/cli_run.h"
#include "scenario/harness.h"

namespace hp::test {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = HP_SOURCE_DIR "/tests/dxfin/fixtures/";

std::string ImportOf(const Scenario& sc, const std::string& fixture) {
    fs::copy_file(kFixtures + fixture, sc.File("DXF/" + fixture),
                  fs::copy_options::overwrite_existing);
    return "DXF/" + fixture;
}

TEST(ImportLosses, TheEndLineNamesEachLossAndAnImportWithoutElementsWritesNothing) {
    const std::string nothing = "Keine Elemente übernommen - keine Zeichnung erzeugt";
    struct Case {
        const char* fixture;
        int status;
        std::string lossLine;  // "" for none
    };
    const Case cases[] = {
        {"LOSS_IMG.DXF", 1, "nicht übernommen: 1 IMAGE"},
        {"LOSS_NIX.DXF", 1, ""},
        {"LOSS_ALL.DXF", 0,
         "nicht übernommen: 20 kleiner als die Basis-Einheit, 3 CIRCLE (Radius 0), 2 IMAGE, "
         "1 SPLINE (zu groß)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Scenario sc;
        // Without --progress: the losses are a warning, not progress.
        const CliResult r = RunCli(sc.InstallDir(), {"import", ImportOf(sc, c.fixture)});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.lossLine.empty()) {
            EXPECT_EQ(r.err.find("nicht übernommen"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find(c.lossLine + "\n"), std::string::npos) << r.err;
        }
        const std::string base = std::string(c.fixture).substr(0, std::string(c.fixture).find('.'));
        if (c.status == 0) {
            EXPECT_TRUE(fs::exists(sc.File("DXF/" + base + ".BLD")));
            continue;
        }
        EXPECT_NE(r.err.find("import: " + nothing + "\n"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(sc.File("DXF/" + base + ".BLD")));
        EXPECT_FALSE(fs::exists(sc.File("DXF/" + base)));
    }
}

TEST(ImportLosses, AFortyCharacterTextComesBackAsOneText) {
    Scenario sc;
    const CliResult in = RunCli(sc.InstallDir(), {"import", ImportOf(sc, "TEXT40.DXF")});
    ASSERT_EQ(in.status, 0) << in.err;
    const CliResult out =
        RunCli(sc.InstallDir(), {"export", "DXF/TEXT40.BLD", "DXF/TEXT40_OUT.DXF"});
    ASSERT_EQ(out.status, 0) << out.err;
    const PeerReport peer = CheckDxfWithPeer(sc.File("DXF/TEXT40_OUT.DXF"));
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    ASSERT_TRUE(peer.readable) << peer.output;
    EXPECT_EQ(peer.auditErrors, 0);
    ASSERT_EQ(peer.texts.size(), 1u) << peer.output;
    EXPECT_EQ(peer.texts[0].second, "Ein Text von genau vierzig Zeichen Lange");
}

}  // namespace
}  // namespace hp::test
