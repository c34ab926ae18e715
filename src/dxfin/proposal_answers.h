#pragma once
// The import's questions answered without a user: every proposal taken (blocks kept as
// macros, the proposed levels and unit, the proposed drawing name), existing files
// replaced, an open error not retried, a disk error ends with status 1; progress and messages go
// nowhere. A base for scripted runs (benchmarks, tests, batch use), which override what they need.
#include <cstdint>
#include <string>
#include <string_view>

#include "dxfin/base_unit.h"
#include "dxfin/import_job.h"

namespace hp {

class ProposalAnswers : public ImportQuestions {
  public:
    bool AskExplodeBlocks() override { return false; }
    bool MapLayers(LayerMapState&) override { return true; }
    double AskBaseUnit(const BaseUnitProposal& proposal) override { return proposal.unit; }
    bool AskNormaliseMacroOrigins() override { return false; }
    bool BeforeWriting(const ImportTargets&) override { return true; }
    bool AskDrawingFileName(std::string&) override { return true; }
    bool AskOverwriteDrawing(std::string_view) override { return true; }
    bool AskOverwriteLibraryDir(std::string_view) override { return true; }
    void ReportLibraryDirFailed(std::string_view) override {}
    bool AbortAfterOpenError(int) override { return true; }
    int ReportDiskError(const DiskError&) override { return 1; }
    void ReportDrawingNotCreated(std::string_view) override {}
    void ReportOutputRefused(std::string_view) override {}
    void ReportOutputAppeared(std::string_view) override {}
    void Progress(std::string_view) override {}
    void ShowFreeMemory(int64_t) override {}
    void BeginLimits() override {}
    void ShowLimits(const RealPoint&, const RealPoint&, bool) override {}
    void LineError(std::string_view) override {}
    void ImportFinished(std::string_view) override {}
    void NothingTakenOver(std::string_view) override {}
};

}  // namespace hp
