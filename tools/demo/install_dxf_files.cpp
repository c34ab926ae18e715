// The files of the DXF jobs: the template copied into every exported file, and sample
// DXF files to import (main menu entry 3) in the folder DXF.
#include <filesystem>

#include "demo.h"

namespace hp::demo {
namespace {

void InstallDxfFiles(const std::string& installDir) {
    CopyDataFiles(installDir, {"PROLOG.DXF"});
    const std::string samples = installDir + "/DXF";
    std::filesystem::create_directories(samples);
    CopyDataFiles(samples, {"GRUNDRIS.DXF", "FORMEN.DXF"});
}

const Step dxfFilesStep("dxf files", 30, InstallDxfFiles);

}  // namespace
}  // namespace hp::demo
