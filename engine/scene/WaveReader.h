#pragma once
#include <cstddef>
#include <string>
#include "engine/SoundTable.h"

// Reads a RIFF WAVE file held in memory: PCM, 1 or 2 channels, 8 or 16 bits. A "smpl"
// chunk with a loop marks a sound that loops until stopped.
class CWaveReader {
public:
    static constexpr size_t MAX_SAMPLES = 64u << 20;   // bytes of sample data
    static bool Read(const unsigned char* data, size_t size, tagSoundData& out, std::string& error);
    // The same from a file read whole, whose buffer becomes the samples' (emptied when read).
    static bool Read(tagFileBytes&& file, tagSoundData& out, std::string& error);
};
