#pragma once
// Macro names read from drawings (or formed from outside names) as file names.
#include <string_view>

namespace hp {

// A macro name names a file only when it is a plain file name: no "/", "\" or NUL byte,
// and neither "." nor "..". Jobs treat other names as missing macros.
bool IsPlainMacroName(std::string_view name);

}  // namespace hp
