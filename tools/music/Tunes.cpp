#include "tools/music/Tunes.h"
#include "tools/music/MusicSynth.h"

namespace {
void Chord(std::vector<tagNote>& notes, double beat, double length, std::initializer_list<int> pitches, double level,
           double spread = 0.02) {
    double at = beat;
    for (int pitch : pitches) {
        notes.push_back({at, length, pitch, level, MUSIC_VOICE_PLUCK});
        at += spread;   // a strum, not a block
    }
}

void Line(std::vector<tagNote>& notes, int voice, double level, std::initializer_list<std::pair<int, double>> line,
          double beat = 0.0) {
    for (const auto& [pitch, length] : line) {
        if (pitch > 0) notes.push_back({beat, length, pitch, level, voice});
        beat += length;
    }
}

// A twelve-beat country blues in A: alternating bass, off-beat strums, a harmonica line
// that leads back into its start, so the loop never shows.
tagTune Overture() {
    tagTune tune{"Media/Overture Country Blues.wav", 120.0, 6.0, {}};
    auto& n = tune.notes;
    Line(n, MUSIC_VOICE_BASS, 0.9, {{45, 1}, {40, 1}, {45, 1}, {40, 1}, {38, 1}, {45, 1}, {38, 1}, {45, 1},
                                    {45, 1}, {40, 1}, {40, 1}, {47, 1}});
    const std::initializer_list<int> a = {57, 61, 64}, d = {62, 66, 69}, e = {56, 59, 64};
    for (int beat = 0; beat < 12; ++beat) {
        const auto& chord = beat < 4 ? a : beat < 8 ? d : beat < 10 ? a : e;
        Chord(n, beat + 0.5, 0.45, chord, 0.35);
    }
    Line(n, MUSIC_VOICE_REED, 0.45,
         {{76, 1}, {72, 0.5}, {73, 0.5}, {69, 1}, {0, 1}, {69, 0.5}, {71, 0.5}, {74, 1}, {78, 1}, {76, 1},
          {73, 0.5}, {69, 0.5}, {72, 0.5}, {69, 0.5}, {68, 1}, {71, 1}});
    return tune;
}

// A waltz in G for the trophy room: bass on one, chords on two and three, a plucked tune.
tagTune Waltz() {
    tagTune tune{"Media/Trophy Room Waltz.wav", 120.0, 6.0, {}};
    auto& n = tune.notes;
    const int bass[4] = {43, 48, 50, 43};
    const std::initializer_list<int> chords[4] = {{59, 62, 67}, {60, 64, 67}, {57, 62, 66}, {59, 62, 67}};
    for (int bar = 0; bar < 4; ++bar) {
        n.push_back({bar * 3.0, 2.8, bass[bar], 0.9, MUSIC_VOICE_BASS});
        Chord(n, bar * 3.0 + 1.0, 0.9, chords[bar], 0.3);
        Chord(n, bar * 3.0 + 2.0, 0.9, chords[bar], 0.3);
    }
    Line(n, MUSIC_VOICE_PLUCK, 0.7,
         {{71, 2}, {74, 1}, {76, 2}, {72, 1}, {74, 1}, {72, 1}, {69, 1}, {67, 2}, {71, 1}});
    return tune;
}

// A quick banjo roll through G, C and D that lands on a bright G chord: played once.
tagTune BonusBanjo() {
    tagTune tune{"Media/Bonus Banjo.wav", 144.0, 4.5, {}};
    auto& n = tune.notes;
    struct tagRoll { int low, mid, high; };
    const tagRoll rolls[8] = {{62, 67, 71}, {62, 67, 71}, {62, 67, 71}, {62, 67, 71},
                              {64, 67, 72}, {64, 67, 72}, {62, 66, 69}, {62, 66, 69}};
    for (int beat = 0; beat < 8; ++beat) {
        const tagRoll& r = rolls[beat];
        const int pattern[4] = {r.low, r.mid, 79, r.high};
        for (int i = 0; i < 2; ++i) {
            const int pitch = pattern[(beat * 2 + i) % 4];
            n.push_back({beat + i * 0.5, 0.6, pitch, 0.6, MUSIC_VOICE_PLUCK});
        }
        const int root = beat < 4 ? 43 : beat < 6 ? 48 : 50;
        n.push_back({static_cast<double>(beat), 0.9, beat % 2 ? root + 7 : root, 0.8, MUSIC_VOICE_BASS});
    }
    Chord(n, 8.0, 2.5, {55, 59, 62, 67, 71, 79}, 0.45, 0.03);
    n.push_back({8.0, 2.5, 43, 0.9, MUSIC_VOICE_BASS});
    return tune;
}
}

std::vector<tagTune> MusicTunes() { return {Overture(), Waltz(), BonusBanjo()}; }
