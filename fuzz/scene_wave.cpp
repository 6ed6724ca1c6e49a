#include <cstddef>
#include <cstdint>
#include <string>
#include "engine/scene/WaveReader.h"

// The .wav reader on any bytes, from memory and from a buffer it takes over: the same answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tagSoundData sound;
    std::string error;
    const bool ok = CWaveReader::Read(data, size, sound, error);
    if (ok && (sound.GetFrameCount() <= 0 || sound.GetLength() <= 0)) __builtin_trap();
    tagSoundData taken;
    std::string takenError;
    if (CWaveReader::Read(tagFileBytes(data, data + size), taken, takenError) != ok || takenError != error) __builtin_trap();
    if (ok && (taken.samples != sound.samples || taken.frequency != sound.frequency || taken.channels != sound.channels ||
               taken.bits != sound.bits || taken.loop != sound.loop))
        __builtin_trap();
    return 0;
}
