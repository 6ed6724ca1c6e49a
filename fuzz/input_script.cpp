// The headless backend's input script on any text: every event it keeps is well formed and
// the events come sorted by frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "engine/backend/null/NullInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<tagScriptEvent> events;
    int bad = -1;
    ParseInputScript(text, events, &bad);
    if (bad < 0) std::abort();
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].frame < 0) std::abort();
        if (i > 0 && events[i].frame < events[i - 1].frame) std::abort();
        if (events[i].kind == tagScriptEvent::BUTTON && (events[i].code < 0 || events[i].code > 2)) std::abort();
        if (events[i].kind == tagScriptEvent::KEY && (events[i].code <= 0 || events[i].code >= KEY_CODE_COUNT)) std::abort();
        if (events[i].kind == tagScriptEvent::HOLD && events[i].text.empty()) std::abort();
    }
    return 0;
}
