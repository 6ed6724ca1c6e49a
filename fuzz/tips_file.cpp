// The loading screen's tips file on any bytes: every tip has at least one line, no line is
// empty or longer than the limit, and a chosen tip is always one of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "ui/screens/LoadingScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<CLoadingScreen::tagTip> tips;
    CLoadingScreen::ParseTips(reinterpret_cast<const char*>(data), size, tips);
    for (const CLoadingScreen::tagTip& tip : tips) {
        if (tip.empty()) std::abort();
        for (const auto& line : tip)
            if (line.empty() || line.size() > static_cast<size_t>(CLoadingScreen::TEXT_LINE_MAX)) std::abort();
    }
    const int count = static_cast<int>(tips.size());
    for (int value : {0, 1, 16383, 32766, 32767}) {
        const int chosen = CLoadingScreen::ChooseTip(count, value);
        if (count == 0 ? chosen != -1 : (chosen < 0 || chosen >= count)) std::abort();
    }
    return 0;
}
