#include <cstddef>
#include <cstdint>
#include <string>
#include "engine/scene/WaveReader.h"

// The .wav reader on any bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tagSoundData sound;
    std::string error;
    if (CWaveReader::Read(data, size, sound, error)) {
        if (sound.GetFrameCount() <= 0 || sound.GetLength() <= 0) __builtin_trap();
    }
    return 0;
}
