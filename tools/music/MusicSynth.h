#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One note of a tune: when, how long, which pitch (MIDI number), how loud, which voice.
struct tagNote {
    double start;    // beats
    double length;   // beats
    int pitch;       // MIDI note number, 69 = A 440 Hz
    double level;    // 0..1
    int voice;       // MUSIC_VOICE_*
};

enum : int {
    MUSIC_VOICE_PLUCK = 0,   // a plucked string (guitar, banjo)
    MUSIC_VOICE_BASS = 1,    // a rounder, longer plucked bass
    MUSIC_VOICE_REED = 2,    // a soft held tone (harmonica-like)
};

// Renders notes into 16-bit mono samples: plucked strings by a delay line with a
// damped average (Karplus-Strong), held tones as a few soft harmonics. Deterministic:
// the pluck noise comes from a fixed seed.
class CMusicSynth {
public:
    static constexpr int RATE = 22050;

    CMusicSynth(double beatsPerMinute, double seconds);
    void Add(const tagNote& note);
    // Normalised to a comfortable peak, with a short fade at both ends so a loop is click-free.
    std::vector<int16_t> Finish() const;

private:
    double SecondsOfBeat(double beat) const { return beat * 60.0 / bpm; }
    void AddPluck(size_t first, size_t count, double frequency, double level, double damping);
    void AddReed(size_t first, size_t count, double frequency, double level);

    double bpm;
    std::vector<double> mix;
    uint32_t noise = 0x2545F491u;
};
