// The PC updater's texts are laid out for its dialogs, some lines wider than
// a terminal: on one, a long line is broken at spaces instead of mid-word.
#pragma once

#include <cstddef>
#include <string>

// text with every line wider than width broken at its last space within
// width; a word wider than width stays whole on a line of its own. A width of
// 0 leaves text as it is.
std::string wrappedText(const std::string& text, std::size_t width);
