#include <cstddef>
#include <cstdint>
#include "data/AnimalProfile.h"

// The animal profile reader on any text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CAnimalProfile profile;
    ReadAnimalProfileText("fuzz.txt", reinterpret_cast<const char*>(data), static_cast<int>(size), profile, nullptr);
    return 0;
}
