/*
 * Runs up to 1 MiB of input through the reader and ignores the resulting list, so only crashes or
 * sanitizer reports count.
 */
#include <cstddef>
#include <cstdint>
#include <vector>
#include "data/DynamicObjectProfile.h"

// The dynamic-object profile reader on any text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<CDynamicObjectProfile> list;
    ReadDynamicObjectProfileText("fuzz.txt", reinterpret_cast<const char*>(data), static_cast<int>(size), list, nullptr);
    return 0;
}
