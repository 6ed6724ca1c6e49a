// The credits file on any bytes: no line longer than the limit, and the markers of every
// line keep the font class within 0..2 and point inside the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "ui/CreditsText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    CCreditsText::SplitLines(reinterpret_cast<const char*>(data), size, lines);
    if (lines.empty()) std::abort();
    int font = 1;
    for (const std::string& line : lines) {
        if (line.size() > static_cast<size_t>(CCreditsText::TEXT_LINE_MAX) || line.find('\r') != std::string::npos)
            std::abort();
        int heading = -1;
        const size_t start = CCreditsText::ReadMarkers(line, &font, &heading);
        if (start > line.size() || font < 0 || font > 2 || (heading != 0 && heading != 1)) std::abort();
    }
    return 0;
}
