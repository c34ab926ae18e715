// The files of the DXF export: the template copied into every exported file.
#include "demo.h"

namespace hp::demo {
namespace {

void InstallDxfFiles(const std::string& installDir) {
    CopyDataFiles(installDir, {"PROLOG.DXF"});
}

const Step dxfFilesStep("dxf files", 30, InstallDxfFiles);

}  // namespace
}  // namespace hp::demo
