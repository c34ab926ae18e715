// The whole DXF import (main menu entry 3 without its keys) of an arbitrary file in the
// demo installation: the first byte scripts the answers (bit 0 explodes the blocks, bit 1
// normalises the macros' origins, bits 2-3 take the proposed, the lowest or the highest
// base unit), the rest is the DXF file. The import either writes its drawing and macros or
// stops with its own message; afterwards no temporary file is left and every drawing or
// macro file it wrote is made of whole records.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "drawing/records.h"
#include "dxfin/base_unit.h"
#include "dxfin/import_job.h"
#include "dxfin/proposal_answers.h"
#include "frame/config.h"
#include "fuzz_support.h"
#include "program/start_up.h"

namespace {

using hp::fuzz::Scratch;

class ScriptedAnswers final : public hp::ProposalAnswers {
  public:
    explicit ScriptedAnswers(uint8_t script) : script_(script) {}
    bool AskExplodeBlocks() override { return (script_ & 1) != 0; }
    bool AskNormaliseMacroOrigins() override { return (script_ & 2) != 0; }
    double AskBaseUnit(const hp::BaseUnitProposal& proposal) override {
        switch ((script_ >> 2) & 3) {
            case 1:
                return proposal.low;
            case 2:
                return proposal.high;
            default:
                return proposal.unit;
        }
    }

  private:
    uint8_t script_;
};

void CheckLeftovers() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Scratch::Get().Path(), ec))
        if (e.path().filename().string().starts_with("$$DXF$$")) std::abort();
    for (const auto& e : fs::recursive_directory_iterator(Scratch::Get().File("IN"), ec)) {
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().filename().string();
        if (name.starts_with(".")) std::abort();  // a temporary file of a replacement
        if (name.ends_with(".BLD") && e.file_size() % hp::RecordSize != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    hp::fuzz::FreshRunInDemo();
    std::error_code ec;
    std::filesystem::remove_all(Scratch::Get().File("IN"), ec);
    std::filesystem::create_directory(Scratch::Get().File("IN"), ec);
    Scratch::Get().Write("IN/FUZZ.DXF",
                         std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    ScriptedAnswers answers(data[0]);
    hp::fuzz::RunGuarded([&answers] {
        hp::StartUp({});
        // The install record as the menu entry keeps it: the import writes its templates.
        const hp::InstallInfo savedInfo = hp::TheInstallInfo();
        hp::RunImport(hp::ImportRequest{Scratch::Get().File("IN/FUZZ.DXF"), "", nullptr}, answers);
        hp::TheInstallInfo() = savedInfo;
    });
    CheckLeftovers();
    return 0;
}
