/*
 * Synthesises four short interface sounds and stores them as mono 16-bit WAV files. Render mixes a
 * list of gliding, decaying tones into samples, and WriteWave puts a header before them, unless
 * the file already exists. WriteInterfaceSounds holds the tone lists and tries each file even if
 * an earlier one failed.
 */
#include "tools/interface/InterfaceSounds.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Used for rendering and for the header; different values would change pitch and speed.
constexpr int RATE = 22050;

struct tagTone {
    double start, length;      // seconds
    double from, to;           // frequency glide, Hz
    double level, decay;       // peak 0..1, exponential decay per second
};

// Overlapping tones add up, and whatever runs past total is cut off.
std::vector<int16_t> Render(const std::vector<tagTone>& tones, double total) {
    std::vector<double> mix(static_cast<size_t>(total * RATE), 0.0);
    for (const tagTone& t : tones) {
        double phase = 0.0;
        const size_t first = static_cast<size_t>(t.start * RATE);
        const size_t count = static_cast<size_t>(t.length * RATE);
        for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const double s = static_cast<double>(i) / RATE;
            const double frequency = t.from + (t.to - t.from) * s / t.length;
            // The phase is summed sample by sample because the frequency glides; sine of frequency
            // times time would give a wrong pitch.
            phase += 2.0 * M_PI * frequency / RATE;
            // A few milliseconds of attack and release keep the tone free of clicks.
            const double attack = std::min(1.0, s / 0.003), release = std::min(1.0, (t.length - s) / 0.005);
            const double envelope = t.level * std::exp(-t.decay * s) * attack * std::max(0.0, release);
            mix[first + i] += envelope * (std::sin(phase) + 0.25 * std::sin(2.0 * phase));
        }
    }
    std::vector<int16_t> out(mix.size());
    // Clamping first keeps loud overlaps from overflowing: a mix of 0.5 gives 13000, and the peak
    // of 26000 fits 16 bits.
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i], -1.0, 1.0) * 26000.0));
    return out;
}

// Low byte first, as WAV requires: 22050 becomes 22 56 00 00 in hexadecimal.
void Put32(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(std::vector<unsigned char>& b, uint16_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

bool WriteWave(const std::string& path, const std::vector<int16_t>& samples) {
    std::error_code error;
    // An existing file counts as success and stays untouched, so changed tones take effect once
    // the old file is gone.
    if (std::filesystem::exists(path, error)) return true;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::vector<unsigned char> b;
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // Everything after this field: 36 header bytes plus the samples.
    Put32(b, 36 + bytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Format block of 16 bytes: PCM, one channel, rate, bytes per second, bytes per sample, bits.
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, RATE);
    Put32(b, RATE * 2);
    Put16(b, 2);
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, bytes);
    for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!file) {
        std::fprintf(stderr, "kminterface: cannot write \"%s\"\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteInterfaceSounds(const std::string& game) {
    const std::string folder = game + "/Data/Sounds/Interface/";
    bool ok = true;
    ok &= WriteWave(folder + "Keypress.wav", Render({{0.0, 0.03, 2400, 1800, 0.35, 120}}, 0.03));
    ok &= WriteWave(folder + "ChangeFocus.wav", Render({{0.0, 0.06, 880, 990, 0.3, 45}}, 0.06));
    ok &= WriteWave(folder + "ButtonClick.wav",
                    Render({{0.0, 0.04, 1320, 1100, 0.45, 60}, {0.03, 0.07, 660, 620, 0.4, 40}}, 0.1));
    // Three rising notes overlap; the last ends at 0.3 + 0.45 = 0.75, the total length.
    ok &= WriteWave(folder + "SoundTest.wav",
                    Render({{0.0, 0.3, 523.25, 523.25, 0.4, 5}, {0.15, 0.3, 659.25, 659.25, 0.4, 5},
                            {0.3, 0.45, 783.99, 783.99, 0.4, 4}},
                           0.75));
    return ok;
}
