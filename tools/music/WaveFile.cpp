/*
 * Builds a complete WAVE file in memory, a 44-byte header followed by the samples, and writes it
 * beside the target under a temporary name. Only the final rename touches the target, so a failed
 * write leaves an earlier file as it was.
 */
#include "tools/music/WaveFile.h"
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {
void Put32(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(std::vector<unsigned char>& b, uint16_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
}

bool WriteWaveFile(const std::string& path, const std::vector<int16_t>& samples, int rate) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::vector<unsigned char> b;
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first eight bytes: 36 header bytes remain, plus the data.
    Put32(b, 36 + bytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);   // PCM
    Put16(b, 1);   // mono
    Put32(b, static_cast<uint32_t>(rate));
    // Bytes per second, two for each sample: 22050 Hz gives 44100.
    Put32(b, static_cast<uint32_t>(rate) * 2);
    Put16(b, 2);
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, bytes);
    // The cast keeps the bit pattern, so -2 is stored as FE FF.
    for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));

    const std::string temporary = path + ".tmp";
    {
        // The inner scope closes the stream before the rename, so buffered bytes are flushed and
        // the file is no longer held open.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        if (!file) {
            std::fprintf(stderr, "kmmusic: cannot write \"%s\"\n", temporary.c_str());
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "kmmusic: cannot write \"%s\": %s\n", path.c_str(), error.message().c_str());
        // The message is printed first because this call overwrites the error code.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
