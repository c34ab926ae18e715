/*
 * Decides whether a macro name can serve as a plain file name.
 */
#include "drawing/macro_names.h"

namespace hp {

bool IsPlainMacroName(std::string_view name) {
    if (name == "." || name == "..") return false;
    // The explicit length 3 keeps the NUL byte in the searched set.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace hp
