#include <cstddef>
#include <cstdint>
#include "data/HunterProfile.h"

// The hunter profile reader on any text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CHunterProfile profile;
    ReadHunterProfileText("fuzz.txt", reinterpret_cast<const char*>(data), static_cast<int>(size), profile, nullptr);
    return 0;
}
