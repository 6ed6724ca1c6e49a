#pragma once
#include <string>
#include <vector>

// Encoders for the generated art (the content tool and tests): uncompressed 32-bit TGA
// pictures and 16-bit PCM WAVE sounds, written to host paths.
class CArtWriter {
public:
    // rgba: width * height * 4 bytes, rows from the top.
    static std::vector<unsigned char> EncodeTga(int width, int height, const std::vector<unsigned char>& rgba);
    // samples: mono or interleaved stereo. loop: adds a "smpl" loop over the whole sound.
    static std::vector<unsigned char> EncodeWav(int frequency, int channels, const std::vector<short>& samples, int loop);
    // Writes bytes to a host path, making its folders; false on failure.
    static bool WriteFile(const std::string& hostPath, const std::vector<unsigned char>& bytes);
    static bool WriteText(const std::string& hostPath, const std::string& text);
};
