#include <cstddef>
#include <cstdint>
#include <string>
#include "data/PreyEntry.h"

// The PREY value of a level file on any text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string value(reinterpret_cast<const char*>(data), size);
    const CPreyEntry entry = ParsePreyValue(value.c_str());
    (void)entry;
    return 0;
}
