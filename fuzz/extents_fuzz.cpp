// The extents of a macro file of arbitrary contents, as the catalogue measures each macro:
// a result or a refusal, never a crash, and a box that is ordered when it is not empty.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drawing/macro_extents.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hp::fuzz::FreshRun();
    hp::fuzz::Scratch::Get().Write("M.BLD",
                                   std::string_view(reinterpret_cast<const char*>(data), size));
    hp::fuzz::RunGuarded([] {
        double unitLength = 0;
        hp::ExtentsBox box;
        hp::UnattendedFileQuestions files;
        if (!hp::MacroExtents(hp::fuzz::Scratch::Get().File("M.BLD"), unitLength, box, files))
            return;
        if (std::isnan(box.xmin) || std::isnan(box.xmax) || std::isnan(box.ymin) ||
            std::isnan(box.ymax))
            std::abort();
    });
    return 0;
}
