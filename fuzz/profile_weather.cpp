#include <cstddef>
#include <cstdint>
#include "data/WeatherSettings.h"

// The weather settings reader on any text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CWeatherSettings settings;
    ReadWeatherProfileText("fuzz.txt", reinterpret_cast<const char*>(data), static_cast<int>(size), settings, nullptr);
    return 0;
}
