/*
 * Turns a WAVE file in memory into a sound's format and sample bytes. One chunk walk, ReadWave,
 * validates the header, fills the format fields and reports where the samples lie as an offset and
 * a length, without copying them. The two Read overloads differ only in how they then deliver the
 * bytes: one copies them out of the caller's memory, the other reuses the file's own buffer. On
 * failure error holds the reason, and out may already hold format fields.
 */
#include "engine/scene/WaveReader.h"
#include <cstring>
#include "engine/ByteStream.h"

namespace {
bool Tag(const unsigned char* p, const char* tag) { return p && std::memcmp(p, tag, 4) == 0; }

// The format into out, and where the samples lie in the file (*count bytes from *samplesAt).
bool ReadWave(const unsigned char* data, size_t size, tagSoundData& out, size_t* samplesAt, size_t* count,
              std::string& error) {
    *samplesAt = *count = 0;
    // Null data is read as an empty file, so it ends in the truncated header error.
    CByteReader file(data, data ? size : 0);
    const unsigned char* riff = file.Take(4);
    file.U32();   // the RIFF size, which writers often get wrong: the chunks say what is there
    const unsigned char* wave = file.Take(4);
    if (file.Failed()) { error = "truncated header"; return false; }
    if (!Tag(riff, "RIFF") || !Tag(wave, "WAVE")) { error = "not a RIFF WAVE file"; return false; }
    bool haveFormat = false, haveData = false;
    // Fewer than 8 bytes cannot hold a chunk's id and length, so such a tail is ignored.
    while (file.Remaining() >= 8) {
        const unsigned char* id = file.Take(4);
        const size_t length = file.U32();
        // Checked before Sub, so the chunk's body lies wholly inside the file.
        if (length > file.Remaining()) { error = "chunk runs past the end of the file"; return false; }
        CByteReader body = file.Sub(length);
        if (Tag(id, "fmt ")) {
            if (length < 16) { error = "short format chunk"; return false; }
            const unsigned int format = body.U16();
            const unsigned int channels = body.U16();
            const unsigned int rate = body.U32();
            body.U32();   // bytes per second
            const unsigned int align = body.U16();
            const unsigned int bits = body.U16();
            if (format != 1) { error = "not PCM"; return false; }
            if (channels < 1 || channels > 2) { error = "not mono or stereo"; return false; }
            if (bits != 8 && bits != 16) { error = "not 8 or 16 bits"; return false; }
            if (rate < 1000 || rate > 192000) { error = "bad sample rate"; return false; }
            // For 16-bit stereo this must be 2 * 16 / 8 = 4 bytes.
            if (align != channels * bits / 8) { error = "bad block alignment"; return false; }
            out.channels = static_cast<int>(channels);
            out.bits = static_cast<int>(bits);
            out.frequency = rate;
            haveFormat = true;
        } else if (Tag(id, "data")) {
            // The frame size below comes from the format, and a zero frame would divide by zero.
            if (!haveFormat) { error = "data before format"; return false; }
            if (length > CWaveReader::MAX_SAMPLES) { error = "too many samples"; return false; }
            const size_t frame = static_cast<size_t>(out.channels) * (out.bits / 8);
            // Drops a partial last frame: with 4-byte frames, a length of 10 keeps 8 bytes.
            const size_t usable = length - length % frame;
            *samplesAt = static_cast<size_t>(body.Take(usable) - data);
            *count = usable;
            haveData = true;
        } else if (Tag(id, "smpl")) {
            // 36 bytes of header, then loop records of 24 bytes.
            const uint32_t loops = body.Skip(28).U32();
            // Sets loop but does not clear it, so without a loop record the caller's value stands.
            if (!body.Failed() && loops > 0 && length >= 36 + 24) out.loop = 1;
        }
        if (length & 1) file.Skip(1);   // chunks are padded to even sizes
    }
    if (!haveFormat) { error = "no format chunk"; return false; }
    if (!haveData) { error = "no data chunk"; return false; }
    if (*count == 0) { error = "no samples"; return false; }
    return true;
}
}  // namespace

bool CWaveReader::Read(const unsigned char* data, size_t size, tagSoundData& out, std::string& error) {
    size_t at = 0, count = 0;
    if (!ReadWave(data, size, out, &at, &count, error)) return false;
    out.samples.assign(data + at, data + at + count);
    return true;
}

bool CWaveReader::Read(tagFileBytes&& file, tagSoundData& out, std::string& error) {
    size_t at = 0, count = 0;
    const bool ok = ReadWave(file.data(), file.size(), out, &at, &count, error);
    if (ok) {
        // The samples move to the front of the file's own buffer, which then is theirs.
        if (at > 0) std::memmove(file.data(), file.data() + at, count);
        // Cut to the samples before the move, so the headers and later chunks do not travel along.
        file.resize(count);
        out.samples = std::move(file);
    }
    // Runs on failure too, so the caller's file ends up empty either way.
    file.clear();
    return ok;
}
