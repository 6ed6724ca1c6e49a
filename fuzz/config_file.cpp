// Feeds any bytes to the settings-file reader, from memory. Whatever the file holds, every
// field must come out in its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "data/ConfigBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const int read = ReadConfig(data, size);
    CConfigBlock clamped = g_Config;
    ClampConfig(&clamped);
    if (std::memcmp(&clamped, &g_Config, sizeof(clamped)) != 0) std::abort();
    if (read && size < 4 + 28 * 4) std::abort();
    return 0;
}
