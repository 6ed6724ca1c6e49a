#include "engine/scene/WaveReader.h"
#include <cstring>

namespace {
unsigned int U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned int>(p[3]) << 24); }
unsigned int U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
}

bool CWaveReader::Read(const unsigned char* data, size_t size, tagSoundData& out, std::string& error) {
    if (!data || size < 12) { error = "truncated header"; return false; }
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) { error = "not a RIFF WAVE file"; return false; }
    bool haveFormat = false, haveData = false;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const unsigned char* chunk = data + pos;
        const size_t length = U32(chunk + 4);
        if (length > size - pos - 8) { error = "chunk runs past the end of the file"; return false; }
        const unsigned char* body = chunk + 8;
        if (!std::memcmp(chunk, "fmt ", 4)) {
            if (length < 16) { error = "short format chunk"; return false; }
            const unsigned int format = U16(body);
            const unsigned int channels = U16(body + 2);
            const unsigned int rate = U32(body + 4);
            const unsigned int align = U16(body + 12);
            const unsigned int bits = U16(body + 14);
            if (format != 1) { error = "not PCM"; return false; }
            if (channels < 1 || channels > 2) { error = "not mono or stereo"; return false; }
            if (bits != 8 && bits != 16) { error = "not 8 or 16 bits"; return false; }
            if (rate < 1000 || rate > 192000) { error = "bad sample rate"; return false; }
            if (align != channels * bits / 8) { error = "bad block alignment"; return false; }
            out.channels = static_cast<int>(channels);
            out.bits = static_cast<int>(bits);
            out.frequency = rate;
            haveFormat = true;
        } else if (!std::memcmp(chunk, "data", 4)) {
            if (!haveFormat) { error = "data before format"; return false; }
            if (length > MAX_SAMPLES) { error = "too many samples"; return false; }
            const size_t frame = static_cast<size_t>(out.channels) * (out.bits / 8);
            const size_t usable = length - length % frame;
            out.samples.assign(body, body + usable);
            haveData = true;
        } else if (!std::memcmp(chunk, "smpl", 4)) {
            // 36 bytes of header, then loop records of 24 bytes.
            if (length >= 36 && U32(body + 28) > 0 && length >= 36 + 24) out.loop = 1;
        }
        pos += 8 + length + (length & 1);
    }
    if (!haveFormat) { error = "no format chunk"; return false; }
    if (!haveData) { error = "no data chunk"; return false; }
    if (out.samples.empty()) { error = "no samples"; return false; }
    return true;
}
