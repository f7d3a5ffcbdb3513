// The transfer's progress as romwright-pc shows it: a bar redrawn in place on
// a terminal, a plain line a step elsewhere (a log, a pipe).
#pragma once

#include <string>

// "[##########..........]  50%": width marks, percent of them filled.
std::string progressBar(int percent, int width);

// "transferred 50%".
std::string progressLine(int percent);
