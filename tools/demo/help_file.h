#pragma once
// The help file compiler: turns the help source text (UTF-8) into TARVO.HLP, pages of 975
// bytes, each a title and 14 text lines of a length byte and up to 64 CP437 characters.
#include <string>
#include <string_view>

namespace hp::demo {

// Source format: a line "@ N Title" starts page N (ascending, from 0); the lines after it
// are the page's text, at most 14, each at most 64 characters in CP437. Lines beginning
// with "#" are comments. No page may be left out. Throws std::runtime_error naming the
// source line when something does not fit.
std::string CompileHelpSource(std::string_view source);

}  // namespace hp::demo
