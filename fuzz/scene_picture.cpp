#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <SDL.h>
#include "engine/scene/PictureReader.h"

// The picture reader on any bytes; the first byte picks the file type.

// SDL keeps its error text in a buffer made once per thread; make it before the runs so it
// does not count as a leak of the first input that fails.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SDL_SetError("start");
    return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* types[4] = {"tga", "pcx", "png", "jpg"};
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    std::string error;
    if (CPictureReader::Read(data + 1, size - 1, types[data[0] & 3], &w, &h, rgba, error)) {
        if (rgba.size() != static_cast<size_t>(w) * h * 4) __builtin_trap();
    }
    return 0;
}
