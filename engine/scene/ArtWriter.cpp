/*
 * Builds picture and sound files byte by byte in memory, then writes a finished buffer to disk in
 * one go. Both encoders append to a plain byte vector through small helpers that put low bytes
 * first, so the result doesn't depend on the byte order of the machine. Encoding and writing are
 * separate steps: an encoder's vector is handed to the file writer, which also serves text.
 */
#include "engine/scene/ArtWriter.h"
#include <cstdio>
#include <filesystem>

namespace {
void Put16(std::vector<unsigned char>& b, unsigned int v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
void Put32(std::vector<unsigned char>& b, unsigned int v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }
void PutTag(std::vector<unsigned char>& b, const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(t[i])); }
}

std::vector<unsigned char> CArtWriter::EncodeTga(int width, int height, const std::vector<unsigned char>& rgba) {
    std::vector<unsigned char> b;
    // The header is 18 bytes. The cast comes first so that the product is worked out in size_t,
    // not int.
    b.reserve(18 + static_cast<size_t>(width) * height * 4);
    b.push_back(0);      // no id
    b.push_back(0);      // no colour map
    b.push_back(2);      // true colour
    // Five empty bytes of colour map description, then the x and y origin as two 16-bit zeros.
    for (int i = 0; i < 5; ++i) b.push_back(0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, static_cast<unsigned int>(width));
    Put16(b, static_cast<unsigned int>(height));
    b.push_back(32);
    b.push_back(0x28);   // top-left origin, 8 alpha bits
    for (int i = 0; i < width * height; ++i) {
        // TGA stores blue, green, red, alpha, so red and blue trade places here.
        b.push_back(rgba[i * 4 + 2]);
        b.push_back(rgba[i * 4 + 1]);
        b.push_back(rgba[i * 4 + 0]);
        b.push_back(rgba[i * 4 + 3]);
    }
    return b;
}

std::vector<unsigned char> CArtWriter::EncodeWav(int frequency, int channels, const std::vector<short>& samples, int loop) {
    std::vector<unsigned char> b;
    const unsigned int dataBytes = static_cast<unsigned int>(samples.size() * 2);
    const unsigned int smplBytes = loop ? 36 + 24 : 0;
    PutTag(b, "RIFF");
    // Counts everything after this field: 100 mono samples with a loop give 36 + 200 + 68 = 304.
    Put32(b, 4 + 8 + 16 + 8 + dataBytes + (loop ? 8 + smplBytes : 0));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, static_cast<unsigned int>(channels));
    Put32(b, static_cast<unsigned int>(frequency));
    Put32(b, static_cast<unsigned int>(frequency * channels * 2));
    Put16(b, static_cast<unsigned int>(channels * 2));
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (short s : samples) Put16(b, static_cast<unsigned short>(s));
    if (loop) {
        const unsigned int frames = static_cast<unsigned int>(samples.size() / (channels > 0 ? channels : 1));
        PutTag(b, "smpl");
        Put32(b, smplBytes);
        // The third field is the length of one sample in nanoseconds (22675 at 44100 Hz), the
        // fourth the note of the unshifted sound, 60 being middle C.
        for (int i = 0; i < 7; ++i) Put32(b, i == 2 ? 1000000000u / static_cast<unsigned int>(frequency) : (i == 3 ? 60u : 0u));
        Put32(b, 1);   // one loop
        Put32(b, 0);
        Put32(b, 0);   // loop id
        Put32(b, 0);   // forward
        Put32(b, 0);   // start
        // The loop end is the last frame played, not one past it.
        Put32(b, frames ? frames - 1 : 0);
        Put32(b, 0);
        Put32(b, 0);
    }
    return b;
}

bool CArtWriter::WriteFile(const std::string& hostPath, const std::vector<unsigned char>& bytes) {
    std::error_code ec;
    const std::filesystem::path p(hostPath);
    // The error code keeps a failure from throwing; a folder that could not be made shows up as a
    // failed open.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first so that the file is closed even after a short write, and a failed final
    // flush counts as failure.
    return std::fclose(f) == 0 && ok;
}

bool CArtWriter::WriteText(const std::string& hostPath, const std::string& text) {
    return WriteFile(hostPath, std::vector<unsigned char>(text.begin(), text.end()));
}
