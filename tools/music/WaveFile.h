#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes 16-bit mono PCM as a RIFF WAVE file, through a temporary file renamed into place.
bool WriteWaveFile(const std::string& path, const std::vector<int16_t>& samples, int rate);
