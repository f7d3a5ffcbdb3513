#include "pc/cli/WrappedText.h"

namespace {

void wrapLine(const std::string& line, std::size_t width, std::string& out) {
    std::size_t start = 0;
    while (line.size() - start > width) {
        std::size_t cut = line.rfind(' ', start + width);
        if (cut == std::string::npos || cut <= start)
            cut = line.find(' ', start + width);
        if (cut == std::string::npos)
            break;
        out.append(line, start, cut - start);
        out += '\n';
        start = cut + 1;
    }
    out.append(line, start, std::string::npos);
}

} // namespace

std::string wrappedText(const std::string& text, std::size_t width) {
    if (width == 0)
        return text;
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        wrapLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start), width, out);
        if (end == std::string::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}
