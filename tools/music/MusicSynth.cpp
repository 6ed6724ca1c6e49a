/*
 * Mixes notes into one buffer of doubles and turns it into 16-bit samples at the end. Add converts
 * beats to sample positions and picks a voice, and the voices add onto what the buffer already
 * holds, so notes may overlap. Finish only reads the buffer. The noise state runs on from one
 * pluck to the next, so the order of the Add calls affects the exact samples.
 */
#include "tools/music/MusicSynth.h"
#include <algorithm>
#include <cmath>

namespace {
// Twelve steps double the frequency: pitch 57 gives 220 Hz.
double Frequency(int pitch) { return 440.0 * std::pow(2.0, (pitch - 69) / 12.0); }
}

CMusicSynth::CMusicSynth(double beatsPerMinute, double seconds)
    : bpm(beatsPerMinute), mix(static_cast<size_t>(seconds * RATE), 0.0) {}

void CMusicSynth::Add(const tagNote& note) {
    // At 120 beats per minute, beat 3 is 1.5 s or sample 33075. A note starting past the end is
    // dropped before the subtraction below could wrap, and one running over the end is cut.
    const size_t first = static_cast<size_t>(SecondsOfBeat(note.start) * RATE);
    if (first >= mix.size()) return;
    const size_t count = std::min(mix.size() - first, static_cast<size_t>(SecondsOfBeat(note.length) * RATE));
    const double frequency = Frequency(note.pitch);
    switch (note.voice) {
    case MUSIC_VOICE_BASS:
        AddPluck(first, count, frequency, note.level, 0.998);
        break;
    case MUSIC_VOICE_REED:
        AddReed(first, count, frequency, note.level);
        break;
    default:
        AddPluck(first, count, frequency, note.level, 0.994);
        break;
    }
}

void CMusicSynth::AddPluck(size_t first, size_t count, double frequency, double level, double damping) {
    // The length of the line sets the pitch, rounded to whole samples: 440 Hz gives 50. At least
    // two cells are kept so that neighbours can be averaged.
    const size_t period = std::max<size_t>(2, static_cast<size_t>(std::lround(RATE / frequency)));
    std::vector<double> line(period);
    for (double& v : line) {
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits are scaled to the range from -1 to just under 1.
        v = (static_cast<double>(noise >> 8) / 8388608.0) - 1.0;
    }
    // A softer attack: the first pass through the line is smoothed once.
    for (size_t i = 1; i < period; ++i) line[i] = 0.5 * (line[i] + line[i - 1]);
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t next = (at + 1) % period;
        const double out = line[at];
        // Averaging neighbours wears down the high harmonics first. Damping works once per pass
        // through the line, so the bass with 0.998 rings longer than the pluck with 0.994.
        line[at] = damping * 0.5 * (line[at] + line[next]);
        at = next;
        // The note is damped over its last 30 ms instead of being cut.
        const double left = static_cast<double>(count - i) / RATE;
        mix[first + i] += level * out * std::min(1.0, left / 0.03);
    }
}

void CMusicSynth::AddReed(size_t first, size_t count, double frequency, double level) {
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double left = static_cast<double>(count - i) / RATE;
        const double envelope = std::min(1.0, t / 0.04) * std::min(1.0, left / 0.08);
        const double vibrato = 1.0 + 0.004 * std::sin(2.0 * M_PI * 5.5 * t);
        // The phase is summed step by step so that the wave stays continuous while the vibrato
        // changes its frequency.
        phase += 2.0 * M_PI * frequency * vibrato / RATE;
        const double wave = std::sin(phase) + 0.35 * std::sin(2.0 * phase) + 0.15 * std::sin(3.0 * phase);
        mix[first + i] += level * 0.5 * envelope * wave;
    }
}

std::vector<int16_t> CMusicSynth::Finish() const {
    double peak = 0.0;
    for (double v : mix) peak = std::max(peak, std::fabs(v));
    // The loudest sample lands at 0.7 of full scale. A silent mix gets gain 0 instead of a
    // division by zero.
    const double gain = peak > 0.0 ? 0.7 / peak : 0.0;
    const size_t edge = static_cast<size_t>(0.01 * RATE);
    std::vector<int16_t> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        double fade = 1.0;
        if (i < edge) fade = static_cast<double>(i) / edge;
        // Where both fades reach a sample of a very short mix, the smaller factor counts.
        if (mix.size() - i < edge) fade = std::min(fade, static_cast<double>(mix.size() - i) / edge);
        out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i] * gain * fade, -1.0, 1.0) * 32767.0));
    }
    return out;
}
